// Housing-loan interest DedViv$: the worker variable PRF:N_Var_Trab (always a
// monthly amount), or the employee's payments of the group "RetAgrupBaseViv";
// capped at "RetTopViv" UVT (100 a month by default) or, with the exempt cut
// date, at the money amount "Ret:TopViv".
#include "step/parameters.h"
#include "step/trace_log.h"
#include "variables/variables.h"
#include "variables/variables_internal.h"

namespace srfs4 {

// On the group path the variable's own value is not cleared: when the group
// gives nothing, the variable stays as read (unconverted) and is capped.
void VAR_VIVIENDA(Run& r) {
  auto& wb = r.wb;
  wb.DedViv = variables::workerVariable(r, r.PRF.N_Var_Trab);
  trace(r, " VARIABLE VIVIENDA ", r.PRF.N_Var_Trab, " VALOR ", wb.DedViv, " Denom_1$ ", wb.Denom_1,
        " PRF:VarAnual ", r.PRF.VarAnual);
  r.RetAgrupBaseViv = parameterText(r, "RetAgrupBaseViv", 4);

  if (wb.DedViv > 0 && blank(r.RetAgrupBaseViv)) {
    wb.DedViv = wb.DedViv * wb.Denom_2;
    BuscBaseViv(r);
    NuevaVarVivienda(r);
    return;
  }
  BuscBaseViv(r);
  if (wb.DedViv > 0) NuevaVarVivienda(r);
}

void BuscBaseViv(Run& r) {
  auto& wb = r.wb;
  r.RetAgrupBaseViv = parameterText(r, "RetAgrupBaseViv", 4);
  trace(r, " BuscBaseViv RetAgrupBaseViv ", r.RetAgrupBaseViv);
  if (blank(r.RetAgrupBaseViv)) return;

  wb.wVivieda = variables::windowAccumulation(r, r.RetAgrupBaseViv);
  if (!(wb.wVivieda > 0)) return;

  wb.DedViv = variables::convertedAccumulation(r, wb.wVivieda);
  trace(r, " Buscar Base de Vivienda por Agrupacion ", r.RetAgrupBaseViv, " wVivieda$ ",
        wb.wVivieda, " DedViv$ ", wb.DedViv, " Denom_2$ ", wb.Denom_2, " Denom_1$ ", wb.Denom_1);
}

void NuevaVarVivienda(Run& r) {
  TopeVivienda(r);
  trace(r, " NUEVA VARIABLE VIVIENDA ", r.wb.DedViv, " Denom_2$ ", r.wb.Denom_2);
  trace(r, " Deducible Vivienda ", r.wb.DedViv);
}

// The cap of housing interest. Unlike prepaid health, a cap of 0 or less
// (possible only with the exempt cut date) cuts the deduction to that cap.
void TopeVivienda(Run& r) {
  auto& wb = r.wb;
  if (!(wb.DedViv > 0)) return;

  r.RetTopViv = parameterReal(r, "RetTopViv");
  trace(r, " TOPE DE VIVIENDA, DedViv$ ", wb.DedViv, " RetTopViv ", r.RetTopViv);
  if (!(r.RetTopViv > 0)) r.RetTopViv = 100 * wb.Denom_2;
  trace(r, " TOPE DE VIVIENDA, DedViv$ ", wb.DedViv, " RetTopViv ", r.RetTopViv, " DENOM_2$ ",
        wb.Denom_2, " RetVlrUVT ", r.RetVlrUVT);
  r.RetTopViv = r.RetTopViv * r.RetVlrUVT;
  trace(r, " TOPE DE VIVIENDA, DedViv$ ", wb.DedViv, " RetTopViv ", r.RetTopViv);
  if (r.PrfFechaCorteE > 0) {
    r.RetTopViv = parameterReal(r, "Ret:TopViv");
    trace(r, " Ret:TopViv ", r.RetTopViv, " PrfFechaCorteE ", D6(r.PrfFechaCorteE));
  }
  r.decisions.housing = {true, wb.DedViv, r.RetTopViv, wb.DedViv};
  if (wb.DedViv > r.RetTopViv) {
    wb.DedViv = r.RetTopViv;
    r.decisions.housing.allowed = wb.DedViv;
    trace(r, " DESPUES DE VERIFICAR TOPE DE VIVIENDA, DedViv$ ", wb.DedViv, " RetTopViv ",
          r.RetTopViv);
  }
}

}  // namespace srfs4
