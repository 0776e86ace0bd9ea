// The deductions the worker declared, for the employee being processed: each
// branch runs when the policy names a worker-variable number for it. Research
// (VAR_INVEST) has neither a group nor a cap and lives here too.
#include "step/trace_log.h"
#include "variables/variables.h"
#include "variables/variables_internal.h"

namespace srfs4 {

// Computes DedSld$, DedViv$, DedDep$, DedIcetex$ and DedInvest$ for the
// employee. Every deduction starts at 0 for each employee, so a branch that
// is off for this employee (its number 0 or less) leaves 0 and never another
// employee's figure.
void VAR_TRAB(Run& r) {
  auto& wb = r.wb;
  wb.DedInvest = 0;
  wb.DedSld = 0;
  wb.DedViv = 0;
  wb.DedDep = 0;
  wb.DedIcetex = 0;
  trace(r, blanks(30));
  trace(r, " VAR_TRAB PRF:Vrb_Sld ", r.PRF.Vrb_Sld, " PRF:N_Var_Trab ", r.PRF.N_Var_Trab,
        " PRF:Vrb_Dep ", r.PRF.Vrb_Dep, " PRF:Vrb_Icetex ", r.PRF.Vrb_Icetex, " PRF:Vrb_Invest ",
        r.PRF.Vrb_Invest);
  if (r.PRF.Vrb_Sld > 0) VAR_SALUD(r);
  if (r.PRF.N_Var_Trab > 0) VAR_VIVIENDA(r);
  if (r.PRF.Vrb_Dep > 0) VAR_DEPEND(r);
  if (r.PRF.Vrb_Icetex > 0) VAR_ICETEX(r);
  if (r.PRF.Vrb_Invest > 0) VAR_INVEST(r);
}

// Research contributions DedInvest$: the worker variable PRF:Vrb_Invest, as a
// period amount; with PRF:VarAnual "S" it is divided by Denom_2$.
void VAR_INVEST(Run& r) {
  auto& wb = r.wb;
  trace(r, " VAR_INVEST PRF:Vrb_Invest ", r.PRF.Vrb_Invest, " DedInvest$ ", wb.DedInvest);
  if (!(r.PRF.Vrb_Invest > 0)) return;

  wb.DedInvest = variables::workerVariable(r, r.PRF.Vrb_Invest);
  trace(r, " VARIABLE INVESTIGACION ", r.PRF.Vrb_Invest, " VALOR ", wb.DedInvest, " Denom_2$ ",
        wb.Denom_2, " PRF:VarAnual ", r.PRF.VarAnual);
  if (variables::annualFlag(r) && wb.Denom_2 > 0) wb.DedInvest = wb.DedInvest / wb.Denom_2;
  trace(r, " FIN VAR_INVEST PRF:Vrb_Invest ", r.PRF.Vrb_Invest, " DedInvest$ ", wb.DedInvest,
        " Denom_2$ ", wb.Denom_2);
}

}  // namespace srfs4
