// Prepaid health DedSld$: the worker variable PRF:Vrb_Sld (monthly unless
// PRF:VarAnual is "S"), or the employee's payments of the group
// "RetAgrupBaseSal" when a group is named or the variable is not positive;
// capped at "TopSalud" UVT (16 a month by default) or, with the exempt cut
// date, at the money amount "Ret:TopSalud".
#include "step/parameters.h"
#include "step/trace_log.h"
#include "variables/variables.h"
#include "variables/variables_internal.h"

namespace srfs4 {

void VAR_SALUD(Run& r) {
  auto& wb = r.wb;
  wb.DedSld = variables::workerVariable(r, r.PRF.Vrb_Sld);
  trace(r, " VARIABLE SALUD ", r.PRF.Vrb_Sld, " VALOR ", wb.DedSld, " PRF:VarAnual ",
        r.PRF.VarAnual);
  r.RetAgrupBaseSal = parameterText(r, "RetAgrupBaseSal", 4);
  trace(r, " RetAgrupBaseSal ", r.RetAgrupBaseSal, " DedSld$ ", wb.DedSld);

  if (wb.DedSld > 0 && blank(r.RetAgrupBaseSal)) {
    if (!variables::annualFlag(r)) wb.DedSld = wb.DedSld * wb.Denom_2;
    BuscBaseSalud(r);
    Rev_Ded_Sal(r);
    return;
  }
  wb.DedSld = 0;
  BuscBaseSalud(r);
  trace(r, " DedSld$ ", wb.DedSld);
  if (wb.DedSld > 0) Rev_Ded_Sal(r);
}

// Replaces DedSld$ by the group's accumulation over the employee's window
// when the group is named and its accumulation is positive.
void BuscBaseSalud(Run& r) {
  auto& wb = r.wb;
  r.RetAgrupBaseSal = parameterText(r, "RetAgrupBaseSal", 4);
  trace(r, " BuscBaseSalud RetAgrupBaseSal ", r.RetAgrupBaseSal);
  if (blank(r.RetAgrupBaseSal)) return;

  wb.wSalud = variables::windowAccumulation(r, r.RetAgrupBaseSal);
  trace(r, " Buscar Base de Salud por Agrupacion RetAgrupBaseSal ", r.RetAgrupBaseSal, " wSalud$ ",
        wb.wSalud, " F_I$ ", D6(wb.F_I), " LOC:F_FIN ", D6(r.LOC.F_FIN));
  if (!(wb.wSalud > 0)) return;

  wb.DedSld = variables::convertedAccumulation(r, wb.wSalud);
  trace(r, " Buscar Base de Salud por Agrupacion RetAgrupBaseSal ", r.RetAgrupBaseSal, " wSalud$ ",
        wb.wSalud, " DedSld$ ", wb.DedSld, " DENOM_2$ ", wb.Denom_2);
}

void Rev_Ded_Sal(Run& r) {
  trace(r, " Rev_Ded_Sal NUEVA VARIABLE SALUD ", r.PRF.Vrb_Sld, " VALOR ", r.wb.DedSld,
        " DENOM_2$ ", r.wb.Denom_2);
  TopeSaludPrep(r);
}

// The cap of prepaid health. A cap of 0 or less (possible only with the
// exempt cut date) leaves the deduction uncapped.
void TopeSaludPrep(Run& r) {
  auto& wb = r.wb;
  trace(r, " TOPE SALUD, DedSld$ ", wb.DedSld);
  if (!(wb.DedSld > 0)) return;

  r.TopSalud = parameterReal(r, "TopSalud", Form::B);
  if (!(r.TopSalud > 0)) r.TopSalud = 16 * wb.Denom_2;
  trace(r, " Nuevo TopSalud ", r.TopSalud, " DENOM_2$ ", wb.Denom_2);
  r.TopSalud = r.TopSalud * r.RetVlrUVT;
  traceDirect(r, "     Variable de Salud  ", wb.DedSld, " TopSalud ", r.TopSalud, " valor uvt ",
              r.RetVlrUVT);
  if (r.PrfFechaCorteE > 0) {
    r.TopSalud = parameterReal(r, "Ret:TopSalud");
    trace(r, " Ret:TopSalud ", r.TopSalud, " PrfFechaCorteE ", D6(r.PrfFechaCorteE));
  }
  traceDirect(r, "     Variable de Salud  ", wb.DedSld, " TopSalud ", r.TopSalud);
  r.decisions.prepaidHealth = {r.TopSalud > 0, wb.DedSld, r.TopSalud, wb.DedSld};
  if (r.TopSalud > 0 && wb.DedSld > r.TopSalud) {
    wb.DedSld = r.TopSalud;
    r.decisions.prepaidHealth.allowed = wb.DedSld;
    traceDirect(r, "     Variable de Salud despues de Tope ", wb.DedSld, " TopSalud ", r.TopSalud);
  }
}

}  // namespace srfs4
