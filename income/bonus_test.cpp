// The bonus deduction and its two caps, against a real host database.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "income/income.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::StepBench;

using Params = std::vector<std::pair<std::string, std::string>>;

// The defaults put the bonus over its cap (41 x 12 x 30,000 = 14,760,000) and the tested income
// under its own (310 x 12 x 30,000 = 111,600,000), so a test that changes one field moves one
// outcome.
struct Bonus {
  double bonus = 20000000;    // group TIKE over the window
  double income = 100000000;  // group BTIK over the window
  // RetAgBaseTik names the group whose income is tested. A test that replaces this list has to add
  // it again, or the bonus is deducted without any cap.
  Params params = {{"RetAgBaseTik", "BTIK"}};
  double months = 12;  // Denom_1$
};

// A bench with the bonus and the tested income paid in March, UVT 30,000,
// minimum salaries 1,000,000 (legal), 1,100,000 (company), 1,200,000
// (conventional), integral salaries with relation "2" and a share of 30 %.
void prepare(StepBench& b, const Bonus& c) {
  b.pay("TIKE", "005", "2026-03-15", c.bonus);
  b.pay("BTIK", "006", "2026-03-15", c.income);
  for (const auto& [name, value] : c.params) b.param(name, value);
  b.load();
  // The bonus group is set straight on the run, while the tested-income group comes in as a
  // parameter through c.params.
  b.r.RetAgTik = "TIKE";
  b.r.RetVlrUVT = 30000;
  // Overwrites Denom_1, so a test that wants another value there sets it after prepare() or
  // through months.
  b.r.wb.Denom_1 = c.months;
  // Three different minimum salaries, so that a cap worked out with the wrong one shows up as a
  // different amount.
  b.r.VSY.SAL_MIN_LEGA = 1000000;
  b.r.VSY.SAL_MIN_EMPR = 1100000;
  b.r.VSY.SAL_MIN_CONV = 1200000;
  b.r.VSY.Rel_SalIn = "2";
  b.r.VSY.Porc_Sal_Int = 30;
  // Differs from Rel_SalIn "2": the salary is not integral and the income is tested whole unless a
  // test changes this.
  b.r.EMP.Rel_Laboral = "1";
}

// The caps are units a month x months x UVT: 310 x 12 = 3,720 units give 111,600,000 and 41 x 12 =
// 492 give 14,760,000. Income exactly at its cap still keeps the deduction.
TEST(calculaTIKE, DefaultCapsOf310And41UvtAMonth) {
  const struct {
    const char* id;
    double income, deduction;
  } cases[] = {
      {"income under the base cap: bonus capped", 100000000, 14760000},
      {"income equal to the base cap keeps the deduction", 111600000, 14760000},
      {"income over the base cap cancels it", 120000000, 0},
  };
  for (const auto& c : cases) {
    StepBench b;
    Bonus bonus;
    bonus.income = c.income;
    prepare(b, bonus);
    calculaTIKE(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.DivisorTiket, 12) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.TopBase, 111600000) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.wDedTIK, c.deduction) << c.id;
    if (c.deduction > 0) {
      EXPECT_DOUBLE_EQ(b.r.wb.TopTik, 14760000) << c.id;
      // The count ends up as the units of the whole window, 41 x 12, not the monthly 41.
      EXPECT_DOUBLE_EQ(b.r.RetNSalTopeTik, 492) << c.id;
    }
    EXPECT_DOUBLE_EQ(b.r.RetNSalTopeBas, 3720) << c.id;
  }
}

TEST(calculaTIKE, BonusUnderTheCapIsDeductedWhole) {
  StepBench b;
  Bonus c;
  c.bonus = 3000000;
  prepare(b, c);
  calculaTIKE(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.wDedTIK, 3000000);
  // The trace carries the cap beside the deduction, so the cap is worked out even when the bonus
  // of 3,000,000 stays below it.
  EXPECT_EQ(b.count(" wDedTIK$ 3000000 TopTik$ 14760000"), 1);
}

// Fields are seeded with odd values (5, 77, 1) before the call, which tells a field that was reset
// from one that was never reached.
TEST(calculaTIKE, StopsEarlyWithoutAGroupOrABonus) {
  {  // no bonus group: nothing asked, nothing deducted
    StepBench b;
    prepare(b, Bonus{});
    // A group made of blanks counts as no group; the 5 seeded next must still be cleared to 0.
    b.r.RetAgTik = "    ";
    b.r.wb.wDedTIK = 5;
    calculaTIKE(b.r);
    EXPECT_EQ(b.r.wb.wDedTIK, 0);
    EXPECT_EQ(b.count(" Bono wDedTIK$"), 0);
  }
  for (double total : {0.0, -250000.0}) {  // the non-positive total is kept
    StepBench b;
    Bonus c;
    c.bonus = total;
    prepare(b, c);
    b.r.wb.DivisorTiket = 77;
    calculaTIKE(b.r);
    EXPECT_EQ(b.r.wb.wDedTIK, total);
    EXPECT_EQ(b.r.wb.DivisorTiket, 77) << "months are not chosen";
  }
  {  // no tested-income group: the whole bonus, no caps
    StepBench b;
    Bonus c;
    c.bonus = 30000000;
    // Without RetAgBaseTik the 30,000,000 passes whole although the default cap would be
    // 14,760,000, and TopTik keeps its seeded 1.
    c.params = {};
    prepare(b, c);
    b.r.wb.TopTik = 1;
    calculaTIKE(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedTIK, 30000000);
    EXPECT_EQ(b.r.wb.TopTik, 1);
  }
  {  // tested income not positive: no deduction
    StepBench b;
    Bonus c;
    c.income = -1;
    prepare(b, c);
    calculaTIKE(b.r);
    EXPECT_EQ(b.r.wb.wDedTIK, 0);
  }
}

// Each cap is unit x count x 12 months. In the first row the bonus count is not given, so 41
// applies: 1,000,000 x 41 x 12 = 492,000,000.
TEST(calculaTIKE, UnitsOfTheCaps) {
  const struct {
    const char* id;
    Params params;
    double topBase, topTik;
  } cases[] = {
      {"legal, lower case with blanks",
       {{"RetSalTopeBas", "legal   "}, {"RetNSalTopeBas", "100"}, {"RetSalTopeTik", "LEGAL"}},
       1000000.0 * 1200,
       1000000.0 * 41 * 12},
      {"company and conventional",
       {{"RetSalTopeBas", "Empresa"},
        {"RetNSalTopeBas", "100"},
        {"RetSalTopeTik", "convencional"},
        {"RetNSalTopeTik", "2"}},
       1100000.0 * 1200,
       1200000.0 * 24},
      {"Informado with RetTopTik 95,000,000 is 950,000 a unit",
       {{"RetSalTopeBas", "Informado"},
        {"RetNSalTopeBas", "100"},
        {"RetTopTik", "95000000"},
        {"RetSalTopeTik", "INFORMADO"},
        {"RetNSalTopeTik", "1"}},
       950000.0 * 1200,
       950000.0 * 12},
      {"Informado with RetTopTik 0 is the conventional minimum",
       {{"RetSalTopeBas", "Informado"},
        {"RetNSalTopeBas", "100"},
        {"RetTopTik", "0"},
        {"RetSalTopeTik", "Informado"},
        {"RetNSalTopeTik", "1"}},
       1200000.0 * 1200,
       1200000.0 * 12},
      {"negative counts take the defaults",
       {{"RetNSalTopeBas", "-3"}, {"RetNSalTopeTik", "0"}},
       30000.0 * 3720,
       30000.0 * 492},
  };
  for (const auto& c : cases) {
    StepBench b;
    Bonus bonus;
    bonus.params = c.params;
    bonus.params.emplace_back("RetAgBaseTik", "BTIK");
    bonus.bonus = 1e12;  // always above the bonus cap
    // An income of 1 is under all the base caps of the table, so the deduction comes out equal to
    // the bonus cap.
    bonus.income = 1;
    prepare(b, bonus);
    calculaTIKE(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.TopBase, c.topBase) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.TopTik, c.topTik) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.wDedTIK, c.topTik) << c.id;
  }
}

TEST(calculaTIKE, AnUnknownUnitMakesTheCapZero) {
  StepBench b;
  Bonus c;
  // With a base cap of 0 the default income of 100,000,000 is over it, which cancels the
  // deduction.
  c.params.emplace_back("RetSalTopeBas", "Salario Integral");
  prepare(b, c);
  calculaTIKE(b.r);
  EXPECT_EQ(b.r.wb.TopBase, 0);
  EXPECT_EQ(b.r.wb.wDedTIK, 0);  // any positive income is over a cap of 0

  // Here the base cap keeps its default and the income passes it; it is the bonus cap of 0 that
  // cuts the 20,000,000 to nothing.
  StepBench t;
  Bonus d;
  d.params.emplace_back("RetSalTopeTik", "Pesos");
  prepare(t, d);
  calculaTIKE(t.r);
  EXPECT_EQ(t.r.wb.TopTik, 0);
  EXPECT_EQ(t.r.wb.wDedTIK, 0);
}

TEST(calculaTIKE, MonthsOfTheCaps) {
  const struct {
    const char* id;
    Params params;
    double months;
  } cases[] = {
      {"default Denom_1$", {}, 12},
      {"2 takes Denom_2$", {{"RetTipDivTik", "2"}}, 13},
      {"RetDivTik 6 overrides Denom_1$", {{"RetDivTik", "6"}}, 6},
      {"RetDivTik 6 overrides Denom_2$", {{"RetTipDivTik", "2"}, {"RetDivTik", "6"}}, 6},
      {"3 takes this employee's health months", {{"RetTipDivTik", "3"}}, 7},
      {"unknown kind takes Denom_1$", {{"RetTipDivTik", "X"}}, 12},
  };
  for (const auto& c : cases) {
    StepBench b;
    Bonus bonus;
    bonus.params = c.params;
    bonus.params.emplace_back("RetAgBaseTik", "BTIK");
    bonus.income = 1;
    bonus.bonus = 1e12;
    prepare(b, bonus);
    // With 12, 13, 99 and 7 in the four candidates, the resulting divisor tells which one was
    // taken.
    b.r.wb.Denom_2 = 13;
    b.r.wb.Denom_3 = 99;        // left by the previous employee
    b.r.wb.employeeDenom3 = 7;  // this employee's, as the pipeline works it out
    calculaTIKE(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.DivisorTiket, c.months) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.TopTik, 30000 * 41 * c.months) << c.id;
    // The choice of months must leave Denom_3 as it was.
    EXPECT_EQ(b.r.wb.Denom_3, 99) << c.id;
  }
}

// "RetTipDivTik" 3 takes the employee's own health months whatever their
// size, above Denom_1$ too (13 health months over a 12-month base), never
// the Denom_3$ another employee left; the trace line shows both.
TEST(calculaTIKE, ThreeTakesTheEmployeesOwnHealthMonthsWhateverTheirSize) {
  const struct {
    const char* id;
    double denom1, own;
  } cases[] = {
      {"thirteen health months over twelve base months", 12, 13},
      {"above Denom_1$ lowered by absences", 11, 12},
      {"under Denom_1$", 6, 4},
      {"proportional, with a fraction", 6, 6.5},
  };
  for (const auto& c : cases) {
    StepBench b;
    Bonus bonus;
    bonus.params = {{"RetTipDivTik", "3"}, {"RetAgBaseTik", "BTIK"}};
    bonus.income = 1;
    bonus.bonus = 1e12;
    prepare(b, bonus);
    // Replaces the 12 that prepare() put there.
    b.r.wb.Denom_1 = c.denom1;
    b.r.wb.Denom_3 = 0;  // first employee of a run
    b.r.wb.employeeDenom3 = c.own;
    calculaTIKE(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.DivisorTiket, c.own) << c.id;
    // The fraction is kept, not rounded: 30,000 x 41 x 6.5 = 7,995,000.
    EXPECT_DOUBLE_EQ(b.r.wb.TopTik, 30000 * 41 * c.own) << c.id;
    // Denom_3$ as it stands, the months used under their own label.
    char months[96];
    std::snprintf(months, sizeof months, " Denom_3$ 0 Meses Salud Empleado %g", c.own);
    int shown = 0;
    // Counts lines by both their beginning and their end. The length test comes first because the
    // unsigned subtraction would wrap on a shorter line and compare() would throw.
    for (const std::string& l : b.lines())
      shown += l.rfind(" Bono wDedTIK$  ", 0) == 0 && l.size() >= std::strlen(months) &&
               l.compare(l.size() - std::strlen(months), std::string::npos, months) == 0;
    EXPECT_EQ(shown, 1) << c.id << " " << months;
  }
}

// INTEGRAL is exercised through calculaTIKE: a share of 30 leaves 100,000,000 x 0.7 = 70,000,000,
// and an own factor of 25 leaves 75,000,000.
TEST(INTEGRAL, ReducesTheTestedIncomeOfAnIntegralSalary) {
  const struct {
    const char* id;
    std::string relation, factPres;
    double ownFactor, tested;
  } cases[] = {
      {"system share, RetFactPres blank", "2", "", 0, 70000000},
      {"own factor whenever positive", "2", "S", 25, 75000000},
      {"RetFactPres N: no reduction", "2", "N", 0, 100000000},
      {"lower-case s: no reduction", "2", "s", 0, 100000000},
      {"not integral", "1", "S", 25, 100000000},
  };
  for (const auto& c : cases) {
    StepBench b;
    Bonus bonus;
    // An empty text leaves the parameter unset instead of storing a blank one.
    if (!c.factPres.empty()) bonus.params.emplace_back("RetFactPres", c.factPres);
    prepare(b, bonus);
    b.r.EMP.Rel_Laboral = c.relation;
    b.r.EMP.Fact_Prest = c.ownFactor;
    calculaTIKE(b.r);
    EXPECT_NEAR(b.r.wb.wBaseTIK, c.tested, 1e-6) << c.id;
  }
  // An integral salary over the base cap gets under it once reduced.
  StepBench b;
  Bonus bonus;
  // 150,000,000 is over the cap of 111,600,000, but 70 % of it, 105,000,000, is under, so the
  // reduction has to come before the comparison.
  bonus.income = 150000000;
  prepare(b, bonus);
  b.r.EMP.Rel_Laboral = "2";
  calculaTIKE(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.wDedTIK, 14760000);
  EXPECT_EQ(
      b.count("      Tope de los devengos Integral wBaseTIK$ 105000000 Factor Prestacional 0.3"),
      1);
}

}  // namespace
}  // namespace srfs4
