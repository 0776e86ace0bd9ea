// Student-loan interest DedIcetex$ (ICETEX): the worker variable
// PRF:Vrb_Icetex (always a monthly amount), or the employee's payments of the
// group "RetAgrupBaseIcetex"; capped at "RetTopIcetex" UVT (100 a month by
// default) or, with the exempt cut date, at "RetTopIcetex" read as money.
#include "step/parameters.h"
#include "step/trace_log.h"
#include "variables/variables.h"
#include "variables/variables_internal.h"

namespace srfs4 {

void VAR_ICETEX(Run& r) {
  auto& wb = r.wb;
  trace(r, " VAR_ICETEX PRF:Vrb_Icetex ", r.PRF.Vrb_Icetex);
  if (!(r.PRF.Vrb_Icetex > 0)) return;

  wb.DedIcetex = variables::workerVariable(r, r.PRF.Vrb_Icetex);
  trace(r, " VARIABLE ICETEX ", r.PRF.Vrb_Icetex, " VALOR ", wb.DedIcetex, " Denom_1$ ", wb.Denom_1,
        " PRF:VarAnual ", r.PRF.VarAnual);
  r.RetAgrupBaseIcetex = parameterText(r, "RetAgrupBaseIcetex", 4);

  if (wb.DedIcetex > 0 && blank(r.RetAgrupBaseIcetex)) {
    wb.DedIcetex = wb.DedIcetex * wb.Denom_2;
    BuscBaseIcetex(r);
    TopeICETEX(r);
    trace(r, " NUEVA VARIABLE ICETEX ", wb.DedIcetex, " Denom_2$ ", wb.Denom_2);
    trace(r, " Deducible ICETEX ", wb.DedIcetex);
    return;
  }
  wb.DedIcetex = 0;
  BuscBaseIcetex(r);
  if (wb.DedIcetex > 0) {
    TopeICETEX(r);
    trace(r, " NUEVA VARIABLE ICETEX ", wb.DedIcetex, " Denom_2$ ", wb.Denom_2);
  }
}

void BuscBaseIcetex(Run& r) {
  auto& wb = r.wb;
  r.RetAgrupBaseIcetex = parameterText(r, "RetAgrupBaseIcetex", 4);
  trace(r, " BuscBaseIcetex RetAgrupBaseIcetex ", r.RetAgrupBaseIcetex);
  if (blank(r.RetAgrupBaseIcetex)) return;

  wb.wIcetex = variables::windowAccumulation(r, r.RetAgrupBaseIcetex);
  if (!(wb.wIcetex > 0)) return;

  wb.DedIcetex = variables::convertedAccumulation(r, wb.wIcetex);
  trace(r, " Buscar Base de Vivienda por RetAgrupBaseIcetex ", r.RetAgrupBaseIcetex, " wIcetex$ ",
        wb.wIcetex, " DedIcetex$ ", wb.DedIcetex, " Denom_2$ ", wb.Denom_2);
}

// The cap of ICETEX interest; as for housing, a cap of 0 or less cuts the
// deduction to that cap.
void TopeICETEX(Run& r) {
  auto& wb = r.wb;
  trace(r, " TopeICETEX, DedIcetex$ ", wb.DedIcetex);
  if (!(wb.DedIcetex > 0)) return;

  r.RetTopIcetex = parameterReal(r, "RetTopIcetex");
  trace(r, " TOPE DE ICETEX, DedIcetex$ ", wb.DedIcetex, " RetTopIcetex ", r.RetTopIcetex);
  if (!(r.RetTopIcetex > 0)) r.RetTopIcetex = 100 * wb.Denom_2;
  trace(r, " TOPE DE VIVIENDA, DedIcetex$ ", wb.DedIcetex, " RetTopIcetex ", r.RetTopIcetex,
        " DENOM_2$ ", wb.Denom_2, " RetVlrUVT ", r.RetVlrUVT);
  r.RetTopIcetex = r.RetTopIcetex * r.RetVlrUVT;
  trace(r, " TOPE DE ICETEX, DedIcetex$ ", wb.DedIcetex, " RetTopIcetex ", r.RetTopIcetex);
  if (r.PrfFechaCorteE > 0) r.RetTopIcetex = parameterReal(r, "RetTopIcetex");
  r.decisions.icetex = {true, wb.DedIcetex, r.RetTopIcetex, wb.DedIcetex};
  if (wb.DedIcetex > r.RetTopIcetex) {
    wb.DedIcetex = r.RetTopIcetex;
    r.decisions.icetex.allowed = wb.DedIcetex;
    trace(r, " DESPUES DE VERIFICAR TOPE DE ICETEX, DedIcetex$ ", wb.DedIcetex, " RetTopIcetex ",
          r.RetTopIcetex);
  }
}

}  // namespace srfs4
