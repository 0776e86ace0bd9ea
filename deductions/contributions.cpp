// Pension contributions of the accumulation period: the mandatory pension and
// solidarity contributions (AFP - FSP) over their own window, and the
// voluntary pension and AFC savings with their cap at a percentage of income.
// With a cut-off date the amounts are also accumulated for the two halves of
// the window; the voluntary halves are then capped one by one.
#include <cstdint>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "deductions/deductions.h"
#include "host/host.h"
#include "step/parameters.h"
#include "step/trace_log.h"

namespace srfs4 {

// Mandatory contributions WdedSTP$ of the group RetDed_STP over the window
// set by VAL_FECHAS; 0 with a blank group or a total that is not positive.
// The two halves of a split window are accumulated for the trace only.
void calculaDeducSTP(Run& r) {
  auto& wb = r.wb;
  wb.WdedSTP = 0;
  wb.WdedSTP11 = 0;
  wb.WdedSTP12 = 0;
  trace(r, " calculaDeducSTP Deduciones Obligatorias (AFP - FSP) de agrupacion RetDed_STP ",
        r.RetDed_STP, " F_I$ ", d6(wb.F_I), " LOC:F_FIN ", d6(r.LOC.F_FIN));
  if (blank(r.RetDed_STP)) return;

  trace(r, blanks(39));
  VAL_FECHAS(r);

  wb.WdedSTP = groupAccumulation(r, r.RetDed_STP, r.Prf_FechainiST, r.Prf_FechafinST);
  r.RPT.DED_STP = picture(wb.WdedSTP, "n12");
  trace(r, " calculaDeducSTP Deduciones Obligatorias (AFP - FSP) ", wb.WdedSTP, " de Agrupacion ",
        r.RetDed_STP, " entre el ", d6(r.Prf_FechainiST), " y el ", d6(r.Prf_FechafinST));
  if (!(wb.WdedSTP > 0)) {
    wb.WdedSTP = 0;
    return;
  }

  trace(r, " Deduciones Obligatorias (AFP - FSP) ", wb.WdedSTP);
  if (!splitAtCutOff(r)) return;

  if (wb.Denom21 > 0) {
    wb.WdedSTP11 = groupAccumulation(r, r.RetDed_STP, r.Prf_FechainiST, r.PrfFechaCorte);
    trace(r, " WdedSTP11$ ", wb.WdedSTP11, " de Agrupacion ", r.RetDed_STP, " entre el ",
          d6(r.Prf_FechainiST), " y el ", d6(r.PrfFechaCorte), " divisor Denom21$ ", wb.Denom21,
          " divisor ", wb.Denom_2);
  }
  if (wb.Denom22 > 0) {
    const int32_t from = dayAfter(r.PrfFechaCorte);
    wb.WdedSTP12 = groupAccumulation(r, r.RetDed_STP, from, r.Prf_FechafinST);
    trace(r, " WdedSTP12$ ", wb.WdedSTP12, " de Agrupacion ", r.RetDed_STP, " entre el ", d6(from),
          " y el ", d6(r.Prf_FechafinST), " divisor Denom22$ ", wb.Denom22, " divisor ",
          wb.Denom_2);
  }
  trace(r, " WdedSTP11$ ", wb.WdedSTP11, " WdedSTP12$ ", wb.WdedSTP12);
}

// The window of the mandatory contributions: "Prf:FechainiST" and
// "Prf:FechafinST", each replaced by the employee's window when missing
// (salir# 1). A fully configured window starts at the hire date instead when
// the employee was hired strictly inside it.
void VAL_FECHAS(Run& r) {
  auto& wb = r.wb;
  r.Prf_FechainiST = parameterLong(r, "Prf:FechainiST");
  r.Prf_FechafinST = parameterLong(r, "Prf:FechafinST");
  trace(r, " Para el Empleado ", clip(r.EMP.EMPLEADO), " EN VAL_FECHAS Prf:FechainiST ",
        d6(r.Prf_FechainiST), " Prf:FechafinST ", d6(r.Prf_FechafinST), " F_I$ ", d6(wb.F_I),
        " LOC:F_FIN ", d6(r.LOC.F_FIN));

  wb.salir = 0;
  if (r.Prf_FechainiST <= 0) {
    r.Prf_FechainiST = truncDay(wb.F_I);
    wb.salir = 1;
  }
  if (r.Prf_FechafinST <= 0) {
    r.Prf_FechafinST = r.LOC.F_FIN;
    wb.salir = 1;
  }
  trace(r, " salir# ", wb.salir, " Prf:FechainiST ", d6(r.Prf_FechainiST), " Prf:FechafinST ",
        d6(r.Prf_FechafinST), " F_I$ ", d6(wb.F_I), " LOC:F_FIN ", d6(r.LOC.F_FIN));
  if (wb.salir == 1) return;

  trace(r, " Para el Empleado ", clip(r.EMP.EMPLEADO), " EN VAL_FECHAS Prf:FechainiST ",
        d6(r.Prf_FechainiST), " Prf:FechafinST ", d6(r.Prf_FechafinST));
  const int32_t hired = r.EMP.F_ANTIGUEDAD;
  if (hired > r.Prf_FechainiST && hired < r.Prf_FechafinST) r.Prf_FechainiST = hired;
  trace(r, " NUEVA POR INGRESO Prf:FechainiST ", d6(r.Prf_FechainiST), " Prf:FechafinST ",
        d6(r.Prf_FechafinST));
}

// Voluntary contributions wDedObl$ of the group RetSemPen over the employee's
// window; 0 with a blank group or a total that is not positive. With a
// cut-off date the halves wDedObl11$ and wDedObl12$ are accumulated too, each
// only when its denominator is positive.
void calculaDeducObl(Run& r) {
  auto& wb = r.wb;
  wb.wDedObl = 0;
  wb.wDedObl11 = 0;
  wb.wDedObl12 = 0;
  if (blank(r.RetSemPen)) return;

  trace(r, blanks(39));
  const int32_t first = truncDay(wb.F_I);
  wb.wDedObl = groupAccumulation(r, r.RetSemPen, first, r.LOC.F_FIN);
  trace(r, " calculaDeducObl Deduciones AFC y APV ", wb.wDedObl, " de Agrupacion ", r.RetSemPen,
        " entre el ", d6(first), " y el ", d6(r.LOC.F_FIN));
  if (!(wb.wDedObl > 0)) {
    wb.wDedObl = 0;
    return;
  }

  trace(r, " Deduciones Deduciones AFC y APV ", wb.wDedObl);
  if (!splitAtCutOff(r)) return;

  if (wb.Denom21 > 0) {
    wb.wDedObl11 = groupAccumulation(r, r.RetSemPen, first, r.PrfFechaCorte);
    trace(r, " wDedObl11$ ", wb.wDedObl11, " de Agrupacion ", r.RetSemPen, " entre el ", d6(first),
          " y el ", d6(r.PrfFechaCorte), " divisor Denom21$ ", wb.Denom21, " divisor ", wb.Denom_2);
  }
  if (wb.Denom22 > 0) {
    const int32_t from = dayAfter(r.PrfFechaCorte);
    wb.wDedObl12 = groupAccumulation(r, r.RetSemPen, from, r.LOC.F_FIN);
    trace(r, " wDedObl12$ ", wb.wDedObl12, " de Agrupacion ", r.RetSemPen, " entre el ", d6(from),
          " y el ", d6(r.LOC.F_FIN), " divisor Denom22$ ", wb.Denom22, " divisor ", wb.Denom_2);
  }
  trace(r, " wDedObl11$ ", wb.wDedObl11, " wDedObl12$ ", wb.wDedObl12);
}

// Caps the voluntary contributions at PRF:Prc_Obl percent of the income
// (W_VLRAGDEV$ when positive, else LOC:BASEVLR), when "RetTopeDedObl" is "S"
// (blank counts as "S"). With a cut-off date each half is capped against its
// own half of the income and the capped halves replace the total.
void calculaTopDeducObl(Run& r) {
  auto& wb = r.wb;
  trace(r, " calculaTopDeducObl LOC:BASEVLR  W_VLRAGDEV$ ");
  trace(r, " calculaTopDeducObl LOC:BASEVLR ", r.LOC.BASEVLR, " W_VLRAGDEV$ ", wb.W_VLRAGDEV);

  wb.BASEVLR = wb.W_VLRAGDEV > 0 ? wb.W_VLRAGDEV : r.LOC.BASEVLR;
  r.RetTopeDedObl = parameterText(r, "RetTopeDedObl", 1);
  // (std::string(1, 'S'): GCC 12 warns wrongly of an overlap on "= \"S\"" here.)
  if (blank(r.RetTopeDedObl)) r.RetTopeDedObl = std::string(1, 'S');
  trace(r, " W_VLRAGDEV$ ", wb.W_VLRAGDEV, " PRF:Prc_Obl ", r.PRF.Prc_Obl, " RetTopeDedObl ",
        r.RetTopeDedObl, " LOC:BASEVLR ", r.LOC.BASEVLR);
  if (r.RetTopeDedObl != "S" || !(r.PRF.Prc_Obl > 0)) return;

  const double rate = r.PRF.Prc_Obl / 100;
  wb.MxmObl = wb.BASEVLR * r.PRF.Prc_Obl / 100;
  trace(r, " Inicia calculaTopDeducObl Tope Maximo DeducObl ", wb.MxmObl, " Base ", r.LOC.BASEVLR,
        " Base BASEVLR$ ", wb.BASEVLR, " Porcentaje Maximo DeducObl  ", rate,
        " Deducciones Obligatoria ", wb.wDedObl);
  r.decisions.voluntaryPercent = {true, wb.wDedObl, wb.MxmObl, wb.wDedObl};
  if (wb.MxmObl < wb.wDedObl) wb.wDedObl = wb.MxmObl;
  r.decisions.voluntaryPercent.allowed = wb.wDedObl;
  trace(r, " Tope Maximo DeducObl ", wb.MxmObl, " Deducciones Obligatoria ", wb.wDedObl,
        " PrfFechaCorte ", d6(r.PrfFechaCorte));
  if (!splitAtCutOff(r)) return;

  wb.MxmObl11 = wb.W_VLR11 * r.PRF.Prc_Obl / 100;
  wb.MxmObl12 = wb.W_VLR12 * r.PRF.Prc_Obl / 100;
  trace(r, " Calcula Tope MxmObl11$ ", wb.MxmObl11, " W_VLR11$ ", wb.W_VLR11, " wDedObl11$ ",
        wb.wDedObl11, " Calcula Tope MxmObl12$ ", wb.MxmObl12, " W_VLR12$ ", wb.W_VLR12,
        " wDedObl12$ ", wb.wDedObl12, " Porc Maximo DeducObl  ", rate);
  if (wb.MxmObl11 < wb.wDedObl11) wb.wDedObl11 = wb.MxmObl11;
  if (wb.MxmObl12 < wb.wDedObl12) wb.wDedObl12 = wb.MxmObl12;
  trace(r, " Tope Maximo MxmObl11$ ", wb.MxmObl11, " wDedObl11$ ", wb.wDedObl11,
        " Tope Maximo MxmObl12$ ", wb.MxmObl12, " wDedObl12$ ", wb.wDedObl12);
  wb.wDedObl = wb.wDedObl11 + wb.wDedObl12;
  r.decisions.voluntaryPercent.allowed = wb.wDedObl;
}

}  // namespace srfs4
