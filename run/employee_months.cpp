// The months of an employee's window (see employee_months.h).
#include "run/employee_months.h"

#include <algorithm>
#include <cmath>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "i18n/lang.h"

namespace srfs4 {

namespace {

// The last day of the month of `day`.
int32_t monthEnd(int32_t day) {
  // December has to roll into January of the next year: for 2026-12-10 this takes 2027-01-01 less
  // one day, 2026-12-31. Going through the first of the next month also gets leap Februaries
  // right.
  const int y = yearOf(day), m = monthOf(day);
  return dayNumber(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - 1;
}

// Days of service from `a` to `b` in one month, counted as the 360-day
// calendar counts them: the 31st and the month's last day count as the 30th.
double serviceDaysOf(int32_t a, int32_t b) {
  // Both days must lie in the same month, since only their day numbers are compared below. A
  // reversed pair, as for a month outside the window, counts 0.
  if (a > b) return 0;
  auto day = [](int32_t d, bool end) {
    int n = std::min(dayOf(d), 30);
    // Only the end day is raised to 30, so 1 to 28 February counts 30 - 1 + 1 = 30, while a start
    // on the 28th stays 28. A start on the 31st becomes 30, and 31 to 31 January counts 1.
    if (end && d == monthEnd(d)) n = 30;
    return n;
  };
  return std::max(0, day(b, true) - day(a, false) + 1);
}

// A parameter that is not stored gives an empty group, which `column` then leaves out of the
// table.
std::string groupOf(Run& r, std::string_view name) {
  return clip(storedParameter(r, r.CPT.Concepto, name).value_or(""));
}

}  // namespace

bool EmployeeMonths::has(MonthFigure f) const {
  return std::any_of(columns.begin(), columns.end(),
                     [f](const MonthColumn& c) { return c.figure == f; });
}

// Works in three passes: collect the columns that have a group and valid days, widen the span to
// hold them all, then walk it month by month, summing each column over the days it shares with the
// month. It reads the employee's state from `r`, so it has to run before another employee is
// loaded.
EmployeeMonths employeeMonths(Run& r, bool calculated) {
  EmployeeMonths out;
  const int32_t windowFirst = truncDay(r.wb.F_I), windowLast = r.LOC.F_FIN;
  // Without a valid window the result has no columns and no months, and its totals are 0.
  if (windowFirst <= 0 || windowLast < windowFirst) return out;
  // Adds a column only when its group is not blank and its days are in order, so later loops need
  // no such checks. The calls below follow the order of MonthFigure, which keeps `columns` in that
  // order.
  auto column = [&](MonthFigure f, const std::string& group, int32_t first, int32_t last) {
    if (clip(group).empty() || first <= 0 || last < first) return;
    out.columns.push_back({f, clip(group), first, last});
  };
  column(MonthFigure::Salary, r.RetSemBas, windowFirst, windowLast);
  column(MonthFigure::Second, r.RetAgrupa_2, windowFirst, windowLast);
  column(MonthFigure::Earned, r.RetSemDev, windowFirst, windowLast);
  column(MonthFigure::Interest, r.RetAgrupa_Int, windowFirst, windowLast);
  column(MonthFigure::Bonus, r.RetAgTik, windowFirst, windowLast);
  if (calculated) {
    // Their windows are set by the steps themselves, from the parameters.
    column(MonthFigure::Mandatory, r.RetDed_STP, r.Prf_FechainiST, r.Prf_FechafinST);
    // Unlike the mandatory pension and health columns, this one and the exempt one are summed over
    // the employee's window.
    column(MonthFigure::Voluntary, r.RetSemPen, windowFirst, windowLast);
    column(MonthFigure::Health, r.PrfAgrup_Cpt_Sl, r.Prf_Fechaini, r.Prf_Fechafin);
    column(MonthFigure::Exempt, groupOf(r, "RetAgrupaExenta"), windowFirst, windowLast);
  }

  // The table spans the window and every column's own days.
  int32_t first = windowFirst, last = windowLast;
  // With a window of January to June and a health column starting the November before, the table
  // starts in November; the window's own columns then stay 0 for those first two months.
  for (const MonthColumn& c : out.columns) {
    first = std::min(first, c.first);
    last = std::max(last, c.last);
  }
  // A span of more than a few years is a misconfigured window: the table
  // stays bounded.
  constexpr int kMaxMonths = 60;
  const bool absences = !blank(r.RteAgrup_Cpt_Au);
  const std::string absenceType = blank(r.RetTipAu) ? std::string("M") : clip(r.RetTipAu);
  // The first month may start mid-month: from 15 January the rows begin on 15 January, 1 February,
  // 1 March. When the limit of 60 rows cuts the table, the totals cover just the rows kept.
  for (int32_t m = first; m <= last && out.months.size() < kMaxMonths; m = dayAfter(monthEnd(m))) {
    EmployeeMonth month;
    month.first = m;
    month.last = std::min(monthEnd(m), last);
    for (const MonthColumn& c : out.columns) {
      // Clips the column's days to this month. With no day in common the amount keeps its initial
      // 0 and no accumulation is asked for.
      const int32_t a = std::max(month.first, c.first), b = std::min(month.last, c.last);
      if (a > b) continue;
      const double v = groupAccumulation(r, c.group, a, b);
      // The enum value is the array index, so a new MonthFigure needs kMonthFigures raised with
      // it.
      month.amounts[static_cast<std::size_t>(c.figure)] = v;
      out.totals[static_cast<std::size_t>(c.figure)] += v;
    }
    // Service and absences are counted inside the employee's window alone, even where a column
    // made the table longer; a month outside it gets a > b and so 0 for both.
    const int32_t a = std::max(month.first, windowFirst), b = std::min(month.last, windowLast);
    month.serviceDays = serviceDaysOf(a, b);
    if (absences && a <= b) {
      const double d = O_REVAPE(r, r.RteAgrup_Cpt_Au, a, b, absenceType, 0);
      // One NaN or infinity would spoil the absence total of the whole table, so such a result
      // counts as 0.
      month.absenceDays = std::isfinite(d) ? d : 0;
    }
    out.serviceDays += month.serviceDays;
    out.absenceDays += month.absenceDays;
    out.months.push_back(month);
  }
  return out;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// figure without a title. The final return covers a value outside the enum.
const char* monthFigureTitle(MonthFigure f) {
  switch (f) {
    case MonthFigure::Salary:
      return N_("Salary and other labour income");
    case MonthFigure::Second:
      return N_("Other income spread over the months");
    case MonthFigure::Earned:
      return N_("Earned income");
    case MonthFigure::Interest:
      return N_("Interest income");
    case MonthFigure::Bonus:
      return N_("Bonus");
    case MonthFigure::Mandatory:
      return N_("Mandatory pension");
    case MonthFigure::Voluntary:
      return N_("Voluntary pension and AFC");
    case MonthFigure::Health:
      return N_("Mandatory health");
    case MonthFigure::Exempt:
      return N_("Exempt income");
  }
  return "";
}

const char* monthFigureShortTitle(MonthFigure f) {
  switch (f) {
    case MonthFigure::Salary:
      return N_("Salary");
    case MonthFigure::Second:
      return N_("Other");
    case MonthFigure::Earned:
      return N_("Earned");
    case MonthFigure::Interest:
      return N_("Interest");
    case MonthFigure::Bonus:
      return N_("Bonus");
    case MonthFigure::Mandatory:
      return N_("Pension");
    case MonthFigure::Voluntary:
      return N_("Voluntary");
    case MonthFigure::Health:
      return N_("Health");
    case MonthFigure::Exempt:
      return N_("Exempt");
  }
  return "";
}

}  // namespace srfs4
