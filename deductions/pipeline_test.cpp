// The calculation pipeline of one employee: the order of its steps, the
// report texts and their rounding, and the employee without income.
#include <gtest/gtest.h>
#include <string>

#include "core/picture.h"
#include "deductions/deductions.h"
#include "tests/fixture.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::Fixture;
using testing::StepBench;

// Salary group SALA paid monthly January to June 2026; every other group of
// the policy blank; tax table of 2020 in class T1; 25 % exempt.
void prepare(StepBench& b, double monthly) {
  for (int m = 1; m <= 6; ++m) b.pay("SALA", "001", "2026-0" + std::to_string(m) + "-10", monthly);
  b.fx.taxTable2020("T1");
  b.load();
  b.r.RetSemBas = "SALA";
  b.r.RetAgTik = b.r.RetAgrupa_2 = b.r.RetSemDev = b.r.RetAgrupa_Int = b.r.RetSemPen =
      b.r.RetDed_STP = "    ";
  b.r.RetSemPm1Ps1 = b.r.RetSemPm1Ps2 = " ";
  b.r.PRF.Clase_TImp = "T1";
  b.r.PRF.Exn_Sem = 25;
  b.r.SYF.ANO = "2026";
  b.r.RPT.BASESAL = picture(0, "n-14.2b");
  b.r.RPT.BaseExc = picture(0, "n15");
  b.r.wb.ERR = 0;
}

TEST(calculationPipelineRun, IncomeOverOneHundredMillionIsComputedInFull) {
  StepBench b;
  prepare(b, 20000000.456);  // 120,000,002.736 over the window
  calculationPipeline(b.r);
  EXPECT_EQ(b.r.wb.ERR, 0);
  // Wider than the 13 characters of its picture: every digit kept.
  EXPECT_EQ(b.r.RPT.SALARIO, "120,000,002.74");
  EXPECT_EQ(b.r.RPT.BaseExc, "    120,000,003");
  EXPECT_EQ(b.r.RPT.SLR_EXN, "30,000,000.75");  // 25 % of the rounded base
  EXPECT_EQ(b.r.RPT.BASE_GRAVA, "    120,000,003");
  EXPECT_EQ(b.r.RPT.TOTALDEDUC, "     30,000,001");
  EXPECT_EQ(b.r.RPT.DEDTOTAL, b.r.RPT.TOTALDEDUC);
  EXPECT_DOUBLE_EQ(b.r.wb.w_Base_Vorg, 120000002.74);
  EXPECT_EQ(b.r.RPT.BASE_GRAV, "     90,000,002");
  EXPECT_EQ(b.r.RPT.BASE_GRAVM, "     15,000,000");
  // 15,000,000.33 / 40,000 = 375.00 UVT: (375 - 360) x 33 % + 69 = 73.95 UVT.
  EXPECT_EQ(b.r.RPT.BASE, "        375.00");
  EXPECT_EQ(b.r.RPT.RFTE_ACT, "  19.72");
  EXPECT_EQ(b.count("DEVENGADOS AL FINAL 120000002.736"), 2);
}

TEST(calculationPipelineRun, EmployeeWithoutIncomeStopsAfterTheBonus) {
  const struct {
    const char* id;
    double monthly, bonus;
  } cases[] = {
      {"no salary", 0, 0},
      {"negative salary", -100000, 0},
      {"bonus takes the income to exactly zero", 500000, 3000000},
  };
  for (const auto& c : cases) {
    StepBench b;
    if (c.bonus != 0) b.pay("TIKE", "005", "2026-03-31", c.bonus);
    prepare(b, c.monthly);
    if (c.bonus != 0) b.r.RetAgTik = "TIKE";
    b.r.traceFlag = 0;
    b.r.EMP.Apellidos = "PEREZ GOMEZ";
    b.r.RPT.BASE_GRAV = "untouched";
    b.r.RPT.RFTE_ACT = "untouched";
    calculationPipeline(b.r);
    EXPECT_EQ(b.r.wb.ERR, 1) << c.id;
    EXPECT_EQ(b.r.RPT.BASE_GRAV, "untouched") << c.id;
    EXPECT_EQ(b.r.RPT.RFTE_ACT, "untouched") << c.id;
    // Both lines are written with the trace off, and nothing else.
    EXPECT_EQ(b.lines(), (std::vector<std::string>{
                             "DEVENGADOS AL FINAL 0",
                             "Empleado sin acumulado " + padded("E001", 20) + " PEREZ GOMEZ"}))
        << c.id;
  }
}

// An employee without months to divide by (Denom_1$ 0 or negative: absences
// beyond the period, a negative month count in the policy) takes the error
// path (ERR# 1, no tax step) under its own reason and line, with the value:
// it has income, it is not an employee without income.
TEST(calculationPipelineRun, EmployeeWithoutMonthsIsNotCalculated) {
  for (double months : {0.0, -2.5}) {
    SCOPED_TRACE(months);
    StepBench b;
    prepare(b, 3000000);
    b.r.traceFlag = 0;
    b.r.wb.Denom_1 = months;
    b.r.EMP.Apellidos = "PEREZ GOMEZ";
    b.r.RPT.BASE_GRAV = "untouched";
    b.r.RPT.RFTE_ACT = "untouched";
    calculationPipeline(b.r);
    EXPECT_EQ(b.r.wb.ERR, 1);
    EXPECT_EQ(b.r.decisions.skip, SkipRule::NoMonths);
    EXPECT_EQ(b.r.RPT.BASE_GRAV, "untouched");
    EXPECT_EQ(b.r.RPT.RFTE_ACT, "untouched");
    EXPECT_EQ(b.lines(), (std::vector<std::string>{
                             "DEVENGADOS AL FINAL 18000000",
                             "Empleado sin meses para dividir " + padded("E001", 20) +
                                 " PEREZ GOMEZ Denom_1$ " + (months == 0 ? "0" : "-2.5")}));
  }
}

// The base before exempt income takes the mandatory contributions with every
// digit: 18,000,000 - 680,000.50004 is 17,319,999.49996, whole 17,319,999
// (rounded to four places first, 680,000.5, it would give 17,320,000).
TEST(calculationPipelineRun, ContributionsEnterTheBaseUnrounded) {
  StepBench b;
  b.pay("STP", "010", "2026-03-31", 680000.50004);
  prepare(b, 3000000);
  b.r.RetDed_STP = "STP ";
  calculationPipeline(b.r);
  EXPECT_EQ(b.r.wb.ERR, 0);
  EXPECT_DOUBLE_EQ(b.r.wb.WdedSTP, 680000.50004);
  EXPECT_EQ(b.r.RPT.DED_STP, "     680,001");
  EXPECT_EQ(b.r.RPT.BASE_GRAVA, "     17,319,999");
  EXPECT_EQ(b.r.RPT.BaseExc, "     17,319,999");
}

TEST(calculationPipelineRun, TraceOffLeavesOnlyTheIncomeLine) {
  StepBench b;
  prepare(b, 3000000);
  b.r.traceFlag = 0;
  calculationPipeline(b.r);
  EXPECT_EQ(b.r.wb.ERR, 0);
  EXPECT_EQ(b.lines(), std::vector<std::string>{"DEVENGADOS AL FINAL 18000000"});
}

TEST(calculationPipelineRun, BonusIsSubtractedBeforeEveryBase) {
  StepBench b;
  b.pay("TIKE", "005", "2026-03-31", 1200000);
  prepare(b, 3000000);
  b.r.RetAgTik = "TIKE";
  calculationPipeline(b.r);
  EXPECT_DOUBLE_EQ(b.r.LOC.BASEVLR, 16800000);
  EXPECT_DOUBLE_EQ(b.r.LOC.ING_BRUT, 16800000);
  EXPECT_EQ(b.r.RPT.SALARIO, "16,800,000.00");
  EXPECT_EQ(b.count("DEVENGADOS AL FINAL 18000000 wDedTIK$ 1200000 DivisorTiket$ "), 1);
  EXPECT_EQ(b.count("DEVENGADOS despues de Restar wDedTIK$ 16800000 wDedTIK$ 1200000"), 1);
  EXPECT_EQ(b.count("   Rpt:Base_grav final "), 1);
}

// Income of 18,000,000 with one more element in each case; 25 % exempt, the
// overall cap at 40 % of the base.
TEST(calculationPipelineRun, HowEachElementReachesTheBases) {
  const struct {
    const char* id;
    void (*setUp)(StepBench&);
    const char *baseExc, *baseGrava, *totalDeduc, *dedTotal, *topeDedF, *baseGrav;
    double baseVorg;
  } cases[] = {
      {"student-loan interest lowers only the exempt base",
       [](StepBench& b) {
         b.fx.workerVariable("E001", 5, 200000);  // 200,000 a month
         b.r.PRF.Vrb_Icetex = 5;
       },
       "     16,800,000", "     18,000,000", "      4,200,000", "      4,200,000",
       "      7,200,000", "     13,800,000", 18000000},
      {"a negative health accumulation raises the bases",
       [](StepBench& b) {
         b.param("PrfAgrup_Cpt_Sl", "SALU");
         b.pay("SALU", "008", "2026-02-28", -600000);
       },
       "     18,600,000", "     18,600,000", "      4,650,000", "      4,650,000",
       "      7,440,000", "     13,950,000", 18600000},
      {"the overall cap binds",
       [](StepBench& b) {
         b.param("RetAgrupaExenta", "EXEN");
         b.pay("EXEN", "007", "2026-05-31", 10000000);
       },
       "     18,000,000", "     18,000,000", "      7,200,000", "     10,000,000",
       "      7,200,000", "     10,800,000", 18000000},
  };
  for (const auto& c : cases) {
    StepBench b;
    c.setUp(b);
    prepare(b, 3000000);
    calculationPipeline(b.r);
    EXPECT_EQ(b.r.wb.ERR, 0) << c.id;
    EXPECT_EQ(b.r.RPT.BaseExc, c.baseExc) << c.id;
    EXPECT_EQ(b.r.RPT.BASE_GRAVA, c.baseGrava) << c.id;
    EXPECT_EQ(b.r.RPT.TOTALDEDUC, c.totalDeduc) << c.id;
    EXPECT_EQ(b.r.RPT.DEDTOTAL, c.dedTotal) << c.id;
    EXPECT_EQ(b.r.RPT.TOPEDEDF, c.topeDedF) << c.id;
    EXPECT_EQ(b.r.RPT.BASE_GRAV, c.baseGrav) << c.id;
    EXPECT_DOUBLE_EQ(b.r.wb.w_Base_Vorg, c.baseVorg) << c.id;
  }
  StepBench b;  // the interest itself goes to the export text
  b.fx.workerVariable("E001", 5, 200000);
  prepare(b, 3000000);
  b.r.PRF.Vrb_Icetex = 5;
  calculationPipeline(b.r);
  EXPECT_EQ(b.r.LOC.VAR_ICETEX, "   1,200,000");
  EXPECT_EQ(
      b.count(" Total Deducible    1,200,000 Salud 0 Vivienda 0 Dependiente 0 DedIcetex$ 1200000"),
      1);
}

// Through a whole run: the employee's percentage comes from the pipeline's
// base of 90,000,000 over 6 months at the UVT of 2026 (52,374): 286.40 UVT,
// (286.40 - 150) x 28 % + 10 = 48.192 UVT, 16.83 %.
TEST(calculationPipelineRun, WholeRunStoresThePercentageOfTheBase) {
  Fixture fx;
  fx.basicPolicy();
  Fixture::Employee e;
  e.code = "E100";
  fx.employee(e);
  for (int m = 1; m <= 6; ++m)
    fx.acu("E100", "001", "2026-0" + std::to_string(m) + "-20", 20000000);
  auto res = fx.run();
  EXPECT_TRUE(testing::hasLineStarting(res.rru, "DEVENGADOS AL FINAL 120000000"));
  EXPECT_DOUBLE_EQ(fx.percentOf("E100"), 16.83);
}

}  // namespace
}  // namespace srfs4
