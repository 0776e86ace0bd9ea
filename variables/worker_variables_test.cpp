// The deductions declared by the worker: prepaid health, housing interest,
// dependents, ICETEX interest and research, their conversions by
// PRF:VarAnual, their caps and the split-cap rule.
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/step_bench.h"
#include "variables/variables.h"

namespace srfs4 {
namespace {

using testing::day;
using testing::StepBench;

// The variable numbers of the bench: 1 prepaid health, 2 housing,
// 3 dependents, 4 ICETEX, 5 research.
struct VariablesBench : StepBench {
  VariablesBench() {
    // With these two values the default caps come out as 16 x 12 x 32,000 = 6,144,000 for prepaid
    // health, 100 x 12 x 32,000 = 38,400,000 for housing and ICETEX, and 32 x 12 x 32,000 =
    // 12,288,000 for dependents. The expected figures below rest on them, so changing either one
    // means recomputing the tables.
    r.wb.Denom_2 = 12;
    r.RetVlrUVT = 32'000;
  }
  void variable(int number, double value) { fx.workerVariable("E001", number, value); }
  // The fixed date must stay inside the employee's window, 01.01.2026 to 30.06.2026 in the bench,
  // or the group would accumulate nothing and the group cases would test the fallback instead.
  void payInWindow(const std::string& group, double value) {
    pay(group, "C" + group, "2026-03-15", value);
  }
};

// Health is 300,000 x 12 = 3,600,000, under its cap. Variable 3 holds 1 only to say that there are
// dependents; the amount is 10% of the 60,000,000 income.
TEST(WorkerVariablesRun, WorkedExample) {
  VariablesBench b;
  b.variable(1, 300'000);
  b.variable(3, 1);
  b.r.PRF.Vrb_Sld = 1;
  b.r.PRF.Vrb_Dep = 3;
  b.r.LOC.ING_BRUT = 60'000'000;
  b.load();
  VAR_TRAB(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.DedSld, 3'600'000);
  EXPECT_DOUBLE_EQ(b.r.TopSalud, 6'144'000);
  EXPECT_DOUBLE_EQ(b.r.wb.DedDep, 6'000'000);
  // TopeDepend converts this field in place, 384 x 32,000, so the value left behind also shows
  // that the conversion ran exactly once.
  EXPECT_DOUBLE_EQ(b.r.TopDepend, 12'288'000);
  EXPECT_DOUBLE_EQ(b.r.PorcDep, 0.1);
  EXPECT_EQ(b.r.Ret_DenDep, fixed("DV", 4));
  EXPECT_EQ(b.r.wb.DedViv, 0);
  EXPECT_EQ(b.r.wb.DedIcetex, 0);
  EXPECT_EQ(b.r.wb.DedInvest, 0);
}

TEST(WorkerVariablesRun, AllBranchesOffWritesTwoLines) {
  VariablesBench b;
  // A leftover figure proves that VAR_TRAB clears the deductions itself, before it looks at the
  // variable numbers; with every number at 0 no branch would overwrite it.
  b.r.wb.DedInvest = 7;
  VAR_TRAB(b.r);
  // The first line is written as 30 blanks and is expected as an empty string: lines are compared
  // without their trailing blanks, here and in the other trace tests.
  const std::vector<std::string> expected = {
      "",
      " VAR_TRAB PRF:Vrb_Sld 0 PRF:N_Var_Trab 0 PRF:Vrb_Dep 0 PRF:Vrb_Icetex 0 PRF:Vrb_Invest 0"};
  EXPECT_EQ(b.lines(), expected);
  EXPECT_EQ(b.r.wb.DedInvest, 0);
}

// Every conversion by PRF:VarAnual, from the variable and from a group.
TEST(WorkerVariablesRun, ConversionsByVarAnual) {
  // The order matters: the enumerator plus 1 is the bench's variable number, and the enumerator
  // itself indexes both groupParam and got.
  enum Branch { Health, Housing, Dependents, Icetex, Research };
  struct Case {
    const char* id;
    Branch branch;
    const char* flag;
    bool fromGroup;
    double amount;  // the variable's value or the group's accumulation
    double expected;
  };
  // Amounts are chosen so that no result reaches a cap: the largest is 1,200,000 and the lowest
  // cap is 6,144,000. Dependents have no variable rows because that variable's value is never used
  // as an amount.
  const Case cases[] = {
      {"health variable, S kept", Health, "S", false, 1'200'000, 1'200'000},
      {"health variable, blank x12", Health, "", false, 100'000, 1'200'000},
      {"health variable, lower-case s x12", Health, "s", false, 100'000, 1'200'000},
      {"health group, S /12", Health, "S", true, 1'200'000, 100'000},
      {"health group, blank kept", Health, "", true, 1'200'000, 1'200'000},
      {"housing variable, S x12", Housing, "S", false, 100'000, 1'200'000},
      {"housing variable, blank x12", Housing, "", false, 100'000, 1'200'000},
      {"housing group, S /12", Housing, "S", true, 1'200'000, 100'000},
      {"housing group, blank kept", Housing, "", true, 1'200'000, 1'200'000},
      {"ICETEX variable, S x12", Icetex, "S", false, 100'000, 1'200'000},
      {"ICETEX variable, blank x12", Icetex, "", false, 100'000, 1'200'000},
      {"ICETEX group, S /12", Icetex, "S", true, 1'200'000, 100'000},
      {"ICETEX group, blank kept", Icetex, "", true, 1'200'000, 1'200'000},
      {"dependents group, S /12", Dependents, "S", true, 1'200'000, 100'000},
      {"dependents group, blank kept", Dependents, "", true, 1'200'000, 1'200'000},
      {"research, S /12", Research, "S", false, 1'200'000, 100'000},
      {"research, blank kept", Research, "", false, 1'200'000, 1'200'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    VariablesBench b;
    // The last entry is a filler that keeps the indexes aligned; research reads no group, and no
    // research row sets fromGroup.
    const char* groupParam[] = {"RetAgrupBaseSal", "RetAgrupBaseViv", "RetAgrupBaseDep",
                                "RetAgrupBaseIcetex", ""};
    const int number = c.branch + 1;
    if (c.fromGroup) {
      b.param(groupParam[c.branch], "GRP");
      b.payInWindow("GRP", c.amount);
      b.variable(number, 1);  // ignored: the group decides
    } else {
      b.variable(number, c.amount);
    }
    b.r.PRF.VarAnual = fixed(c.flag, 5);
    // Only the branch under test gets a number, so the other four deductions stay at the 0 that
    // VAR_TRAB gives them.
    b.r.PRF.Vrb_Sld = c.branch == Health ? number : 0;
    b.r.PRF.N_Var_Trab = c.branch == Housing ? number : 0;
    b.r.PRF.Vrb_Dep = c.branch == Dependents ? number : 0;
    b.r.PRF.Vrb_Icetex = c.branch == Icetex ? number : 0;
    b.r.PRF.Vrb_Invest = c.branch == Research ? number : 0;
    b.load();
    VAR_TRAB(b.r);
    const double got[] = {b.r.wb.DedSld, b.r.wb.DedViv, b.r.wb.DedDep, b.r.wb.DedIcetex,
                          b.r.wb.DedInvest};
    EXPECT_DOUBLE_EQ(got[c.branch], c.expected);
  }
}

// A group named whose accumulation gives nothing: prepaid health, ICETEX and
// dependents fall to 0, housing keeps the variable as read (not converted)
// and caps it.
TEST(WorkerVariablesRun, GroupWithoutPayments) {
  VariablesBench b;
  for (const char* name :
       {"RetAgrupBaseSal", "RetAgrupBaseViv", "RetAgrupBaseDep", "RetAgrupBaseIcetex"})
    b.param(name, "NADA");
  for (int n = 1; n <= 4; ++n) b.variable(n, 500'000);
  b.r.PRF.Vrb_Sld = 1;
  b.r.PRF.N_Var_Trab = 2;
  b.r.PRF.Vrb_Dep = 3;
  b.r.PRF.Vrb_Icetex = 4;
  // This income would give dependents 6,000,000 by percentage, so the 0 expected below shows that
  // VAR_DEPEND returned as soon as the named group gave nothing.
  b.r.LOC.ING_BRUT = 60'000'000;
  b.load();
  VAR_TRAB(b.r);
  EXPECT_EQ(b.r.wb.DedSld, 0);
  // Converted, the variable would be 500,000 x 12 = 6,000,000. The group path skips that product
  // and, unlike health and ICETEX, does not clear the variable before searching the group.
  EXPECT_DOUBLE_EQ(b.r.wb.DedViv, 500'000);
  EXPECT_DOUBLE_EQ(b.r.RetTopViv, 100 * 12 * 32'000.0);  // the cap ran
  EXPECT_EQ(b.r.wb.DedDep, 0);
  EXPECT_EQ(b.r.wb.DedIcetex, 0);
}

// With no group named, BuscBaseViv returns without touching DedViv, and VAR_VIVIENDA calls the cap
// only for a positive amount, so even a negative value passes through.
TEST(WorkerVariablesRun, NonPositiveHousingVariableKeepsItsValueUncapped) {
  for (double value : {0.0, -250'000.0}) {
    SCOPED_TRACE(value);
    VariablesBench b;
    b.variable(2, value);
    b.r.PRF.N_Var_Trab = 2;
    b.r.RetTopViv = -1;  // untouched when no cap runs
    b.load();
    VAR_TRAB(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.DedViv, value);
    EXPECT_EQ(b.r.RetTopViv, -1);
  }
}

// The caps in UVT with their defaults and a configured value.
TEST(WorkerVariablesRun, CapsInUvt) {
  struct Case {
    const char* id;
    int number;         // 1 health, 2 housing, 4 ICETEX
    const char* param;  // the cap parameter
    const char* value;  // "" = default
    double monthly;     // the variable (a month)
    double expected;
  };
  // Health at 600,000 a month is 7,200,000 and is cut to 6,144,000. A configured cap is not
  // multiplied by the 12 months: 100 UVT is 100 x 32,000 = 3,200,000. The equal rows hit the cap
  // exactly, 512,000 x 12 and 3,200,000 x 12.
  const Case cases[] = {
      {"health default 16 UVT binds", 1, "TopSalud", "", 600'000, 6'144'000},
      {"health configured 100 UVT for the period", 1, "TopSalud", "100", 600'000, 3'200'000},
      {"health equal to the cap", 1, "TopSalud", "", 512'000, 6'144'000},
      {"housing default 100 UVT binds", 2, "RetTopViv", "", 4'000'000, 38'400'000},
      {"housing configured 10 UVT", 2, "RetTopViv", "10", 4'000'000, 320'000},
      {"housing equal to the cap", 2, "RetTopViv", "", 3'200'000, 38'400'000},
      {"ICETEX default 100 UVT binds", 4, "RetTopIcetex", "", 4'000'000, 38'400'000},
      {"ICETEX under the cap", 4, "RetTopIcetex", "", 100'000, 1'200'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    VariablesBench b;
    // An empty value leaves the parameter undefined, which reads as 0 and makes the cap routine
    // take its default.
    if (*c.value) b.param(c.param, c.value);
    b.variable(c.number, c.monthly);
    b.r.PRF.Vrb_Sld = c.number == 1 ? 1 : 0;
    b.r.PRF.N_Var_Trab = c.number == 2 ? 2 : 0;
    b.r.PRF.Vrb_Icetex = c.number == 4 ? 4 : 0;
    b.load();
    VAR_TRAB(b.r);
    const double got = c.number == 1   ? b.r.wb.DedSld
                       : c.number == 2 ? b.r.wb.DedViv
                                       : b.r.wb.DedIcetex;
    EXPECT_DOUBLE_EQ(got, c.expected);
  }
}

// Capping needs a strictly greater deduction, so at 6,144,000 against 6,144,000 the amount stays
// and the line for a capped amount is not written.
TEST(WorkerVariablesRun, DeductionEqualToItsCapWritesNoCappingLine) {
  VariablesBench b;
  b.variable(1, 512'000);
  b.r.PRF.Vrb_Sld = 1;
  b.load();
  VAR_TRAB(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.DedSld, 6'144'000);
  EXPECT_EQ(b.count("     Variable de Salud despues de Tope "), 0);
  const auto lines = b.lines();
  // The comparison is on the whole line. TopeSaludPrep writes a similar line just before, but that
  // one ends with the UVT value and does not match.
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "     Variable de Salud  6144000 TopSalud 6144000"),
      1);
}

// The split-cap rule with none of the money caps configured: prepaid health
// and dependents are not capped, housing and ICETEX are cut to 0.
TEST(WorkerVariablesRun, SplitCapRuleWithZeroCaps) {
  VariablesBench b;
  // Each monthly 90,000,000 becomes 1,080,000,000, far above the UVT caps, so an uncapped result
  // can only mean that the money cap replaced the UVT one.
  for (int n = 1; n <= 4; ++n) b.variable(n, 90'000'000);
  b.r.PRF.Vrb_Sld = 1;
  b.r.PRF.N_Var_Trab = 2;
  b.r.PRF.Vrb_Dep = 3;
  b.r.PRF.Vrb_Icetex = 4;
  // Any positive date makes the cap routines read their parameter again as money, after the UVT
  // default has been applied. An undefined parameter then gives 0, and no default is put back.
  b.r.PrfFechaCorteE = day(2026, 6, 30);
  b.r.LOC.ING_BRUT = 1'000'000'000;
  b.load();
  VAR_TRAB(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.DedSld, 1'080'000'000);
  // This is 10% of the 1,000,000,000 income; the UVT cap of 12,288,000 would have cut it.
  EXPECT_DOUBLE_EQ(b.r.wb.DedDep, 100'000'000);
  // The housing and ICETEX routines compare without first asking whether the cap is positive, so
  // any positive deduction falls to a cap of 0.
  EXPECT_EQ(b.r.wb.DedViv, 0);
  EXPECT_EQ(b.r.wb.DedIcetex, 0);
}

TEST(WorkerVariablesRun, SplitCapRuleMoneyCaps) {
  VariablesBench b;
  b.param("Ret:TopSalud", "2000000");
  b.param("Ret:TopViv", "3000000");
  b.param("Ret:TopDepend", "4000000");
  // ICETEX has a single parameter for both readings: first 100 UVT, or 3,200,000, then plain 100
  // once the date is set. The other three read their money cap from a separate "Ret:" name.
  b.param("RetTopIcetex", "100");
  for (int n = 1; n <= 4; ++n) b.variable(n, 1'000'000);
  b.r.PRF.Vrb_Sld = 1;
  b.r.PRF.N_Var_Trab = 2;
  b.r.PRF.Vrb_Dep = 3;
  b.r.PRF.Vrb_Icetex = 4;
  b.r.PrfFechaCorteE = day(2026, 6, 30);
  b.r.LOC.ING_BRUT = 60'000'000;
  b.load();
  VAR_TRAB(b.r);
  // Health and housing start at 12,000,000 and dependents at 6,000,000, so all three money caps
  // bind.
  EXPECT_DOUBLE_EQ(b.r.wb.DedSld, 2'000'000);
  EXPECT_DOUBLE_EQ(b.r.wb.DedViv, 3'000'000);
  EXPECT_DOUBLE_EQ(b.r.wb.DedDep, 4'000'000);
  EXPECT_DOUBLE_EQ(b.r.wb.DedIcetex, 100);  // read again as money
}

TEST(WorkerVariablesRun, DependentsCapKind) {
  struct Case {
    const char* id;
    const char* kind;       // "Ret:TipoTopDep"
    const char* topDepend;  // "TopDepend"
    const char* porcDep;    // "PorcDep"
    double expectedCap;
    double expected;
  };
  // The uncapped amount is 6,000,000, or 3,000,000 at 5 percent. "F" keeps a configured 5,000,000
  // as it is, while the last row shows that the default is still converted, 384 x 32,000, because
  // TopDependDefault overrides the kind.
  const Case cases[] = {
      {"money cap", "F", "5000000", "", 5'000'000, 5'000'000},
      {"UVT cap", "", "100", "", 3'200'000, 3'200'000},
      {"percentage 5", "", "", "5", 12'288'000, 3'000'000},
      {"money kind, default cap stays UVT", "F", "", "", 12'288'000, 6'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    VariablesBench b;
    if (*c.kind) b.param("Ret:TipoTopDep", c.kind);
    if (*c.topDepend) b.param("TopDepend", c.topDepend);
    if (*c.porcDep) b.param("PorcDep", c.porcDep);
    b.variable(3, 1);
    b.r.PRF.Vrb_Dep = 3;
    b.r.LOC.ING_BRUT = 60'000'000;
    b.load();
    VAR_TRAB(b.r);
    EXPECT_DOUBLE_EQ(b.r.TopDepend, c.expectedCap);
    EXPECT_DOUBLE_EQ(b.r.wb.DedDep, c.expected);
  }
}

// Variable 3 gets no value here: naming the group is enough to take the group path. The percentage
// would give 6,000,000, so a result equal to the cap shows that the group's 20,000,000 was the
// amount capped. TopeDepend runs twice on this path, and the cap stays right because ParamDepend
// reads it again in between.
TEST(WorkerVariablesRun, DependentsFromGroupAreCapped) {
  VariablesBench b;
  b.param("RetAgrupBaseDep", "DEP");
  b.payInWindow("DEP", 20'000'000);
  b.r.PRF.Vrb_Dep = 3;
  b.r.LOC.ING_BRUT = 60'000'000;
  b.load();
  VAR_TRAB(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.DedDep, 12'288'000);
}

// A deduction of one employee never reaches the next one whose branch is off.
TEST(WorkerVariablesRun, SecondEmployeeWithoutVariableGetsNothing) {
  VariablesBench b;
  b.variable(1, 300'000);
  b.variable(2, 100'000);
  b.variable(3, 1);
  b.variable(4, 50'000);
  b.variable(5, 70'000);
  b.r.PRF.Vrb_Sld = 1;
  b.r.PRF.N_Var_Trab = 2;
  b.r.PRF.Vrb_Dep = 3;
  b.r.PRF.Vrb_Icetex = 4;
  b.r.PRF.Vrb_Invest = 5;
  b.r.LOC.ING_BRUT = 60'000'000;
  b.load();
  VAR_TRAB(b.r);
  // These checks make the zeros below meaningful: every deduction must hold a figure before the
  // second call.
  EXPECT_GT(b.r.wb.DedSld, 0);
  EXPECT_GT(b.r.wb.DedViv, 0);
  EXPECT_GT(b.r.wb.DedDep, 0);
  EXPECT_GT(b.r.wb.DedIcetex, 0);
  EXPECT_GT(b.r.wb.DedInvest, 0);

  // The next employee: the policy gives no numbers to any branch.
  b.r.PRF.Vrb_Sld = 0;
  b.r.PRF.N_Var_Trab = 0;
  b.r.PRF.Vrb_Dep = 0;
  b.r.PRF.Vrb_Icetex = 0;
  b.r.PRF.Vrb_Invest = 0;
  // The same Run is used again without a reload, so only the clearing at the start of VAR_TRAB can
  // remove the first employee's amounts.
  VAR_TRAB(b.r);
  EXPECT_EQ(b.r.wb.DedSld, 0);
  EXPECT_EQ(b.r.wb.DedViv, 0);
  EXPECT_EQ(b.r.wb.DedDep, 0);
  EXPECT_EQ(b.r.wb.DedIcetex, 0);
  EXPECT_EQ(b.r.wb.DedInvest, 0);
}

TEST(WorkerVariablesRun, PrepaidHealthTraceLines) {
  VariablesBench b;
  b.variable(1, 600'000);
  b.r.PRF.Vrb_Sld = 1;
  b.load();
  // Calling the branch directly leaves out the two lines that VAR_TRAB writes first.
  VAR_SALUD(b.r);
  // The figures follow the steps: 600,000 x 12 = 7,200,000, then 16 x 12 = 192 UVT, then 192 x
  // 32,000 = 6,144,000. The blank group code keeps its four characters in the middle of a line,
  // hence the wide gap in the second one.
  const std::vector<std::string> expected = {
      " VARIABLE SALUD 1 VALOR 600000 PRF:VarAnual",
      " RetAgrupBaseSal      DedSld$ 600000",
      " BuscBaseSalud RetAgrupBaseSal",
      " Rev_Ded_Sal NUEVA VARIABLE SALUD 1 VALOR 7200000 DENOM_2$ 12",
      " TOPE SALUD, DedSld$ 7200000",
      " Nuevo TopSalud 192 DENOM_2$ 12",
      "     Variable de Salud  7200000 TopSalud 6144000 valor uvt 32000",
      "     Variable de Salud  7200000 TopSalud 6144000",
      "     Variable de Salud despues de Tope 6144000 TopSalud 6144000",
  };
  EXPECT_EQ(b.lines(), expected);
}

// The trace of each branch, line by line (direct lines included).
TEST(WorkerVariablesRun, BranchTraceLines) {
  struct Case {
    const char* id;
    void (*setUp)(VariablesBench&);
    void (*step)(srfs4::Run&);
    std::vector<std::string> expected;
  };
  // In the dependents case the percentage line appears twice because ParamDepend and VAR_DEPEND
  // both write it, each with the cap still in UVT (384). Only TopeDepend turns it into money.
  const Case cases[] = {
      {"dependents by percentage",
       [](VariablesBench& b) {
         b.variable(3, 1);
         b.r.PRF.Vrb_Dep = 3;
         b.r.LOC.ING_BRUT = 60'000'000;
       },
       VAR_DEPEND,
       {" VARIABLE DEPENDIENTES 3 Valor 1",
        " RteBaseMes      TopDepend 0 DENOM_4$ 6 Ret:TipoTopDep",
        " Nuevo TopDepend 384 DENOM_2$ 12 RetVlrUVT 32000",
        "    Total de Ingresos Brutos  60000000 DENOM_1$ 6 DENOM_2$ 12 DENOM_3$ 6 DENOM_4$ 6 "
        "Ret:DenDep DV",
        "    Variable de Dependientes  6000000 TopDepend 384 Ingresos brutos 60000000 PorcDep 0.1",
        "    Variable de Dependientes  6000000 TopDepend 384 Ingresos brutos 60000000 PorcDep 0.1",
        " BuscBaseDep RetAgrupBaseDep",
        "    Variable de Dependientes  6000000 TopDepend 12288000 valor uvt 32000"}},
      {"housing variable over its cap",
       [](VariablesBench& b) {
         // The variable becomes 48,000,000 a year, over the cap of 1,200 x 32,000 = 38,400,000, so
         // the capping line is written too.
         b.variable(2, 4'000'000);
         b.r.PRF.N_Var_Trab = 2;
       },
       VAR_VIVIENDA,
       {" VARIABLE VIVIENDA 2 VALOR 4000000 Denom_1$ 6 PRF:VarAnual",
        " BuscBaseViv RetAgrupBaseViv", " TOPE DE VIVIENDA, DedViv$ 48000000 RetTopViv 0",
        " TOPE DE VIVIENDA, DedViv$ 48000000 RetTopViv 1200 DENOM_2$ 12 RetVlrUVT 32000",
        " TOPE DE VIVIENDA, DedViv$ 48000000 RetTopViv 38400000",
        " DESPUES DE VERIFICAR TOPE DE VIVIENDA, DedViv$ 38400000 RetTopViv 38400000",
        " NUEVA VARIABLE VIVIENDA 38400000 Denom_2$ 12", " Deducible Vivienda 38400000"}},
      {"ICETEX from its group",
       [](VariablesBench& b) {
         // A three-letter code is padded to four characters, which explains the double blank after
         // it in the expected lines. Variable 4 has no value and reads as 0; the group supplies
         // the amount.
         b.param("RetAgrupBaseIcetex", "ICE");
         b.payInWindow("ICE", 2'400'000);
         b.r.PRF.Vrb_Icetex = 4;
       },
       VAR_ICETEX,
       {" VAR_ICETEX PRF:Vrb_Icetex 4", " VARIABLE ICETEX 4 VALOR 0 Denom_1$ 6 PRF:VarAnual",
        " BuscBaseIcetex RetAgrupBaseIcetex ICE",
        " Buscar Base de Vivienda por RetAgrupBaseIcetex ICE  wIcetex$ 2400000 DedIcetex$ 2400000 "
        "Denom_2$ 12",
        " TopeICETEX, DedIcetex$ 2400000", " TOPE DE ICETEX, DedIcetex$ 2400000 RetTopIcetex 0",
        " TOPE DE VIVIENDA, DedIcetex$ 2400000 RetTopIcetex 1200 DENOM_2$ 12 RetVlrUVT 32000",
        " TOPE DE ICETEX, DedIcetex$ 2400000 RetTopIcetex 38400000",
        " NUEVA VARIABLE ICETEX 2400000 Denom_2$ 12"}},
      {"prepaid health from its group",
       [](VariablesBench& b) {
         b.param("RetAgrupBaseSal", "PRE");
         b.payInWindow("PRE", 2'400'000);
         b.r.PRF.Vrb_Sld = 1;
       },
       VAR_SALUD,
       {" VARIABLE SALUD 1 VALOR 0 PRF:VarAnual", " RetAgrupBaseSal PRE  DedSld$ 0",
        " BuscBaseSalud RetAgrupBaseSal PRE",
        " Buscar Base de Salud por Agrupacion RetAgrupBaseSal PRE  wSalud$ 2400000 F_I$ 01.01.2026 "
        "LOC:F_FIN 30.06.2026",
        " Buscar Base de Salud por Agrupacion RetAgrupBaseSal PRE  wSalud$ 2400000 DedSld$ 2400000 "
        "DENOM_2$ 12",
        " DedSld$ 2400000", " Rev_Ded_Sal NUEVA VARIABLE SALUD 1 VALOR 2400000 DENOM_2$ 12",
        " TOPE SALUD, DedSld$ 2400000", " Nuevo TopSalud 192 DENOM_2$ 12",
        "     Variable de Salud  2400000 TopSalud 6144000 valor uvt 32000",
        "     Variable de Salud  2400000 TopSalud 6144000"}},
      {"research, annual flag",
       [](VariablesBench& b) {
         b.variable(5, 1'200'000);
         b.r.PRF.Vrb_Invest = 5;
         // The flag field is padded with blanks, which annualFlag ignores, so this still selects
         // the division 1,200,000 / 12.
         b.r.PRF.VarAnual = fixed("S", 5);
       },
       VAR_INVEST,
       {" VAR_INVEST PRF:Vrb_Invest 5 DedInvest$ 0",
        " VARIABLE INVESTIGACION 5 VALOR 1200000 Denom_2$ 12 PRF:VarAnual S",
        " FIN VAR_INVEST PRF:Vrb_Invest 5 DedInvest$ 100000 Denom_2$ 12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    VariablesBench b;
    c.setUp(b);
    b.load();
    c.step(b.r);
    EXPECT_EQ(b.lines(), c.expected);
  }
}

// The split-cap rule's own lines, and none while tracing is off.
TEST(WorkerVariablesRun, SplitCapTraceLines) {
  // The deduction is checked under both flags, since tracing must not change the result. With the
  // flag at 0 even the direct lines are absent.
  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    VariablesBench b;
    b.param("Ret:TopSalud", "2000000");
    b.variable(1, 1'000'000);
    b.r.PRF.Vrb_Sld = 1;
    b.r.PrfFechaCorteE = day(2026, 6, 30);
    b.r.traceFlag = flag;
    b.load();
    VAR_TRAB(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.DedSld, 2'000'000);
    if (flag == 0) {
      EXPECT_TRUE(b.lines().empty());
      continue;
    }
    const auto lines = b.lines();
    // Only the lines particular to the money cap are checked, each exactly once: 1,000,000 x 12 =
    // 12,000,000 is cut to 2,000,000.
    for (const char* expected : {" Ret:TopSalud 2000000 PrfFechaCorteE 30.06.2026",
                                 "     Variable de Salud  12000000 TopSalud 2000000",
                                 "     Variable de Salud despues de Tope 2000000 TopSalud 2000000"})
      EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected;
  }
}

TEST(WorkerVariablesRun, FailedLogAddsDirectAndThroughTheWriter) {
  VariablesBench b;
  // One prefix is written by traceDirect and the other by trace, so the two ways of handling a
  // failed write are seen in one run. The calculation goes on after both.
  b.faults.failLogLinesStarting = {" VARIABLE DEPENDIENTES ", " Nuevo TopDepend "};
  b.variable(3, 1);
  b.r.PRF.Vrb_Dep = 3;
  b.r.LOC.ING_BRUT = 60'000'000;
  b.load();
  VAR_TRAB(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.DedDep, 6'000'000);
  EXPECT_EQ(b.count(" VARIABLE DEPENDIENTES "), 0);  // direct: lost
  EXPECT_EQ(b.count(" Nuevo TopDepend "), 0);
  EXPECT_EQ(b.count("log lleno RRU "), 1);  // through the writer: replaced
}

}  // namespace
}  // namespace srfs4
