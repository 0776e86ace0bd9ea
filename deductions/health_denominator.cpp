// The health denominator Denom_3$: the policy's months for the health
// contributions, proportional over the health window when the hire date
// shortened it or the other denominators were made proportional.
#include <algorithm>
#include <string>

#include "core/daynum.h"
#include "core/text.h"
#include "deductions/deductions.h"
#include "deductions/deductions_internal.h"
#include "periods/periods.h"
#include "step/parameters.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace deductions_detail {

double policyHealthMonths(const Run& r) {
  return r.PrfDenomina_3 > 0 ? r.PrfDenomina_3 : r.PrfDenomina_1;
}

int32_t healthMonthsProportional(const Run& r, const HealthWindow& w, std::string_view noVerAnt) {
  const int32_t hired = r.EMP.F_ANTIGUEDAD;
  if (sameText(noVerAnt, "S")) return hired > w.startAsSet && hired < w.end ? 1 : 0;
  return hired > w.start || r.LOC.MOVDEN == 1 || w.movedToHire ? 1 : 0;
}

}  // namespace deductions_detail

using deductions_detail::HealthWindow;

// Reads PrfDenomina_3 (PrfDenomina_1 when not positive), Prf:TipCld,
// Ret:VerEMR, DiaMulR$, Prf:NoVerAnt, the health window (Prf:FechainiO,
// Prf:Fechaini, Prf:Fechafin), LOC:MOVDEN, LOC:MOVDENSAL and the hire date.
// Writes Denom_3$ (Denom_1$ when not positive), LOC:DIASDEN3, moverden3#,
// DIASLAB#, and after a proportional revision PROPDENO's DENOMG$, DIAS$ and
// F_F$ (= Prf:Fechafin). F_I$ is the same on the way out as on the way in.
//
// Denom_3$ is not reduced for absence days: the reduction is guarded by the
// absence counter DiaAus#, which the absence adjustment sets to 0 and nothing
// raises, so the health months stay those of the health window.
void REV_DENOM(Run& r) {
  auto& wb = r.wb;
  const int32_t hired = r.EMP.F_ANTIGUEDAD;
  trace(r, " -------REVISA DENOMINADOR 3 EMP:F_ANTIGUEDAD ", D6(hired), " Prf:Fechaini ",
        D6(r.Prf_Fechaini), " Prf:TipCld ", r.Prf_TipCld, " PrfDenomina_3 ", r.PrfDenomina_3,
        " PrfDenomina_1 ", r.PrfDenomina_1, " PrfDen1Prop ", r.PrfDen1Prop);

  wb.Denom_3 = deductions_detail::policyHealthMonths(r);
  r.LOC.DIASDEN3 = sameTextUpper(r.Prf_TipCld, "J") ? 365 : 360;
  trace(r, " calculaDenominadores en REV_DENOM EMP:F_ANTIGUEDAD ", D6(hired), " Prf:Fechaini ",
        D6(r.Prf_Fechaini), " Prf:FechainiO ", d6(r.Prf_FechainiO), " Prf:Fechafin ",
        D6(r.Prf_Fechafin), " Prf:TipCld ", r.Prf_TipCld, " DENOM_1$ ", wb.Denom_1, " Denom_3$ ",
        wb.Denom_3, " PrfDen1Prop ", r.PrfDen1Prop, " Prf:TipCld ", r.Prf_TipCld, " DENOM_1$ ",
        wb.Denom_1, " Denom_3$ ", wb.Denom_3, " PrfDen1Prop ", r.PrfDen1Prop, " DiaAus# ",
        wb.DiaAus, " LOC:MOVDEN ", r.LOC.MOVDEN, " Prf:NoVerAnt ", r.Prf_NoVerAnt);
  trace(r, " Ret:VerEMR ", r.Ret_VerEMR, " DiaMulR$ ", wb.DiaMulR);

  wb.DIASLAB = sameText(r.Ret_VerEMR, "S") && wb.DiaMulR > 0 ? 1 : 0;
  trace(r, " Ret:VerEMR ", r.Ret_VerEMR, " DiaMulR$ ", wb.DiaMulR, " DIASLAB# ", wb.DIASLAB,
        " EMP:F_ANTIGUEDAD ", D6(hired), " LOC:F_FIN ", D6(r.LOC.F_FIN));

  HealthWindow window;
  window.start = r.Prf_Fechaini;
  window.end = r.Prf_Fechafin;
  window.startAsSet = r.Prf_FechainiO;
  window.movedToHire = r.LOC.MOVDENSAL == 1;
  wb.moverden3 = deductions_detail::healthMonthsProportional(r, window, r.Prf_NoVerAnt);

  const double windowStart = wb.F_I;
  wb.F_I = r.Prf_FechainiO;
  trace(r, " ---calculaDenominadores en REV_DENOM EMP:F_ANTIGUEDAD ", D6(hired), " Prf:FechainiO ",
        D6(r.Prf_FechainiO), " Prf:Fechaini ", D6(r.Prf_Fechaini), " moverden3# ", wb.moverden3,
        " Prf:NoVerAnt ", r.Prf_NoVerAnt, " F_I$ ", D6(truncDay(wb.F_I)), " Denom_3$ ", wb.Denom_3,
        " Prf:Fechafin ", D6(r.Prf_Fechafin));

  if (wb.moverden3 == 1) {
    wb.DENOMG = wb.Denom_3;
    if (wb.F_I < hired) wb.F_I = hired;
    wb.F_F = r.Prf_Fechafin;
    PROPDENO(r);
    r.LOC.DIASDEN3 = truncDay(wb.DIAS);
    wb.Denom_3 = wb.DENOMG;
  }

  wb.F_I = windowStart;
  if (wb.Denom_3 <= 0) wb.Denom_3 = wb.Denom_1;

  // Reduction for absence days: only with a raised absence counter (never, see above).
  if (wb.DiaAus > 0 && r.LOC.DIASDEN3 > 0) {
    trace(r, " wDiaAus$ ", wb.wDiaAus, " Denom_3$ ", wb.Denom_3, " DIASDEN3 ", r.LOC.DIASDEN3,
          " f_I$ ", D6(wb.F_I));
    wb.Denom_3 = (r.LOC.DIASDEN3 - wb.wDiaAus) * wb.Denom_3 / r.LOC.DIASDEN3;
    trace(r, " Nuevo Denom_3$ ", wb.Denom_3);
  }

  trace(r, " FINAL REVISA DENOMINADOR 3  DENOM_1$ ", wb.Denom_1, " DENOM_2$ ", wb.Denom_2,
        " DENOM_3$ ", wb.Denom_3, " RetDen1Prop ", r.PrfDen1Prop, " DIAS$ ", wb.DIAS,
        " RetSemDenB ", r.PrfDenomina_1, " LOC:F_FIN ", D6(r.LOC.F_FIN));
}

// Denom_3$ as REV_DENOM gives it for the current employee, worked out from
// the health window's parameters without writing or tracing anything: the
// bonus step needs the employee's own health months before the health step
// has run. The absence reduction, which never takes place, is left out.
double employeeHealthMonths(Run& r) {
  const std::string noVerAnt = parameterText(r, "Prf:NoVerAnt", 5);
  const HealthWindow w = deductions_detail::healthWindow(r, parameterLong(r, "Prf:Fechaini"),
                                                         parameterLong(r, "Prf:Fechafin"), noVerAnt,
                                                         parameterText(r, "Prf:VerPerAct", 4));
  double months = deductions_detail::policyHealthMonths(r);
  if (deductions_detail::healthMonthsProportional(r, w, noVerAnt) == 1) {
    const double from = std::max<double>(w.startAsSet, r.EMP.F_ANTIGUEDAD);
    months = proportionalMonths(r, from, w.end, months).months;
  }
  return months > 0 ? months : r.wb.Denom_1;
}

}  // namespace srfs4
