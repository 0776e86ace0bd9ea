// The payroll health deduction: the mandatory health contributions of the
// group PrfAgrup_Cpt_Sl over a health window of their own (which may start at
// the hire date), averaged over the months Denom_3$, capped per month, and
// stored as the employee variable Prf:VaribSldObl in EMV. calculaDeducSL
// averages a second health group for the trace only.
#include <cstdint>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "deductions/deductions.h"
#include "deductions/deductions_internal.h"
#include "host/host.h"
#include "step/parameters.h"
#include "step/trace_log.h"

namespace srfs4 {

using deductions_detail::HealthWindow;
using deductions_detail::healthWindow;

namespace {

// A period amount made monthly; without months to divide by, it is left as it is.
double perMonth(double amount, double months) { return months > 0 ? amount / months : amount; }

// The longest variable name EMV holds.
constexpr std::size_t kVariableNameWidth = 20;

}  // namespace

namespace deductions_detail {

HealthWindow healthWindow(Run& r, int32_t start, int32_t end, std::string_view noVerAnt,
                          std::string_view verPerAct) {
  HealthWindow w;
  w.start = start > 0 ? start : truncDay(r.wb.F_I);
  w.end = end > 0 ? end : r.LOC.F_FIN;
  w.startAsSet = w.start;
  w.earlierPeriods = (sameText(r.Ret_VerEMR, "S") && r.wb.DiaMulR > 0) ? 1 : 0;
  // With earlier periods in the window the start never moves to the hire date.
  if (w.earlierPeriods == 1) return w;
  const int32_t hired = r.EMP.F_ANTIGUEDAD;
  if (sameText(noVerAnt, "S")) {
    if (hired > w.start && hired < w.end) {
      w.start = hired;
      w.movedToHire = true;
    }
    return w;
  }
  if (hired > w.start) {
    w.start = hired;
    w.movedToHire = true;
  }
  if (sameText(verPerAct, "S") && hired > w.end) {
    w.end = parameterLong(r, "Prf:FechafinN");
    w.endFromFechafinN = true;
  }
  return w;
}

}  // namespace deductions_detail

// The health group "PrfAgr_Ded_Sl" over the employee's window, divided by
// Denom_2$ (also for each half of a split window). Its values reach only the
// trace; wDed$ is also printed by the pipeline's trace.
void calculaDeducSL(Run& r) {
  auto& wb = r.wb;
  trace(r, blanks(39));
  r.PrfAgr_Ded_Sl = parameterText(r, "PrfAgr_Ded_Sl", 4);
  const int32_t first = truncDay(wb.F_I);
  trace(r, " calculaDeducSL PrfAgr_Ded_SL ", r.PrfAgr_Ded_Sl, " entre el ", d6(first), " y el ",
        d6(r.LOC.F_FIN));

  wb.wDed = 0;
  wb.wDed11 = 0;
  wb.wDed12 = 0;
  if (blank(r.PrfAgr_Ded_Sl)) return;

  wb.wDed = groupAccumulation(r, r.PrfAgr_Ded_Sl, first, r.LOC.F_FIN);
  trace(r, " calculaDeduc Deduciones Salud ", wb.wDed, " de Agrupacion ", r.PrfAgr_Ded_Sl,
        " entre el ", d6(first), " y el ", d6(r.LOC.F_FIN));
  if (!(wb.wDed > 0)) {
    wb.wDed = 0;
    return;
  }

  trace(r, " Antes Deduciones Salud ", wb.wDed, " divisor ", wb.Denom_2, " RteBaseMes ",
        r.RteBaseMes);
  wb.wDed = perMonth(wb.wDed, wb.Denom_2);
  trace(r, " Despues Deduciones Salud ", wb.wDed, " divisor ", wb.Denom_2, " RteBaseMes ",
        r.RteBaseMes);
  if (!splitAtCutOff(r)) return;

  if (wb.Denom21 > 0) {
    wb.wDed11 = groupAccumulation(r, r.PrfAgr_Ded_Sl, first, r.PrfFechaCorte);
    trace(r, " wDed11$ ", wb.wDed11, " de Agrupacion ", r.PrfAgr_Ded_Sl, " entre el ", d6(first),
          " y el ", d6(r.PrfFechaCorte), " divisor Denom21$ ", wb.Denom21, " divisor ", wb.Denom_2);
    wb.wDed11 = perMonth(wb.wDed11, wb.Denom_2);
  }
  if (wb.Denom22 > 0) {
    const int32_t from = dayAfter(r.PrfFechaCorte);
    wb.wDed12 = groupAccumulation(r, r.PrfAgr_Ded_Sl, from, r.LOC.F_FIN);
    trace(r, " wDed12$ ", wb.wDed12, " de Agrupacion ", r.PrfAgr_Ded_Sl, " entre el ", d6(from),
          " y el ", d6(r.LOC.F_FIN), " divisor Denom22$ ", wb.Denom22, " divisor ", wb.Denom_2);
    wb.wDed12 = perMonth(wb.wDed12, wb.Denom_2);
  }
  trace(r, " wDed11$ ", wb.wDed11, " wDed12$ ", wb.wDed12);
}

// The mandatory health deduction. The health window is "Prf:Fechaini" to
// "Prf:Fechafin" (the employee's window where not set); unless earlier
// employment periods fall in the window (DIASLAB# 1), it starts at the hire
// date when the employee was hired after its start (with "Prf:NoVerAnt" "S",
// only when hired inside it). The period total goes to RPT:BASESAL; a total
// that is not positive counts as 0 and ends the step unless "Prf:SldVlrCero"
// is "S". Otherwise Denom_3$ is revised, the cap applied, the total averaged
// per month into wDedsld$ and stored as the employee variable.
void DED_SAL(Run& r) {
  auto& wb = r.wb;
  r.PrfAgrup_Cpt_Sl = parameterText(r, "PrfAgrup_Cpt_Sl", 4);
  r.Prf_VaribSldObl = parameterText(r, "Prf:VaribSldObl", 35);
  r.Prf_Fechaini = parameterLong(r, "Prf:Fechaini");
  r.Prf_Fechafin = parameterLong(r, "Prf:Fechafin");
  r.Prf_NoVerAnt = parameterText(r, "Prf:NoVerAnt", 5);
  r.Prf_SldVlrCero = parameterText(r, "Prf:SldVlrCero", 5);
  r.Prf_VerPerAct = parameterText(r, "Prf:VerPerAct", 4);
  trace(r, " Para el Empleado ", clip(r.EMP.EMPLEADO), " EN DED_SAL Prf:Fechaini ",
        d6(r.Prf_Fechaini), " Prf:Fechafin ", d6(r.Prf_Fechafin), " F_I$ ", d6(wb.F_I),
        " LOC:F_FIN ", d6(r.LOC.F_FIN), " Prf:VaribSldObl ", clip(r.Prf_VaribSldObl),
        " Prf:NoVerAnt ", r.Prf_NoVerAnt, " Prf:VerPerAct ", r.Prf_VerPerAct);

  const HealthWindow w =
      healthWindow(r, r.Prf_Fechaini, r.Prf_Fechafin, r.Prf_NoVerAnt, r.Prf_VerPerAct);
  r.Prf_FechainiO = w.startAsSet;
  wb.DIASLAB = w.earlierPeriods;
  const int32_t hired = r.EMP.F_ANTIGUEDAD;
  trace(r, " Ret:VerEMR ", r.Ret_VerEMR, " DiaMulR$ ", wb.DiaMulR, " DIASLAB# ", wb.DIASLAB,
        " EMP:F_ANTIGUEDAD ", D6(hired), " LOC:F_FIN ", D6(r.LOC.F_FIN));
  r.Prf_Fechaini = w.start;
  r.Prf_Fechafin = w.end;
  if (w.movedToHire) r.LOC.MOVDENSAL = 1;
  if (w.endFromFechafinN) r.Prf_FechafinN = w.end;
  trace(r, " NUEVA POR INGRESO Prf:Fechaini ", d6(r.Prf_Fechaini), " Prf:FechainiO ",
        d6(r.Prf_FechainiO), " Prf:Fechafin ", d6(r.Prf_Fechafin), " EMP:F_ANTIGUEDAD ", d6(hired),
        " LOC:MOVDENSAL  ", r.LOC.MOVDENSAL, " Prf:VerPerAct  ", r.Prf_VerPerAct);

  wb.wDedsld = 0;
  trace(r, " PrfAgrup_Cpt_SL ", r.PrfAgrup_Cpt_Sl, " Prf:VaribSldObl ", r.Prf_VaribSldObl);
  if (blank(r.PrfAgrup_Cpt_Sl)) return;

  wb.wDedsld = groupAccumulation(r, r.PrfAgrup_Cpt_Sl, r.Prf_Fechaini, r.Prf_Fechafin);
  r.RPT.BASESAL = picture(wb.wDedsld, "n-14.2b");
  trace(r, " DED_SAL Deduciones Salud wDedsld$ ", wb.wDedsld, " de Agrupacion ", r.PrfAgrup_Cpt_Sl,
        " entre el ", d6(r.Prf_Fechaini), " y el ", d6(r.Prf_Fechafin));
  if (!(wb.wDedsld > 0)) {
    wb.wDedsld = 0;
    if (upper(clip(r.Prf_SldVlrCero)) != "S") return;
    trace(r, " DED_SAL Deduciones Salud wDedsld$ EN cERO SE continua el proceso");
  }

  trace(r, " Antes de REV_DENOM wDedsld$ ", wb.wDedsld, " Denom_3$ ", wb.Denom_3, " RteBaseMes ",
        r.RteBaseMes);
  REV_DENOM(r);
  TOPE_SALUD(r);

  wb.wDedsld = perMonth(wb.wDedsld, wb.Denom_3);
  trace(r, " Despues de REV_DENOM wDedsld$ ", wb.wDedsld, " divisor ", wb.Denom_3, " RteBaseMes ",
        r.RteBaseMes);
  ACTUALIZA_VARI(r);
}

// Caps the health total at "RetTopeSalud" a month times Denom_3$; a cap that
// is not positive means none. When the cap binds, RPT:BASESAL shows the capped
// total.
void TOPE_SALUD(Run& r) {
  auto& wb = r.wb;
  r.RetTopeSalud = parameterReal(r, "RetTopeSalud");
  trace(r, " TOPE_SALUD RetTopeSalud ", r.RetTopeSalud, " wDedsld$ ", wb.wDedsld, " divisor ",
        wb.Denom_3);
  if (!(r.RetTopeSalud > 0)) return;

  r.RetTopeSalud = r.RetTopeSalud * wb.Denom_3;
  trace(r, " NUEVO TOPE_SALUD RetTopeSalud ", r.RetTopeSalud, " wDedsld$ ", wb.wDedsld, " divisor ",
        wb.Denom_3);
  // RPT:BASESAL takes the capped total only when the cap lowers it: a
  // negative accumulation (kept as 0 in wDedsld$ for the variable) stays in
  // RPT:BASESAL whether or not a cap is configured.
  r.decisions.health = {true, wb.wDedsld, r.RetTopeSalud, wb.wDedsld};
  if (r.RetTopeSalud < wb.wDedsld) {
    wb.wDedsld = r.RetTopeSalud;
    r.decisions.health.allowed = wb.wDedsld;
    r.RPT.BASESAL = picture(wb.wDedsld, "n-14.2b");
  }
  // The procedure's line shows wDedsld$ twice; the base takes RPT:BASESAL.
  trace(r, " NUEVO wDedsld$ ", wb.wDedsld, " BASE SALUD ", wb.wDedsld);
}

// Stores the monthly health deduction wDedsld$ as the employee variable named
// by "Prf:VaribSldObl" (its first 20 characters): created on first use with
// EMP:Cod_Aux, updated afterwards, never deleted. Nothing is written with a
// blank name or when "RetSinActEMP" is "S" (any case). A failed add or put is
// logged (lines " en add ERROR ", " en Put ERROR ") and changes no result.
void ACTUALIZA_VARI(Run& r) {
  auto& wb = r.wb;
  trace(r, " INICIA ACTUALIZA_VARI Despues Deduciones Salud ", wb.wDedsld, " Prf:VaribSldObl ",
        r.Prf_VaribSldObl, " RetSinActEMP ", r.RetSinActEMP);
  if (blank(r.Prf_VaribSldObl)) return;
  if (upper(clip(r.RetSinActEMP)) == "S") {
    trace(r,
          " No graba Variable de empleado para Salud porque no es permitido actualizar "
          "RetSinActEMP ",
          r.RetSinActEMP);
    return;
  }

  const std::string employee = clip(r.EMP.EMPLEADO);
  const std::string name = clip(cutText(clip(r.Prf_VaribSldObl), kVariableNameWidth));
  const std::string value = realText(wb.wDedsld);

  r.decisions.healthVariable = name;
  r.EMV = EMV_Record{};
  r.EMV.EMPLEADO = employee;
  r.EMV.VARIABLE = name;
  if (!getEMV(r)) {
    r.EMV = EMV_Record{};
    r.EMV.EMPLEADO = employee;
    r.EMV.VARIABLE = name;
    r.EMV.COD_AUX = r.EMP.Cod_Aux;
    r.EMV.VALOR = value;
    addEMV(r, [](Run& run, const Status& failed) {
      direct(run, " en add ERROR ", failed.text, " ", failed.table, " ", failed.number);
    });
    traceDirect(r, " ADD EMPV ", r.EMP.EMPLEADO, " VALOR SALUD ", wb.wDedsld, " ERROR ", r.err.text,
                " ", r.err.table, " RetSinActEMP ", r.RetSinActEMP);
  } else {
    r.EMV.VALOR = value;
    putEMV(r, [](Run& run, const Status& failed) {
      direct(run, " en Put ERROR ", failed.text, " ", failed.table, " ", failed.number);
    });
    traceDirect(r, " PUT EMPV ", r.EMP.EMPLEADO, " VALOR SALUD ", wb.wDedsld, " RetSinActEMP ",
                r.RetSinActEMP);
  }
  traceDirect(r, " FIN ACTUALIZA_VARI EMPLEADO ", r.EMP.EMPLEADO, " VALOR SALUD ", wb.wDedsld,
              " Prf:VaribSldObl ", r.Prf_VaribSldObl, " RetSinActEMP ", r.RetSinActEMP);
}

}  // namespace srfs4
