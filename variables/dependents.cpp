// Dependents DedDep$. The worker variable PRF:Vrb_Dep only says whether the
// employee has dependents: the deduction is "PorcDep" percent (10 by default)
// of the gross income LOC:ING_BRUT, or the employee's payments of the group
// "RetAgrupBaseDep" when the group is named; capped at "TopDepend" UVT (32 a
// month by default; money with "Ret:TipoTopDep" "F") or, with the exempt cut
// date, at the money amount "Ret:TopDepend".
#include "step/parameters.h"
#include "step/trace_log.h"
#include "variables/variables.h"
#include "variables/variables_internal.h"

namespace srfs4 {

// Net result: a positive variable and no group gives the percentage of the
// gross income, capped; a group with a positive accumulation gives the group
// amount, capped; anything else gives 0.
void VAR_DEPEND(Run& r) {
  auto& wb = r.wb;
  wb.DedDep = variables::workerVariable(r, r.PRF.Vrb_Dep);
  traceDirect(r, " VARIABLE DEPENDIENTES ", r.PRF.Vrb_Dep, " Valor ", wb.DedDep);
  r.RetAgrupBaseDep = parameterText(r, "RetAgrupBaseDep", 4);

  if (!(wb.DedDep > 0 && blank(r.RetAgrupBaseDep))) {
    wb.DedDep = 0;
    BuscBaseDep(r);
    traceDirect(r, " **VARIABLE DEPENDIENTES ", r.PRF.Vrb_Dep, " Valor ", wb.DedDep);
    if (!(wb.DedDep > 0)) {
      wb.DedDep = 0;
      return;
    }
    ParamDepend(r);
    TopeDepend(r);
  }

  ParamDepend(r);
  wb.DedDep = r.LOC.ING_BRUT * r.PorcDep;
  traceDirect(r, "    Variable de Dependientes  ", wb.DedDep, " TopDepend ", r.TopDepend,
              " Ingresos brutos ", r.LOC.ING_BRUT, " PorcDep ", r.PorcDep);
  BuscBaseDep(r);
  TopeDepend(r);
}

void BuscBaseDep(Run& r) {
  auto& wb = r.wb;
  r.RetAgrupBaseDep = parameterText(r, "RetAgrupBaseDep", 4);
  trace(r, " BuscBaseDep RetAgrupBaseDep ", r.RetAgrupBaseDep);
  if (blank(r.RetAgrupBaseDep)) return;

  wb.wDepend = variables::windowAccumulation(r, r.RetAgrupBaseDep);
  trace(r, " Buscar Base de Dependiente por Agrupacion RetAgrupBaseDep ", r.RetAgrupBaseDep,
        " wDepend$ ", wb.wDepend, " PRF:VarAnual ", r.PRF.VarAnual, " F_I$ ", d6(wb.F_I),
        " LOC:F_FIN ", d6(r.LOC.F_FIN));
  if (!(wb.wDepend > 0)) return;

  wb.DedDep = variables::convertedAccumulation(r, wb.wDepend);
  trace(r, " Fin Base de Dependiente por Agrupacion RetAgrupBaseDep ", r.RetAgrupBaseDep,
        " wDepend$ ", wb.wDepend, " DedDep$ ", wb.DedDep, " Denom_2$ ", wb.Denom_2);
}

// Reads the dependents' parameters afresh (so TopeDepend never converts the
// cap twice) with their defaults, and sets DedDep$ to the percentage of the
// gross income.
void ParamDepend(Run& r) {
  auto& wb = r.wb;
  r.TopDepend = parameterReal(r, "TopDepend", Form::B);
  r.PorcDep = parameterDiv100(r, "PorcDep", Form::B);
  r.Ret_DenDep = parameterText(r, "Ret:DenDep", 4, Form::B);
  r.Ret_TipoTopDep = parameterText(r, "Ret:TipoTopDep", 4, Form::B);
  traceDirect(r, " RteBaseMes ", r.RteBaseMes, " TopDepend ", r.TopDepend, " DENOM_4$ ", wb.Denom_4,
              " Ret:TipoTopDep ", r.Ret_TipoTopDep);
  r.TopDependDefault = !(r.TopDepend > 0);
  if (r.TopDependDefault) r.TopDepend = 32 * wb.Denom_2;
  trace(r, " Nuevo TopDepend ", r.TopDepend, " DENOM_2$ ", wb.Denom_2, " RetVlrUVT ", r.RetVlrUVT);
  if (!(r.PorcDep > 0)) r.PorcDep = 0.1;
  if (blank(r.Ret_DenDep)) r.Ret_DenDep = fixed("DV", 4);
  traceDirect(r, "    Total de Ingresos Brutos  ", r.LOC.ING_BRUT, " DENOM_1$ ", wb.Denom_1,
              " DENOM_2$ ", wb.Denom_2, " DENOM_3$ ", wb.Denom_3, " DENOM_4$ ", wb.Denom_4,
              " Ret:DenDep ", r.Ret_DenDep);
  wb.DedDep = r.LOC.ING_BRUT * r.PorcDep;
  traceDirect(r, "    Variable de Dependientes  ", wb.DedDep, " TopDepend ", r.TopDepend,
              " Ingresos brutos ", r.LOC.ING_BRUT, " PorcDep ", r.PorcDep);
}

// The cap of dependents. "Ret:TipoTopDep" "F" takes a configured "TopDepend"
// as money; the built-in default is a number of UVT and is always converted.
// A cap of 0 or less (possible only with the exempt cut date) leaves the
// deduction uncapped.
void TopeDepend(Run& r) {
  auto& wb = r.wb;
  if (!sameText(r.Ret_TipoTopDep, "F") || r.TopDependDefault) {
    r.TopDepend = r.TopDepend * r.RetVlrUVT;
  }
  traceDirect(r, "    Variable de Dependientes  ", wb.DedDep, " TopDepend ", r.TopDepend,
              " valor uvt ", r.RetVlrUVT);
  if (r.PrfFechaCorteE > 0) {
    r.TopDepend = parameterReal(r, "Ret:TopDepend");
    trace(r, "    Ret:TopDepend ", r.TopDepend, " PrfFechaCorteE ", D6(r.PrfFechaCorteE));
  }
  r.decisions.dependents = {r.TopDepend > 0, wb.DedDep, r.TopDepend, wb.DedDep};
  if (r.TopDepend > 0 && wb.DedDep > r.TopDepend) {
    wb.DedDep = r.TopDepend;
    r.decisions.dependents.allowed = wb.DedDep;
    traceDirect(r, "    Variable de Dependientes Final despues de Tope ", wb.DedDep, " TopDepend ",
                r.TopDepend);
  }
}

}  // namespace srfs4
