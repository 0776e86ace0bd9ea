// The absence adjustment: the employee's absence days inside the window
// shorten Denom_1$, Denom_2$ and Denom_4$ in proportion to their day counts.
#include <cmath>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "periods/periods.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

// Makes sure the TNM record holds the employee's payroll type. The record is
// a one-entry cache: an employee with the payroll type of the last successful
// look-up causes no fetch. A failed look-up leaves the record marked as not
// loaded, so the next employee of that type is looked up (and reported) too.
bool payrollTypeKnown(Run& r) {
  if (r.TNM.loaded && sameText(r.TNM.TIPO_NOMINA, r.EMP.Tipo_Nomina)) return true;
  r.TNM = TNM_Record{};
  r.TNM.TIPO_NOMINA = r.EMP.Tipo_Nomina;
  r.TNM.loaded = getTNM(r);
  return r.TNM.loaded;
}

// Denominator reduced by the absent share of its day count: the difference,
// then the product, then the quotient. `dayCount` is positive here.
double reduced(double denominator, int32_t dayCount, double absentDays) {
  return (dayCount - absentDays) * denominator / dayCount;
}

}  // namespace

// Runs only when RetSemPm1Ps3 is "A" (either case). Reads F_I$, LOC:F_FIN, the
// day counts and the employee's payroll type; writes wDiaAus$ (only when the
// host was asked), DiaAus# (0), RetTipAu ("M" when blank), the day counts (360
// for any that is not positive) and the reduced denominators. An employee
// whose payroll type is not defined is logged whatever the trace flag and
// keeps the unreduced denominators.
void RevisaAusencias(Run& r) {
  auto& wb = r.wb;
  wb.DiaAus = 0;
  trace(r, " RevisaAusencias RetSemPm1Ps3 ", r.RetSemPm1Ps3, " RetTipAu ", r.RetTipAu,
        " RteAgrup_Cpt_Au ", r.RteAgrup_Cpt_Au);
  if (upper(clip(r.RetSemPm1Ps3)) != "A") return;

  if (!payrollTypeKnown(r)) {
    always(r, "Empleado sin Nomina Definida ", r.EMP.EMPLEADO);
    return;
  }

  if (blank(r.RetTipAu)) r.RetTipAu = fixed("M", 4);

  wb.wDiaAus =
      O_REVAPE(r, r.RteAgrup_Cpt_Au, truncDay(wb.F_I), r.LOC.F_FIN, r.RetTipAu, r.traceFlag);
  if (!std::isfinite(wb.wDiaAus)) wb.wDiaAus = 0;
  trace(r, " wDiaAus$ ", wb.wDiaAus, " RetTipAu ", r.RetTipAu, " RteAgrup_Cpt_Au ",
        r.RteAgrup_Cpt_Au, " F_I$ ", D6(wb.F_I), " LOC:F_FIN ", D6(r.LOC.F_FIN));

  if (r.LOC.DIASDEN1 <= 0) r.LOC.DIASDEN1 = 360;
  if (r.LOC.DIASDEN2 <= 0) r.LOC.DIASDEN2 = 360;
  if (r.DIASDEN4 <= 0) r.DIASDEN4 = 360;

  if (wb.wDiaAus <= 0) return;

  trace(r, " wDiaAus$ ", wb.wDiaAus, " Denom_1$ ", wb.Denom_1, " DIASDEN1 ", r.LOC.DIASDEN1);
  wb.Denom_1 = reduced(wb.Denom_1, r.LOC.DIASDEN1, wb.wDiaAus);
  trace(r, " Nuevo Denom_1$ ", wb.Denom_1);

  trace(r, " wDiaAus$ ", wb.wDiaAus, " Denom_2$ ", wb.Denom_2, " DIASDEN2 ", r.LOC.DIASDEN2);
  wb.Denom_2 = reduced(wb.Denom_2, r.LOC.DIASDEN2, wb.wDiaAus);
  trace(r, " Nuevo Denom_2$ ", wb.Denom_2);

  trace(r, " wDiaAus$ ", wb.wDiaAus, " Denom_4$ ", wb.Denom_4, " DIASDEN4 ", r.DIASDEN4);
  wb.Denom_4 = reduced(wb.Denom_4, r.DIASDEN4, wb.wDiaAus);
  trace(r, " Nuevo Denom_4$ ", wb.Denom_4);
}

}  // namespace srfs4
