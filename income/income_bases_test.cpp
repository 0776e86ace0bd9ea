// Income of the period by concept group, against a real host database.
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "income/income.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::day;
using testing::StepBench;

// Salary group SALA (concept 001) paid 1,000,000 on the 15th of every month
// from January to June 2026, unless the case changes it.
void monthlySalary(StepBench& b, double amount = 1000000) {
  // The month is pasted after a single "0", so the loop must stay below month 10. Six payments of
  // 1,000,000 give the 6,000,000 that the cases below expect.
  for (int m = 1; m <= 6; ++m) b.pay("SALA", "001", "2026-0" + std::to_string(m) + "-15", amount);
}

// Leaves the salary group as the one group that is read: a blank group makes CalculaBase2,
// CalculaBaseDev and BASEINT return with 0, and a blank RetSemPm1Ps1 keeps the integral share from
// being taken off.
void groups(Run& r) {
  r.RetSemBas = "SALA";
  r.RetAgrupa_2 = "    ";
  r.RetSemDev = "    ";
  r.RetAgrupa_Int = "    ";
  r.RetSemPm1Ps1 = " ";
  r.RetSemPm1Ps2 = " ";
}

TEST(CalculabaseAcum, SalaryTotalNotPositiveEndsWithABaseOfZero) {
  const struct {
    const char* id;
    double amount;
  } cases[] = {{"negative", -500000}, {"zero", 0}};
  for (const auto& c : cases) {
    StepBench b;
    b.pay("SALA", "001", "2026-02-15", c.amount);
    b.pay("DEVE", "003", "2026-02-15", 900000);
    b.load();
    groups(b.r);
    b.r.RetSemDev = "DEVE";
    // Values of the previous employee that a stopped step does not touch.
    b.r.wb.W_VLRAGDEV = 777;
    b.r.wb.W_VLRAGint = 888;
    // These three are cleared before the salary total is read, so the 5 must not survive, unlike
    // the 777 and 888 above, whose fields are reset after the early return.
    b.r.wb.W_VLR11 = b.r.wb.W_VLR12 = b.r.wb.W_VLRAG2 = 5;
    CalculabaseAcum(b.r);
    EXPECT_EQ(b.r.LOC.BASEVLR, 0) << c.id;
    // The gross income is copied before the base is forced to 0, so the negative case ends with a
    // base of 0 and a gross income of -500000.
    EXPECT_EQ(b.r.LOC.ING_BRUT, c.amount) << c.id;
    EXPECT_EQ(b.r.wb.W_VLRAGDEV, 777) << c.id;
    EXPECT_EQ(b.r.wb.W_VLRAGint, 888) << c.id;
    EXPECT_EQ(b.r.wb.W_VLR11, 0) << c.id;
    EXPECT_EQ(b.r.wb.W_VLR12, 0) << c.id;
    EXPECT_EQ(b.r.wb.W_VLRAG2, 0) << c.id;
    EXPECT_EQ(b.count(" ANTES de BASE2 "), 0) << c.id;
  }
}

TEST(CalculabaseAcum, AddsTheSecondGroupAsAMonthlyAverage) {
  const struct {
    const char* id;
    double second, months, share;
  } cases[] = {
      {"1,200,000 over 12 months", 1200000, 12, 100000},
      {"over 6 months", 1200000, 6, 200000},
      {"negative group adds nothing", -1200000, 12, 0},
      {"no months to divide by adds nothing", 1200000, 0, 0},
  };
  for (const auto& c : cases) {
    StepBench b;
    monthlySalary(b);
    b.pay("SAL2", "002", "2026-03-10", c.second);
    b.load();
    groups(b.r);
    b.r.RetAgrupa_2 = "SAL2";
    // A Denom_1 of 0 takes the branch that gives 0 instead of dividing; with 12 months, 1,200,000
    // / 12 = 100,000 is added to the base.
    b.r.wb.Denom_1 = c.months;
    CalculabaseAcum(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.W_VLRAG2, c.share) << c.id;
    EXPECT_DOUBLE_EQ(b.r.LOC.BASEVLR, 6000000 + c.share) << c.id;
    // LOC:ING_BRUT was copied from the salary total before the monthly share was added, so the
    // second group never shows in it.
    EXPECT_DOUBLE_EQ(b.r.LOC.ING_BRUT, 6000000) << c.id;
  }
}

TEST(CalculabaseAcum, EarnedIncomeAndInterestAreTakenWhole) {
  StepBench b;
  monthlySalary(b);
  b.pay("DEVE", "003", "2026-04-30", 2400000);
  b.pay("INTE", "004", "2026-05-31", 50000);
  b.load();
  groups(b.r);
  b.r.RetSemDev = "DEVE";
  b.r.RetAgrupa_Int = "INTE";
  CalculabaseAcum(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.W_VLRAGDEV, 2400000);  // not divided by the months
  EXPECT_DOUBLE_EQ(b.r.wb.W_VLRAGint, 50000);
  // Interest goes into the gross income, 6,000,000 + 50,000, but not into the base; the earned
  // income goes into neither.
  EXPECT_DOUBLE_EQ(b.r.LOC.ING_BRUT, 6050000);
  EXPECT_DOUBLE_EQ(b.r.LOC.BASEVLR, 6000000);
  EXPECT_EQ(b.count(" Base Ingresos brutos Total LOC:ING_BRUT 6050000 valor intereses 50000"), 1);
}

TEST(CalculabaseAcum, BlankOrNegativeOptionalGroupsGiveZero) {
  StepBench b;
  monthlySalary(b);
  b.pay("DEVE", "003", "2026-04-30", -10);
  b.pay("INTE", "004", "2026-05-31", -20);
  b.load();
  groups(b.r);
  // Starting from 1 shows that both values are cleared before the blank check returns.
  b.r.wb.W_VLRAGDEV = 1;
  b.r.wb.W_VLRAGint = 1;
  CalculabaseAcum(b.r);  // all optional groups blank
  EXPECT_EQ(b.r.wb.W_VLRAGDEV, 0);
  EXPECT_EQ(b.r.wb.W_VLRAGint, 0);
  // CalculaBaseDev returns on a blank group before it traces, while BASEINT traces its group
  // first, hence 0 lines against 1.
  EXPECT_EQ(b.count(" Calcula Base Dev Acumulada"), 0);
  EXPECT_EQ(b.count(" BASEINT RetAgrupa_Int"), 1);

  b.r.RetSemDev = "DEVE";
  b.r.RetAgrupa_Int = "INTE";
  // The totals -10 and -20 are raised to 0, so the interest does not lower the gross income to
  // 5,999,980.
  CalculabaseAcum(b.r);  // negative totals
  EXPECT_EQ(b.r.wb.W_VLRAGDEV, 0);
  EXPECT_EQ(b.r.wb.W_VLRAGint, 0);
  EXPECT_DOUBLE_EQ(b.r.LOC.ING_BRUT, 6000000);
}

TEST(CalculabaseAcum, SplitsTheSalaryAtTheCutOffDate) {
  const struct {
    const char* id;
    double before, after;  // Denom11$, Denom12$
    double w11, w12;
  } cases[] = {
      {"both halves", 3, 3, 3000000, 3000000},
      {"cut-off before the window", 0, 6, 0, 3000000},
      {"nothing after the cut-off", 6, 0, 3000000, 0},
  };
  for (const auto& c : cases) {
    StepBench b;
    monthlySalary(b);
    b.load();
    groups(b.r);
    b.r.PrfFechaCorte = day(2026, 3, 31);
    b.r.wb.Denom11 = c.before;
    b.r.wb.Denom12 = c.after;
    // A half whose denominator is 0 is not read at all; the 99 would stay there if the fields were
    // not cleared at the start.
    b.r.wb.W_VLR11 = b.r.wb.W_VLR12 = 99;
    CalculabaseAcum(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.W_VLR11, c.w11) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.W_VLR12, c.w12) << c.id;
    EXPECT_DOUBLE_EQ(b.r.LOC.BASEVLR, 6000000) << c.id;
  }
  StepBench b;
  monthlySalary(b);
  b.load();
  groups(b.r);
  b.r.PrfFechaCorte = day(2026, 3, 31);
  // The second half starts on the day after the cut-off, 01.04.2026, so a payment on the cut-off
  // day itself counts in the first half and not twice.
  b.r.wb.Denom11 = b.r.wb.Denom12 = 3;
  CalculabaseAcum(b.r);
  EXPECT_EQ(b.count(" W_VLR12$ 3000000 de Agrupacion SALA entre el 01.04.2026 y el 30.06.2026"
                    " DENOM_1$ 6"),
            1);

  // The day after the largest day number is that day itself (no wrap to the
  // smallest, which would take in every payment).
  StepBench far;
  monthlySalary(far);
  far.load();
  groups(far.r);
  // The first half now takes in all six payments, and the second starts after LOC:F_FIN, so it is
  // empty.
  far.r.PrfFechaCorte = std::numeric_limits<int32_t>::max();
  far.r.wb.Denom11 = far.r.wb.Denom12 = 3;
  CalculabaseAcum(far.r);
  EXPECT_DOUBLE_EQ(far.r.wb.W_VLR11, 6000000);
  EXPECT_DOUBLE_EQ(far.r.wb.W_VLR12, 0);
}

TEST(CalculabaseAcum, RemovesTheIntegralShare) {
  const struct {
    const char* id;
    std::string relation, ps1, ps2;
    double ownFactor, share, kept;
  } cases[] = {
      {"system share, lower-case i", "2", "i", " ", 0, 30, 0.70},
      {"own factor with E", "2", "I", "E", 25, 25, 0.75},
      {"own factor 0 uses the system share", "2", "I", "E", 0, 30, 0.70},
      {"lower-case e uses the system share", "2", "I", "e", 25, 30, 0.70},
      {"Ps1 blank: no reduction", "2", " ", "E", 25, 0, 1},
      {"not an integral salary", "1", "I", "E", 25, 0, 1},
  };
  // The part kept is 1 - share / 100: a share of 30 leaves 4,200,000 of the base and 2,100,000 of
  // each half. RetSemPm1Ps1 is upper-cased before the comparison, RetSemPm1Ps2 is not.
  for (const auto& c : cases) {
    StepBench b;
    monthlySalary(b);
    b.pay("DEVE", "003", "2026-04-30", 2000000);
    b.load();
    groups(b.r);
    b.r.RetSemDev = "DEVE";
    b.r.VSY.Rel_SalIn = "2";
    b.r.VSY.Porc_Sal_Int = 30;
    // The trailing blanks check that a padded code still equals the "2" of VSY.Rel_SalIn.
    b.r.EMP.Rel_Laboral = c.relation + "   ";
    b.r.EMP.Fact_Prest = c.ownFactor;
    b.r.RetSemPm1Ps1 = c.ps1;
    b.r.RetSemPm1Ps2 = c.ps2;
    b.r.PrfFechaCorte = day(2026, 3, 31);
    b.r.wb.Denom11 = b.r.wb.Denom12 = 3;
    // The share is written after both integral checks have passed, so the last two cases must
    // leave this 0 as it is.
    b.r.wb.integralShare = 0;
    CalculabaseAcum(b.r);
    EXPECT_NEAR(b.r.LOC.BASEVLR, 6000000 * c.kept, 1e-6) << c.id;
    EXPECT_NEAR(b.r.wb.W_VLR11, 3000000 * c.kept, 1e-6) << c.id;
    EXPECT_NEAR(b.r.wb.W_VLR12, 3000000 * c.kept, 1e-6) << c.id;
    // The reduction covers the base and its two halves; the earned income stays whole.
    EXPECT_DOUBLE_EQ(b.r.wb.W_VLRAGDEV, 2000000) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.integralShare, c.share) << c.id;
  }
}

}  // namespace
}  // namespace srfs4
