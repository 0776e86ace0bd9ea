// The proportional rule and the denominators, on a Run without a database
// (trace off, absence adjustment off).
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "core/daynum.h"
#include "core/run.h"
#include "periods/periods.h"

namespace srfs4 {
namespace {

// Arguments go year, month, day. Day numbers are plain integers, so neighbouring dates differ by
// 1.
int32_t d(int y, int m, int dd) { return dayNumber(y, m, dd); }

// A year-long period 1 January to 31 December 2026, nothing traced.
void yearPeriod(Run& r) {
  // With the trace off the steps need no log, which this Run does not have.
  r.traceFlag = 0;
  r.LOC.F_INI = d(2026, 1, 1);
  r.LOC.F_FIN = d(2026, 12, 31);
  // The working window starts equal to the period. calculaDenominadores may move wb.F_I to the
  // hire date, while LOC.F_INI keeps the first day of the period; a test that reuses the Run has
  // to set F_I back from it.
  r.wb.F_I = r.LOC.F_INI;
  r.wb.F_F = r.LOC.F_FIN;
  // Hired before the period, so the full policy months apply unless a test sets a later date.
  r.EMP.F_ANTIGUEDAD = d(2020, 3, 1);
  // A blank calendar counts 30-day months and a blank rule is the plain proportional one; the
  // cases below replace them to reach the other branches.
  r.Prf_TipCld = " ";
  r.PrfDen1Prop = "    ";
  r.RetSemPm1Ps3 = " ";
  r.Ret_VerEMR = "N   ";
}

// The calendar decides the day count and the divisor, the rule decides how days become months.
// From 1 July, 30-day months give 180 days, and "P" with 13 months gives 180 * 13 / 360 = 6.5.
// Calendar J counts 184 actual days over 365, but J with a capital "P" divides by 30 instead.
// Upper and lower case "p" therefore agree on the blank calendar and part ways under J.
TEST(PROPDENO, CountsDaysAndScalesMonthsByRuleAndCalendar) {
  const struct {
    const char* id;
    std::string calendar, rule;
    // Goes in through DENOMG, the same field that returns the result. With 12 months, days * 12 /
    // 360 equals days / 30, so the 13-month cases are the ones that tell the formulas apart: "PM"
    // scales at 345 days but gives 330 / 30 = 11 at 330, and "PC" scales at 360 days but gives 359
    // / 30 one day short of it.
    double months;
    // Both ends belong to the window. An end on the 31st counts as day 30, a start on the 31st
    // stays 31: 31 January to 31 December is 11 * 30 + 30 - 31 + 1 = 330 days. February ends at
    // its real last day, 28.
    int32_t from, to;
    // Added to the day count before the scaling: 180 + 45 = 225 days, 225 / 30 = 7.5 months.
    double earlierDays;
    double days, denominator;
  } cases[] = {
      {"blank, half year", " ", "    ", 12, d(2026, 7, 1), d(2026, 12, 31), 0, 180, 6},
      {"unknown rule = months", "C", "X   ", 12, d(2026, 7, 1), d(2026, 12, 31), 0, 180, 6},
      {"P 12", " ", "P   ", 12, d(2026, 7, 1), d(2026, 12, 31), 0, 180, 6},
      {"P 13", " ", "P   ", 13, d(2026, 7, 1), d(2026, 12, 31), 0, 180, 6.5},
      {"p lower case", " ", "p   ", 13, d(2026, 7, 1), d(2026, 12, 31), 0, 180, 6.5},
      {"PM 13 at 345", " ", "PM  ", 13, d(2026, 1, 16), d(2026, 12, 31), 0, 345, 345.0 * 13 / 360},
      {"PM 13 at 330", " ", "PM  ", 13, d(2026, 2, 1), d(2026, 12, 31), 0, 330, 11},
      {"PM 12 at 345", " ", "PM  ", 12, d(2026, 1, 16), d(2026, 12, 31), 0, 345, 11.5},
      {"pm lower case", " ", "pm  ", 13, d(2026, 1, 16), d(2026, 12, 31), 0, 345, 345.0 * 13 / 360},
      {"PC 13 at 360", " ", "PC  ", 13, d(2026, 1, 1), d(2026, 12, 31), 0, 360, 13},
      {"PC 13 at 359", " ", "PC  ", 13, d(2026, 1, 2), d(2026, 12, 31), 0, 359, 359.0 / 30},
      {"J blank", "J", "    ", 12, d(2026, 7, 1), d(2026, 12, 31), 0, 184, 184.0 * 12 / 365},
      {"j lower case", "j", "    ", 12, d(2026, 7, 1), d(2026, 12, 31), 0, 184, 184.0 * 12 / 365},
      {"J with P", "J", "P   ", 12, d(2026, 7, 1), d(2026, 12, 31), 0, 184, 184.0 / 30},
      {"J with lower p scales", "J", "p   ", 12, d(2026, 7, 1), d(2026, 12, 31), 0, 184,
       184.0 * 12 / 365},
      {"J with PM scales", "J", "PM  ", 13, d(2026, 7, 1), d(2026, 12, 31), 0, 184,
       184.0 * 13 / 365},
      {"hired on the 31st", " ", "    ", 12, d(2026, 1, 31), d(2026, 12, 31), 0, 330, 11},
      {"end on the 31st is day 30", " ", "    ", 12, d(2026, 12, 1), d(2026, 12, 31), 0, 30, 1},
      {"February not stretched", " ", "    ", 12, d(2026, 2, 1), d(2026, 2, 28), 0, 28, 28.0 / 30},
      {"earlier periods added", " ", "    ", 12, d(2026, 7, 1), d(2026, 12, 31), 45, 225, 7.5},
      {"earlier periods added, J", "J", "    ", 12, d(2026, 7, 1), d(2026, 12, 31), 45, 229,
       229.0 * 12 / 365},
  };
  for (const auto& c : cases) {
    // A new Run for each case, because PROPDENO overwrites DENOMG, one of its own inputs.
    srfs4::Run r;
    yearPeriod(r);
    r.Prf_TipCld = c.calendar;
    r.PrfDen1Prop = c.rule;
    r.wb.DENOMG = c.months;
    r.wb.F_I = c.from;
    r.wb.F_F = c.to;
    r.wb.DiaMulR = c.earlierDays;
    PROPDENO(r);
    EXPECT_DOUBLE_EQ(r.wb.DIAS, c.days) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.DENOMG, c.denominator) << c.id;
    // PROPDENO reads the start of the window but must leave it alone: the cut-off split works from
    // the same F_I.
    EXPECT_DOUBLE_EQ(r.wb.F_I, c.from) << c.id;
  }
}

// A policy month count of 0 is filled from another denominator: 12/0/0 gives 12 three times, and
// in 12/13/0 the fourth takes the 13 of the second. Hired inside the period, each count is scaled
// by its own months: 12/13/6 under "P" with 180 days gives 6, 6.5 and 3.
TEST(CalculaDenominadores, SetsPolicyMonthsOrProportionalMonths) {
  const struct {
    const char* id;
    int32_t m1, m2, m4;
    // The first day of the period still counts as hired before it: full months and MOVDEN 0.
    // Proportional months begin with a later hire date.
    int32_t hired;
    std::string calendar, rule;
    double denom1, denom2, denom4;
    // The day counts depend on window and calendar, not on the months: a full year is 360 days, or
    // 365 under J, whether the denominator is 12, 13 or 6.
    int32_t days1, days2, days4;
    int movden;
    // Denom_1$ as report text, seven characters wide with two decimals: 184 * 12 / 365 = 6.049
    // prints as "   6.05".
    const char* report;
  } cases[] = {
      {"12/0/0 before", 12, 0, 0, d(2020, 3, 1), " ", "    ", 12, 12, 12, 360, 360, 360, 0,
       "  12.00"},
      {"12/0/0 before, J", 12, 0, 0, d(2020, 3, 1), "J", "    ", 12, 12, 12, 365, 365, 365, 0,
       "  12.00"},
      {"12/13/0", 12, 13, 0, d(2020, 3, 1), " ", "    ", 12, 13, 13, 360, 360, 360, 0, "  12.00"},
      {"12/0/6", 12, 0, 6, d(2020, 3, 1), " ", "    ", 12, 12, 6, 360, 360, 360, 0, "  12.00"},
      {"hired on the first day", 12, 0, 0, d(2026, 1, 1), " ", "    ", 12, 12, 12, 360, 360, 360, 0,
       "  12.00"},
      {"hired 1 July, blank rule", 12, 0, 0, d(2026, 7, 1), " ", "    ", 6, 6, 6, 180, 180, 180, 1,
       "   6.00"},
      {"hired 1 July, P 13", 13, 0, 0, d(2026, 7, 1), " ", "P   ", 6.5, 6.5, 6.5, 180, 180, 180, 1,
       "   6.50"},
      // Denom_4$ starts from the policy's own 0 of PrfDenomina_2: scaled to 0
      // by "P", then repaired to Denom_1$.
      {"hired 1 July, P, 4th from 0", 12, 0, 0, d(2026, 7, 1), " ", "P   ", 6, 6, 6, 180, 180, 180,
       1, "   6.00"},
      {"hired 1 July, P 12/13/6", 12, 13, 6, d(2026, 7, 1), " ", "P   ", 6, 6.5, 3, 180, 180, 180,
       1, "   6.00"},
      {"hired 1 July, J", 12, 0, 0, d(2026, 7, 1), "J", "    ", 184.0 * 12 / 365, 184.0 * 12 / 365,
       184.0 * 12 / 365, 184, 184, 184, 1, "   6.05"},
      {"hired 1 July, J with P", 12, 0, 0, d(2026, 7, 1), "J", "P   ", 184.0 / 30, 184.0 / 30,
       184.0 / 30, 184, 184, 184, 1, "   6.13"},
      {"hired on the 31st", 12, 0, 0, d(2026, 1, 31), " ", "    ", 11, 11, 11, 330, 330, 330, 1,
       "  11.00"},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    yearPeriod(r);
    r.PrfDenomina_1 = c.m1;
    r.PrfDenomina_2 = c.m2;
    r.PrfDenomina_4 = c.m4;
    r.EMP.F_ANTIGUEDAD = c.hired;
    r.Prf_TipCld = c.calendar;
    r.PrfDen1Prop = c.rule;
    calculaDenominadores(r);
    EXPECT_DOUBLE_EQ(r.wb.Denom_1, c.denom1) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denom_2, c.denom2) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denom_4, c.denom4) << c.id;
    EXPECT_EQ(r.LOC.DIASDEN1, c.days1) << c.id;
    EXPECT_EQ(r.LOC.DIASDEN2, c.days2) << c.id;
    EXPECT_EQ(r.DIASDEN4, c.days4) << c.id;
    EXPECT_EQ(r.LOC.MOVDEN, c.movden) << c.id;
    EXPECT_EQ(r.RPT.DENOM_1, c.report) << c.id;
    // The window starts at the hire date only for an employee hired inside the period.
    EXPECT_DOUBLE_EQ(r.wb.F_I, c.movden == 1 ? c.hired : r.LOC.F_INI) << c.id;
  }
}

// The proportional count is 180 + 45 = 225 days, which gives 7.5 months in all three denominators.
TEST(CalculaDenominadores, AddsEarlierPeriodsToEveryProportionalCount) {
  srfs4::Run r;
  yearPeriod(r);
  r.PrfDenomina_1 = 12;
  r.EMP.F_ANTIGUEDAD = d(2026, 7, 1);
  r.wb.DiaMulR = 45;  // left by the employee pass; VerEMR is off here
  // Cuts the window from 1 July into 90 days up to 30 September and 91 days from 1 October, the
  // last 31st counted as 31.
  r.PrfFechaCorte = d(2026, 9, 30);
  calculaDenominadores(r);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 7.5);
  EXPECT_DOUBLE_EQ(r.wb.Denom_2, 7.5);
  EXPECT_DOUBLE_EQ(r.wb.Denom_4, 7.5);
  EXPECT_EQ(r.LOC.DIASDEN1, 225);
  // The split counts are plain calendar counts, without the earlier periods.
  EXPECT_DOUBLE_EQ(r.wb.Denombase11, 90.0 / 30);
  // A total that included the 45 earlier days would give 136 / 30 here.
  EXPECT_DOUBLE_EQ(r.wb.Denombase21, 91.0 / 30);
  // DIAS$ is a shared work field: the second side of the split has overwritten the 225, which
  // survives in LOC:DIASDEN1.
  EXPECT_DOUBLE_EQ(r.wb.DIAS, 91);
}

// The negative second count is treated like 0 and replaced by the first denominator, which is
// itself 0 here, so no negative value comes out.
TEST(CalculaDenominadores, NonPositivePolicyMonths) {
  srfs4::Run r;
  yearPeriod(r);
  r.PrfDenomina_1 = 0;
  r.PrfDenomina_2 = -3;
  r.PrfDenomina_4 = 0;
  calculaDenominadores(r);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 0);  // passed on as it is
  EXPECT_DOUBLE_EQ(r.wb.Denom_2, 0);
  EXPECT_DOUBLE_EQ(r.wb.Denom_4, 0);
  EXPECT_EQ(r.RPT.DENOM_1, "   0.00");
}

// The first pair is built from the first side and the second pair from the second side; the other
// half is what remains of the full denominator. For 30 June and 12 months, Denom11 = 180 / 30 = 6
// and Denom12 = 12 - 6, while Denom21 = 181 / 30 and Denom22 = 12 - 181 / 30. The pairs differ
// because 31 December counts as day 31.
TEST(CalculaDenominadores, SplitsAroundTheCutOffDate) {
  const struct {
    const char* id;
    int32_t m2;
    // The cut-off day belongs to the first side, so a cut-off on 1 January leaves one day there
    // and 360 days, 12 months, on the second.
    int32_t cutOff;
    // "S" in either case puts the undivided denominator in both halves, 12 and 12 or 13 and 13;
    // the base values still hold the real split.
    std::string whole;
    double d11, d12, d21, d22, base11, base21;
  } cases[] = {
      {"30 June", 0, d(2026, 6, 30), " ", 6, 6, 181.0 / 30, 12 - 181.0 / 30, 6, 181.0 / 30},
      {"30 June, 13 months", 13, d(2026, 6, 30), " ", 6, 6, 181.0 / 30, 13 - 181.0 / 30, 6,
       181.0 / 30},
      // The first day of the window: a first side of one day.
      {"first day", 0, d(2026, 1, 1), " ", 1.0 / 30, 12 - 1.0 / 30, 12, 0, 1.0 / 30, 12},
      {"whole halves, lower case", 13, d(2026, 6, 30), "s", 12, 12, 13, 13, 6, 181.0 / 30},
      {"whole halves", 0, d(2026, 6, 30), "S", 12, 12, 12, 12, 6, 181.0 / 30},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    yearPeriod(r);
    r.PrfDenomina_1 = 12;
    r.PrfDenomina_2 = c.m2;
    r.PrfFechaCorte = c.cutOff;
    r.RetSinDivDen = c.whole;
    calculaDenominadores(r);
    EXPECT_DOUBLE_EQ(r.wb.Denom11, c.d11) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denom12, c.d12) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denom21, c.d21) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denom22, c.d22) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denombase11, c.base11) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denombase21, c.base21) << c.id;
    // Meses is reused for both sides, so it ends with the months of the second one.
    EXPECT_DOUBLE_EQ(r.wb.Meses, c.base21) << c.id;
  }
}

// The split is suspended only where it would lose the voluntary savings: a
// cut-off on or after the window's last day (its second half is empty), or a
// Denom22$ of 0 or less (no months of contributions after the cut-off). A
// cut-off before an employee's hire date is split: Denom11$ 0, Denom12$ the
// whole Denom_1$. Whole halves ("RetSinDivDen" S) are always split. The split
// values are worked out in every case, for the trace.
TEST(CalculaDenominadores, SplitIsSuspendedOnlyWhereItWouldLoseTheSavings) {
  const struct {
    const char* id;
    int32_t hired;
    int m1, m2;
    int32_t cutOff;
    const char* whole;
    bool split;
    double d11, d12, d21, d22;
  } cases[] = {
      {"inside the window", d(2020, 1, 1), 12, 0, d(2026, 6, 30), " ", true, 6, 6, 181.0 / 30,
       12 - 181.0 / 30},
      // Hired 1 July: Denom_1$ 6; 1 July to 31 December is 181 days.
      {"before an employee hired inside the period", d(2026, 7, 1), 12, 0, d(2026, 6, 30), " ",
       true, 0, 6, 181.0 / 30 * 6 / 12, 6 - 181.0 / 30 * 6 / 12},
      // Six months or more before the window of a six-month employee:
      // Denom21$ 541 / 30 x 6 / 12 is above the 6 months of Denom_2$.
      {"hired a year after the cut-off", d(2026, 7, 1), 12, 0, d(2025, 6, 30), " ", false, 0, 6,
       (360 + 181.0) / 30 * 6 / 12, 6 - (360 + 181.0) / 30 * 6 / 12},
      // 16 December 2025 to 31 December 2026: 376 days, Denom21$ above 12.
      {"before the period", d(2020, 1, 1), 12, 0, d(2025, 12, 15), " ", false, 0, 12, 376.0 / 30,
       12 - 376.0 / 30},
      {"on the first day", d(2020, 1, 1), 12, 0, d(2026, 1, 1), " ", false, 1.0 / 30, 12 - 1.0 / 30,
       12, 0},
      // 13 base months, 12 of contributions: 16 January to 31 December is
      // 346 days, Denom21$ 346 / 30 x 13 / 12 = 12.49.
      {"thirteen base months, cut-off on 15 January", d(2020, 1, 1), 13, 12, d(2026, 1, 15), " ",
       false, 15.0 / 30 * 13 / 12, 13 - 15.0 / 30 * 13 / 12, 346.0 / 30 * 13 / 12,
       12 - 346.0 / 30 * 13 / 12},
      {"thirteen base months, cut-off on 15 February", d(2020, 1, 1), 13, 12, d(2026, 2, 15), " ",
       true, 45.0 / 30 * 13 / 12, 13 - 45.0 / 30 * 13 / 12, 316.0 / 30 * 13 / 12,
       12 - 316.0 / 30 * 13 / 12},
      // 1 January 2027 to 31 December 2026 counts 1 day (the 31st counts as
      // 31): a second half of 1 / 30 month, still suspended.
      {"on the last day", d(2020, 1, 1), 12, 0, d(2026, 12, 31), " ", false, 361.0 / 30,
       12 - 361.0 / 30, 1.0 / 30, 12 - 1.0 / 30},
      {"after the period", d(2020, 1, 1), 12, 0, d(2027, 1, 15), " ", false, 375.0 / 30,
       12 - 375.0 / 30, 0, 12},
      {"on the last day, whole halves", d(2020, 1, 1), 12, 0, d(2026, 12, 31), "s", true, 12, 12,
       12, 12},
      {"before the period, whole halves", d(2020, 1, 1), 12, 0, d(2025, 12, 15), "S", true, 12, 12,
       12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    srfs4::Run r;
    yearPeriod(r);
    r.PrfDenomina_1 = c.m1;
    r.PrfDenomina_2 = c.m2;
    r.EMP.F_ANTIGUEDAD = c.hired;
    r.PrfFechaCorte = c.cutOff;
    r.RetSinDivDen = c.whole;
    r.wb.splitSuspended = c.split ? 1 : 0;  // another employee's
    calculaDenominadores(r);
    EXPECT_EQ(splitAtCutOff(r), c.split);
    EXPECT_NEAR(r.wb.Denom11, c.d11, 1e-12);
    EXPECT_NEAR(r.wb.Denom12, c.d12, 1e-12);
    EXPECT_NEAR(r.wb.Denom21, c.d21, 1e-12);
    EXPECT_NEAR(r.wb.Denom22, c.d22, 1e-12);
  }
}

// The largest day number as a cut-off: the day after it stays that day, the
// counts stay whole numbers, and the split is suspended.
TEST(CalculaDenominadores, LargestDayNumberAsCutOffSplitsNothing) {
  srfs4::Run r;
  yearPeriod(r);
  r.PrfDenomina_1 = 12;
  r.PrfFechaCorte = std::numeric_limits<int32_t>::max();
  calculaDenominadores(r);
  EXPECT_FALSE(splitAtCutOff(r));
  EXPECT_DOUBLE_EQ(r.wb.Denom21, 0);
  EXPECT_DOUBLE_EQ(r.wb.Denom22, 12);

  // The next employee, with a cut-off of 30 June, is split.
  r.PrfFechaCorte = d(2026, 6, 30);
  r.wb.F_I = r.LOC.F_INI;
  calculaDenominadores(r);
  EXPECT_TRUE(splitAtCutOff(r));
  EXPECT_DOUBLE_EQ(r.wb.Denom11, 6);
}

TEST(CalculaDenominadores, WithoutCutOffTheSplitCarriesOver) {
  srfs4::Run r;
  yearPeriod(r);
  r.PrfDenomina_1 = 12;
  r.PrfFechaCorte = d(2026, 6, 30);
  calculaDenominadores(r);  // first employee: split made
  // An ASSERT, because the checks below mean nothing unless the first employee really left a split
  // behind.
  ASSERT_DOUBLE_EQ(r.wb.Denom21, 181.0 / 30);

  // Next employee under a policy without cut-off, hired 1 July: the split
  // values are those of the first employee.
  r.PrfFechaCorte = 0;
  r.EMP.F_ANTIGUEDAD = d(2026, 7, 1);
  r.wb.F_I = r.LOC.F_INI;
  // Cleared by hand, as the Run is reused and still holds the first employee's values.
  r.LOC.MOVDEN = 0;
  calculaDenominadores(r);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 6);
  // 6 is also this employee's Denom_1$, so this check alone proves little; the uneven Denom21 and
  // Denom22 below show that the values are the earlier ones.
  EXPECT_DOUBLE_EQ(r.wb.Denom11, 6);
  EXPECT_DOUBLE_EQ(r.wb.Denom12, 6);
  EXPECT_DOUBLE_EQ(r.wb.Denom21, 181.0 / 30);
  EXPECT_DOUBLE_EQ(r.wb.Denom22, 12 - 181.0 / 30);
  EXPECT_DOUBLE_EQ(r.wb.Meses, 181.0 / 30);
  EXPECT_DOUBLE_EQ(r.wb.DIAS, 180);  // the proportional count of this employee
}

// DiaAus is cleared even when the adjustment is off, so one employee's absence days do not reach
// the next; wDiaAus, the denominators and RetTipAu stay as they were.
TEST(RevisaAusenciasRun, SwitchedOffChangesNothingButTheCounter) {
  // "S" is among the values that leave the adjustment off, although it is the value the tests give
  // Ret:VerEMR.
  for (const char* flag : {" ", "", "N", "S"}) {
    srfs4::Run r;
    yearPeriod(r);
    r.RetSemPm1Ps3 = flag;
    // Different non-zero values in the two counters, so that clearing the wrong one, or both,
    // would show.
    r.wb.DiaAus = 7;
    r.wb.wDiaAus = 3;
    r.wb.Denom_1 = 12;
    r.wb.Denom_2 = 13;
    r.wb.Denom_4 = 6;
    r.LOC.DIASDEN1 = 0;
    r.RetTipAu = "    ";
    RevisaAusencias(r);
    EXPECT_EQ(r.wb.DiaAus, 0) << flag;
    EXPECT_DOUBLE_EQ(r.wb.wDiaAus, 3) << flag;
    EXPECT_DOUBLE_EQ(r.wb.Denom_1, 12) << flag;
    EXPECT_DOUBLE_EQ(r.wb.Denom_2, 13) << flag;
    EXPECT_DOUBLE_EQ(r.wb.Denom_4, 6) << flag;
    EXPECT_EQ(r.LOC.DIASDEN1, 0) << flag;
    EXPECT_EQ(r.RetTipAu, "    ") << flag;
  }
}

}  // namespace
}  // namespace srfs4
