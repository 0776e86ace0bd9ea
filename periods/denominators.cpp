// The denominators: the months by which period totals are divided, made
// proportional for an employee hired inside the period (PROPDENO), and split
// around the policy's optional cut-off date.
#include <cstdint>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "periods/periods.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

// 360-day count from `a` to `b`, both included, with the end day taken as 30
// when it is the 31st (the start day is kept as it is).
double daysToMonthEnd30(int32_t a, int32_t b) {
  const int64_t endDay = dayOf(b) == 31 ? 30 : dayOf(b);
  const int64_t days = (int64_t{yearOf(b)} - yearOf(a)) * 360 +
                       (int64_t{monthOf(b)} - monthOf(a)) * 30 + (endDay - dayOf(a)) + 1;
  return static_cast<double>(days);
}

// A day count held as a REAL, as the whole number of a LONG day count.
int32_t wholeDays(double days) { return truncDay(days); }

bool julianCalendar(const Run& r) { return sameTextUpper(r.Prf_TipCld, "J"); }

}  // namespace

ProportionalMonths proportionalMonths(const Run& r, double from, double to, double months) {
  const double earlier = r.wb.DiaMulR;
  ProportionalMonths out;
  if (julianCalendar(r)) {
    out.days = to - from + 1 + earlier;
    // Here "P" is matched as written (upper case only) and gives months worked.
    out.months = sameText(r.PrfDen1Prop, "P") ? out.days / 30 : out.days * months / 365;
    return out;
  }
  out.days = daysToMonthEnd30(truncDay(from), truncDay(to)) + earlier;
  const std::string rule = upper(clip(r.PrfDen1Prop));
  const bool scaled = rule == "P" || (rule == "PM" && months == 13 && out.days > 330) ||
                      (rule == "PC" && months == 13 && out.days > 359);
  out.months = scaled ? out.days * months / 360 : out.days / 30;
  return out;
}

// Reads F_I$, F_F$, DENOMG$ (the months to scale), DiaMulR$, Prf:TipCld and
// PrfDen1Prop; writes DIAS$ (days of the span plus DiaMulR$) and DENOMG$ (the
// proportional months). Products are formed before the division.
void PROPDENO(Run& r) {
  auto& wb = r.wb;
  const ProportionalMonths p = proportionalMonths(r, wb.F_I, wb.F_F, wb.DENOMG);
  wb.DIAS = p.days;
  if (!julianCalendar(r))
    trace(r, " EPrfDen1Prop DIAS$ ", wb.DIAS, " DENOMG$ ", wb.DENOMG, " PrfDen1Prop ",
          r.PrfDen1Prop, " DiaMulR$ ", wb.DiaMulR);
  wb.DENOMG = p.months;
  trace(r, " EN PROPDENO_ FECHA FINAL ", D6(wb.F_F), " FECHA INICIAL ", D6(wb.F_I), " DIAS$ ",
        wb.DIAS, " DENOMG$ ", wb.DENOMG, " PrfDen1Prop ", r.PrfDen1Prop, " DiaMulR$ ", wb.DiaMulR);
}

// Sets Denom_1$, Denom_2$, Denom_4$ from the policy months, proportional when
// the employee was hired after LOC:F_INI (F_I$ then becomes the hire date and
// LOC:MOVDEN 1), with their day counts LOC:DIASDEN1, LOC:DIASDEN2, DIASDEN4;
// applies the absence adjustment; sets RPT:DENOM_1; and, with a cut-off date,
// the split values Denom11$, Denom12$, Denom21$, Denom22$ (left as they were
// without one) and whether the split is suspended (splitAtCutOff).
void calculaDenominadores(Run& r) {
  auto& wb = r.wb;
  trace(r, blanks(35));
  trace(r, " Inicia calculaDenominadores PrfDenomina_1 ", r.PrfDenomina_1, " PrfDenomina_2 ",
        r.PrfDenomina_2, " PrfDenomina_3 ", r.PrfDenomina_3, " PrfDenomina_4 ", r.PrfDenomina_4);

  wb.Denom_1 = r.PrfDenomina_1;
  r.RPT.DENOM_1 = picture(wb.Denom_1, "n7.2");
  wb.Denom_2 = r.PrfDenomina_2 > 0 ? r.PrfDenomina_2 : r.PrfDenomina_1;
  // The policy value of Denom_2$ itself (not the repaired one); fixed below.
  wb.Denom_4 = r.PrfDenomina_4 > 0 ? r.PrfDenomina_4 : r.PrfDenomina_2;

  trace(r, " CalculaDenominadores antes de EMP:F_ANTIGUEDAD ", D6(r.EMP.F_ANTIGUEDAD),
        " LOC:F_INI ", D6(r.LOC.F_INI), " Prf:TipCld ", r.Prf_TipCld, " DENOM_1$ ", wb.Denom_1,
        " Denom_2$ ", wb.Denom_2, " PrfDen1Prop ", r.PrfDen1Prop, " Denom_4$ ", wb.Denom_4);

  const int32_t yearDays = julianCalendar(r) ? 365 : 360;
  r.LOC.DIASDEN1 = yearDays;
  r.LOC.DIASDEN2 = yearDays;
  r.DIASDEN4 = yearDays;

  trace(r, " EMP:F_ANTIGUEDAD ", D6(r.EMP.F_ANTIGUEDAD), " LOC:F_INI ", D6(r.LOC.F_INI), " F_I$ ",
        D6(wb.F_I), " LOC:DIASDEN1 ", r.LOC.DIASDEN1, " LOC:DIASDEN2 ", r.LOC.DIASDEN2,
        " LOC:DIASDEN3 ", r.LOC.DIASDEN3, " Ret:VerEMR ", r.Ret_VerEMR);

  if (r.EMP.F_ANTIGUEDAD > r.LOC.F_INI) {
    if (sameText(r.Ret_VerEMR, "S")) VerEMR(r);
    r.LOC.MOVDEN = 1;
    wb.F_I = r.EMP.F_ANTIGUEDAD;

    wb.DENOMG = wb.Denom_1;
    wb.F_F = r.LOC.F_FIN;
    PROPDENO(r);
    r.LOC.DIASDEN1 = wholeDays(wb.DIAS);
    wb.Denom_1 = wb.DENOMG;
    r.RPT.DENOM_1 = picture(wb.Denom_1, "n7.2");

    wb.DENOMG = wb.Denom_2;
    wb.F_F = r.LOC.F_FIN;
    PROPDENO(r);
    r.LOC.DIASDEN2 = wholeDays(wb.DIAS);
    wb.Denom_2 = wb.DENOMG;

    wb.DENOMG = wb.Denom_4;
    wb.F_F = r.LOC.F_FIN;
    PROPDENO(r);
    wb.Denom_4 = wb.DENOMG;
    r.DIASDEN4 = wholeDays(wb.DIAS);
  }

  trace(r, " Prf:TipCld ", r.Prf_TipCld, " DIASDEN1 ", r.LOC.DIASDEN1, " DIASDEN2 ", r.LOC.DIASDEN2,
        " F_I$ ", D6(wb.F_I));

  if (wb.Denom_2 <= 0) wb.Denom_2 = wb.Denom_1;
  if (wb.Denom_4 <= 0) wb.Denom_4 = wb.Denom_1;

  RevisaAusencias(r);

  trace(r, " Fin calculaDenominadores DENOM_1$ ", wb.Denom_1, " DENOM_2$ ", wb.Denom_2,
        " DENOM_3$ ", wb.Denom_3, " Denom_4$ ", wb.Denom_4, " RetDen1Prop ", r.PrfDen1Prop,
        " DIAS$ ", wb.DIAS, " RetSemDenB ", r.PrfDenomina_1);

  r.RPT.DENOM_1 = picture(wb.Denom_1, "n7.2");

  const bool wholeHalves = sameTextUpper(r.RetSinDivDen, "S");
  wb.splitSuspended = 0;
  if (r.PrfFechaCorte > 0) {
    // Months up to the cut-off date.
    wb.DIAS = commercialDays(truncDay(wb.F_I), r.PrfFechaCorte);
    wb.Meses = wb.DIAS / 30;
    wb.Denombase11 = wb.Meses;
    wb.Denom11 = wb.Meses * wb.Denom_1 / 12;
    if (wb.Denom11 <= 0) wb.Denom11 = 0;
    wb.Denom12 = wb.Denom_1 - wb.Denom11;
    trace(r, " Meses$ ", wb.Meses, " DIAS$ ", wb.DIAS, " PrfFechaCorte ", D6(r.PrfFechaCorte),
          " f_I$ ", D6(wb.F_I), " Denom_1$ ", wb.Denom_1, " Denom11$ ", wb.Denom11, " Denom12$ ",
          wb.Denom12);
    if (wholeHalves) {
      wb.Denom11 = wb.Denom_1;
      wb.Denom12 = wb.Denom_1;
      trace(r, " RetSinDivDen ", r.RetSinDivDen, " Denom11$ ", wb.Denom11, " Denom12$ ",
            wb.Denom12);
    }

    // Months after the cut-off date, scaled by the first denominator.
    wb.DIAS = commercialDays(dayAfter(r.PrfFechaCorte), r.LOC.F_FIN);
    wb.Meses = wb.DIAS / 30;
    wb.Denombase21 = wb.Meses;
    wb.Denom21 = wb.Meses * wb.Denom_1 / 12;
    if (wb.Denom21 <= 0) wb.Denom21 = 0;
    wb.Denom22 = wb.Denom_2 - wb.Denom21;
    trace(r, " Meses$ ", wb.Meses, " DIAS$ ", wb.DIAS, " PrfFechaCorte ", D6(r.PrfFechaCorte),
          " f_I$ ", D6(wb.F_I), " Denom_1$ ", wb.Denom_1, " Denom21$ ", wb.Denom21, " Denom_2$ ",
          wb.Denom_2, " Denom22$ ", wb.Denom22);
    // Two halves that would lose the voluntary savings split nothing: the
    // whole window is one side, as without a cut-off date. A cut-off on or
    // after the window's last day leaves the second half empty, so its
    // savings are 0; a Denom22$ of 0 or less (the months after the cut-off
    // take all of Denom_2$: a cut-off before the window, or early in it with
    // more base months than contribution months) leaves only the savings up
    // to the cut-off. With whole denominators both halves are taken and
    // nothing is lost.
    if (!wholeHalves && (r.PrfFechaCorte >= r.LOC.F_FIN || wb.Denom22 <= 0)) {
      wb.splitSuspended = 1;
      if (r.PrfFechaCorte >= r.LOC.F_FIN)
        trace(r, " PrfFechaCorte fuera del periodo, sin division ", D6(r.PrfFechaCorte), " f_I$ ",
              D6(wb.F_I), " LOC:F_FIN ", D6(r.LOC.F_FIN));
      else
        trace(r, " Denom22$ sin meses, sin division ", wb.Denom22, " Denom21$ ", wb.Denom21,
              " Denom_2$ ", wb.Denom_2, " PrfFechaCorte ", D6(r.PrfFechaCorte));
    }
    if (wholeHalves) {
      wb.Denom21 = wb.Denom_2;
      wb.Denom22 = wb.Denom_2;
      trace(r, " RetSinDivDen ", r.RetSinDivDen, " Denom21$ ", wb.Denom21, " Denom22$ ",
            wb.Denom22);
    }
    trace(r, " RetSinDivDen ", r.RetSinDivDen, " Denom11$ ", wb.Denom11, " Denom12$ ", wb.Denom12);
  }

  trace(r, " DENOM_1$ ", wb.Denom_1, " DENOM_2$ ", wb.Denom_2, " Denom11$ ", wb.Denom11,
        " Denom12$ ", wb.Denom12, " Denom21$ ", wb.Denom21, " Denom22$ ", wb.Denom22,
        " RetSinDivDen ", r.RetSinDivDen, " Denombase11$ ", wb.Denombase11, " Denombase21$ ",
        wb.Denombase21);
}

}  // namespace srfs4
