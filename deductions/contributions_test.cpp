// Pension contributions: the mandatory contributions over their own window
// (and its move to the hire date), the voluntary contributions with their
// percentage cap, and the split window at the cut-off date.
#include <cstdio>
#include <gtest/gtest.h>

#include "deductions/deductions.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::day;
using testing::StepBench;

// 100 of group STP on the 15th of every month from January to June 2026.
void monthlyPayments(StepBench& b, const std::string& group, double value = 100) {
  // The 15th lies clear of month ends, so a window of whole months holds exactly 100 per month and
  // a cut-off at 31 March splits the default total into 300 and 300.
  for (int m = 1; m <= 6; ++m) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-%02d-15", m);
    b.pay(group, "C" + group, date, value);
  }
}

TEST(MandatoryContributions, BlankGroupAsksNothingAndWritesOneLine) {
  StepBench b;
  b.r.RetDed_STP = fixed("", 4);
  // Non-zero start values show that the amounts are cleared before the blank group ends the
  // routine, so nothing is carried over from an earlier employee.
  b.r.wb.WdedSTP = 55;
  b.r.wb.WdedSTP11 = 5;
  calculaDeducSTP(b.r);
  EXPECT_EQ(b.r.wb.WdedSTP, 0);
  EXPECT_EQ(b.r.wb.WdedSTP11, 0);
  const auto lines = b.lines();
  // The heading line is written before the group is tested. VAL_FECHAS is not reached, so its
  // parameters are not read and its lines are missing.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            " calculaDeducSTP Deduciones Obligatorias (AFP - FSP) de agrupacion RetDed_STP " +
                std::string(4, ' ') + " F_I$ 01.01.2026 LOC:F_FIN 30.06.2026");
}

// Unlike calculaDeducSTP, calculaDeducObl tests the group before its first trace call, so a blank
// group leaves no line at all. The amounts are still reset first.
TEST(VoluntaryContributions, BlankGroupGivesZeroWithoutLines) {
  StepBench b;
  b.r.RetSemPen = fixed("", 4);
  b.r.wb.wDedObl = 9;
  b.r.wb.wDedObl12 = 9;
  calculaDeducObl(b.r);
  EXPECT_EQ(b.r.wb.wDedObl, 0);
  EXPECT_EQ(b.r.wb.wDedObl12, 0);
  EXPECT_TRUE(b.lines().empty());
}

// The contribution window and the hire date.
TEST(MandatoryContributions, WindowMovesOnlyForHireStrictlyInsideConfiguredWindow) {
  struct Case {
    const char* id;
    const char* from;  // "Prf:FechainiST" ("" = not set)
    const char* to;    // "Prf:FechafinST"
    int32_t hired;
    int32_t expectedStart;
    int32_t expectedEnd;
    // 1 when at least one end came from the employee's window; VAL_FECHAS then returns before it
    // looks at the hire date.
    int salir;
    double expected;  // contributions of the window
  };
  // Hired on 10 March, the payments of March to June count: 400. The comparison is strict at both
  // ends: a hire on 30 June leaves the start at 1 January, where an inclusive test would shrink
  // the window to that single day and the total to 0. In the two rows with a missing end the hire
  // date also lies inside the window, yet it is ignored: February to June and January to May give
  // 500 each.
  const Case cases[] = {
      {"inside", "2026-01-01", "2026-06-30", day(2026, 3, 10), day(2026, 3, 10), day(2026, 6, 30),
       0, 400},
      {"on start", "2026-01-01", "2026-06-30", day(2026, 1, 1), day(2026, 1, 1), day(2026, 6, 30),
       0, 600},
      {"on end", "2026-01-01", "2026-06-30", day(2026, 6, 30), day(2026, 1, 1), day(2026, 6, 30), 0,
       600},
      {"before", "2026-01-01", "2026-06-30", day(2019, 5, 1), day(2026, 1, 1), day(2026, 6, 30), 0,
       600},
      {"start missing", "", "2026-06-30", day(2026, 3, 10), day(2026, 2, 1), day(2026, 6, 30), 1,
       500},
      {"end missing", "2026-01-01", "", day(2026, 3, 10), day(2026, 1, 1), day(2026, 5, 31), 1,
       500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StepBench b;
    b.param("Prf:FechainiST", c.from);
    b.param("Prf:FechafinST", c.to);
    monthlyPayments(b, "STP");
    b.r.RetDed_STP = fixed("STP", 4);
    b.r.EMP.F_ANTIGUEDAD = c.hired;
    // The employee's window is narrower than the configured one at both ends, so the expected
    // dates tell which source each end was taken from.
    b.r.wb.F_I = day(2026, 2, 1);
    b.r.LOC.F_FIN = day(2026, 5, 31);
    b.load();
    calculaDeducSTP(b.r);
    EXPECT_EQ(b.r.Prf_FechainiST, c.expectedStart);
    EXPECT_EQ(b.r.Prf_FechafinST, c.expectedEnd);
    EXPECT_EQ(b.r.wb.salir, c.salir);
    EXPECT_DOUBLE_EQ(b.r.wb.WdedSTP, c.expected);
    // The report text is made from the same accumulated amount, before the test for a positive
    // total.
    EXPECT_EQ(b.r.RPT.DED_STP, picture(c.expected, "n12"));
    // The hire-date lines are written only for a fully configured window.
    EXPECT_EQ(b.count(" NUEVA POR INGRESO Prf:FechainiST "), c.salir == 0 ? 1 : 0);
  }
}

TEST(MandatoryContributions, TraceLinesOfAConfiguredWindow) {
  StepBench b;
  b.param("Prf:FechainiST", "2026-01-01");
  b.param("Prf:FechafinST", "2026-06-30");
  monthlyPayments(b, "STP");
  b.r.RetDed_STP = fixed("STP", 4);
  b.r.EMP.F_ANTIGUEDAD = day(2026, 3, 10);
  b.load();
  calculaDeducSTP(b.r);
  // The blank line comes from calculaDeducSTP just before it calls VAL_FECHAS. The employee line
  // appears twice, once with the parameters as read and once before the hire-date test; only the
  // NUEVA POR INGRESO line shows the moved start. STP is four characters wide, hence the two
  // spaces after it. Without a cut-off date the routine ends after the total, so no lines for the
  // halves follow.
  const std::vector<std::string> expected = {
      " calculaDeducSTP Deduciones Obligatorias (AFP - FSP) de agrupacion RetDed_STP STP  F_I$ "
      "01.01.2026 LOC:F_FIN 30.06.2026",
      "",
      " Para el Empleado E001 EN VAL_FECHAS Prf:FechainiST 01.01.2026 Prf:FechafinST 30.06.2026 "
      "F_I$ 01.01.2026 LOC:F_FIN 30.06.2026",
      " salir# 0 Prf:FechainiST 01.01.2026 Prf:FechafinST 30.06.2026 F_I$ 01.01.2026 LOC:F_FIN "
      "30.06.2026",
      " Para el Empleado E001 EN VAL_FECHAS Prf:FechainiST 01.01.2026 Prf:FechafinST 30.06.2026",
      " NUEVA POR INGRESO Prf:FechainiST 10.03.2026 Prf:FechafinST 30.06.2026",
      " calculaDeducSTP Deduciones Obligatorias (AFP - FSP) 400 de Agrupacion STP  entre el "
      "10.03.2026 y el 30.06.2026",
      " Deduciones Obligatorias (AFP - FSP) 400",
  };
  EXPECT_EQ(b.lines(), expected);
}

TEST(MandatoryContributions, NegativeTotalIsZeroButShowsInReportText) {
  StepBench b;
  // Neither window parameter is set, so VAL_FECHAS falls back to the employee's window, January to
  // June on this bench, and the February payment lies inside it.
  b.pay("STP", "CSTP", "2026-02-15", -250);
  b.r.RetDed_STP = fixed("STP", 4);
  b.load();
  calculaDeducSTP(b.r);
  EXPECT_EQ(b.r.wb.WdedSTP, 0);
  // RPT:DED_STP is filled before the sign is tested, so it keeps -250 although WdedSTP$ is set to
  // 0. Moving that assignment below the test would change the report.
  EXPECT_EQ(b.r.RPT.DED_STP, picture(-250, "n12"));
  EXPECT_EQ(b.count(" Deduciones Obligatorias (AFP - FSP) "), 0);
}

TEST(MandatoryContributions, SplitWindowHalvesAreForTheTraceOnly) {
  struct Case {
    const char* id;
    // Only their sign matters to calculaDeducSTP: a half is accumulated when its denominator is
    // positive and otherwise keeps the 0 set at the start. They divide nothing there.
    double denom21, denom22;
    double first, second;
  };
  const Case cases[] = {
      {"both halves", 3, 3, 300, 300},
      {"no first half", 0, 3, 0, 300},
      {"no second half", 3, 0, 300, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StepBench b;
    monthlyPayments(b, "STP");
    b.r.RetDed_STP = fixed("STP", 4);
    b.r.PrfFechaCorte = day(2026, 3, 31);
    b.r.wb.Denom21 = c.denom21;
    b.r.wb.Denom22 = c.denom22;
    b.load();
    calculaDeducSTP(b.r);
    // The total comes from its own accumulation over the whole window, not from adding the halves,
    // so it stays 600 even when a half is skipped.
    EXPECT_DOUBLE_EQ(b.r.wb.WdedSTP, 600);
    EXPECT_DOUBLE_EQ(b.r.wb.WdedSTP11, c.first);
    EXPECT_DOUBLE_EQ(b.r.wb.WdedSTP12, c.second);
    EXPECT_EQ(b.count(" WdedSTP12$ "), c.denom22 > 0 ? 1 : 0);
    // The second half starts on the day after the cut-off date, 1 April, so that a payment made on
    // 31 March itself would not be counted in both halves.
    if (c.denom22 > 0) {
      EXPECT_TRUE(testing::hasLineStarting(
          b.lines(),
          " WdedSTP12$ 300 de Agrupacion STP  entre el 01.04.2026 y el 30.06.2026 "
          "divisor Denom22$ 3 divisor 6"));
    }
  }
}

// The percentage cap of the voluntary contributions.
TEST(VoluntaryContributions, PercentageCap) {
  struct Case {
    const char* id;
    const char* flag;  // "RetTopeDedObl" ("" = not set)
    double prcObl;
    double devengados;  // W_VLRAGDEV$
    double base;        // LOC:BASEVLR
    double contributions;
    double expected;
  };
  // In the first row 30 % is taken of W_VLRAGDEV$ (3,000,000) although LOC:BASEVLR would allow
  // 6,000,000; the income is used only when W_VLRAGDEV$ is not positive. The flag is compared
  // exactly, so a lower-case "s" turns the cap off. A percentage of 0 also means no cap, not a cap
  // of 0.
  const Case cases[] = {
      {"cap on the devengados group", "S", 30, 10'000'000, 20'000'000, 5'000'000, 3'000'000},
      {"cap on the income", "S", 30, 0, 20'000'000, 8'000'000, 6'000'000},
      {"blank flag counts as S", "", 30, 0, 20'000'000, 8'000'000, 6'000'000},
      {"under the cap", "S", 30, 0, 20'000'000, 5'000'000, 5'000'000},
      {"exactly the cap", "S", 30, 0, 20'000'000, 6'000'000, 6'000'000},
      {"lower-case s: no cap", "s", 30, 0, 20'000'000, 8'000'000, 8'000'000},
      {"N: no cap", "N", 30, 0, 20'000'000, 8'000'000, 8'000'000},
      {"percentage 0: no cap", "S", 0, 0, 20'000'000, 8'000'000, 8'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StepBench b;
    if (*c.flag) b.param("RetTopeDedObl", c.flag);
    b.r.PRF.Prc_Obl = c.prcObl;
    b.r.wb.W_VLRAGDEV = c.devengados;
    b.r.LOC.BASEVLR = c.base;
    // The amount is set directly because calculaDeducObl would reset it to 0 for a blank group or
    // a total that is not positive.
    b.r.wb.wDedObl = c.contributions;
    calculaTopDeducObl(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedObl, c.expected);
    // BASEVLR$ is chosen before the flag and the percentage are tested, so it is checked in the
    // rows without a cap as well.
    EXPECT_DOUBLE_EQ(b.r.wb.BASEVLR, c.devengados > 0 ? c.devengados : c.base);
  }
}

// With a split window the capped halves replace the total, also when a half
// was never accumulated; with the cap off the whole-window amount stays.
TEST(VoluntaryContributions, SplitWindowWithoutFirstHalf) {
  struct Case {
    const char* id;
    const char* flag;
    double expected;
  };
  // No cap binds here: 30 % is 300,000 of the whole income and 150,000 of each half. The drop from
  // 600 to 300 comes only from replacing the total by the sum of the halves, 0 + 300. With "N" the
  // routine returns before that step.
  const Case cases[] = {{"cap on", "S", 300}, {"cap off", "N", 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StepBench b;
    b.param("RetTopeDedObl", c.flag);
    monthlyPayments(b, "PEN");
    b.r.RetSemPen = fixed("PEN", 4);
    b.r.PrfFechaCorte = day(2026, 3, 31);
    // Skips the accumulation of January to March, so wDedObl11$ stays 0 while the whole-window
    // total still includes those payments.
    b.r.wb.Denom21 = 0;
    b.r.wb.Denom22 = 3;
    b.r.PRF.Prc_Obl = 30;
    b.r.LOC.BASEVLR = 1'000'000;
    b.r.wb.W_VLR11 = 500'000;
    b.r.wb.W_VLR12 = 500'000;
    b.load();
    calculaDeducObl(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedObl, 600);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedObl11, 0);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedObl12, 300);
    calculaTopDeducObl(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedObl, c.expected);
  }
}

TEST(VoluntaryContributions, SplitWindowCapsEachHalfAgainstItsIncome) {
  StepBench b;
  b.param("RetTopeDedObl", "S");
  monthlyPayments(b, "PEN", 1'000'000);
  b.r.RetSemPen = fixed("PEN", 4);
  b.r.PrfFechaCorte = day(2026, 3, 31);
  b.r.wb.Denom21 = 3;
  b.r.wb.Denom22 = 3;
  b.r.PRF.Prc_Obl = 30;
  b.r.LOC.BASEVLR = 30'000'000;  // whole-window cap 9,000,000 does not bind
  b.r.wb.W_VLR11 = 5'000'000;    // first-half cap 1,500,000 binds
  b.r.wb.W_VLR12 = 25'000'000;   // second-half cap 7,500,000 does not
  b.load();
  // This call must come first: it clears and fills the total and both halves, which
  // calculaTopDeducObl then lowers in place.
  calculaDeducObl(b.r);
  calculaTopDeducObl(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.MxmObl11, 1'500'000);
  EXPECT_DOUBLE_EQ(b.r.wb.wDedObl11, 1'500'000);
  EXPECT_DOUBLE_EQ(b.r.wb.wDedObl12, 3'000'000);
  // The halves add up to 1,500,000 + 3,000,000. The 4,500,000 left unused under the second cap
  // does not help the first half, so the result is lower than the 6,000,000 that the whole-window
  // cap alone would allow.
  EXPECT_DOUBLE_EQ(b.r.wb.wDedObl, 4'500'000);
  EXPECT_TRUE(testing::hasLineStarting(
      b.lines(),
      " Tope Maximo MxmObl11$ 1500000 wDedObl11$ 1500000 Tope Maximo MxmObl12$ 7500000 "
      "wDedObl12$ 3000000"));
}

TEST(VoluntaryContributions, TraceLinesOfASplitWindow) {
  StepBench b;
  b.param("RetTopeDedObl", "S");
  // 6,000,000 falls before the cut-off and 1,000,000 after it. The whole-window cap of 9,000,000
  // lets the 7,000,000 through, but the first half may keep only 30 % of 10,000,000 = 3,000,000,
  // which gives 3,000,000 + 1,000,000 = 4,000,000.
  b.pay("PEN", "CPEN", "2026-02-10", 6'000'000);
  b.pay("PEN", "CPEN", "2026-05-10", 1'000'000);
  b.r.RetSemPen = fixed("PEN", 4);
  b.r.PrfFechaCorte = day(2026, 3, 31);
  b.r.wb.Denom21 = 3;
  b.r.wb.Denom22 = 3;
  b.r.PRF.Prc_Obl = 30;
  b.r.LOC.BASEVLR = 30'000'000;
  b.r.wb.W_VLR11 = 10'000'000;
  b.r.wb.W_VLR12 = 20'000'000;
  b.load();
  calculaDeducObl(b.r);
  calculaTopDeducObl(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.wDedObl, 4'000'000);
  // The lines of calculaDeducObl come first, up to the one with both halves, then those of
  // calculaTopDeducObl. The percentage shows as 30 where PRF:Prc_Obl is printed and as 0.3 where
  // the rate is. "Calcula Tope" is written before the halves are lowered and still shows 6000000;
  // the last line shows 3000000. The new total of 4,000,000 is set after that line and appears in
  // none, which is why the test checks the field itself.
  const std::vector<std::string> expected = {
      "",
      " calculaDeducObl Deduciones AFC y APV 7000000 de Agrupacion PEN  entre el 01.01.2026 y el "
      "30.06.2026",
      " Deduciones Deduciones AFC y APV 7000000",
      " wDedObl11$ 6000000 de Agrupacion PEN  entre el 01.01.2026 y el 31.03.2026 divisor "
      "Denom21$ 3 divisor 6",
      " wDedObl12$ 1000000 de Agrupacion PEN  entre el 01.04.2026 y el 30.06.2026 divisor "
      "Denom22$ 3 divisor 6",
      " wDedObl11$ 6000000 wDedObl12$ 1000000",
      " calculaTopDeducObl LOC:BASEVLR  W_VLRAGDEV$",
      " calculaTopDeducObl LOC:BASEVLR 30000000 W_VLRAGDEV$ 0",
      " W_VLRAGDEV$ 0 PRF:Prc_Obl 30 RetTopeDedObl S LOC:BASEVLR 30000000",
      " Inicia calculaTopDeducObl Tope Maximo DeducObl 9000000 Base 30000000 Base BASEVLR$ "
      "30000000 Porcentaje Maximo DeducObl  0.3 Deducciones Obligatoria 7000000",
      " Tope Maximo DeducObl 9000000 Deducciones Obligatoria 7000000 PrfFechaCorte 31.03.2026",
      " Calcula Tope MxmObl11$ 3000000 W_VLR11$ 10000000 wDedObl11$ 6000000 Calcula Tope "
      "MxmObl12$ 6000000 W_VLR12$ 20000000 wDedObl12$ 1000000 Porc Maximo DeducObl  0.3",
      " Tope Maximo MxmObl11$ 3000000 wDedObl11$ 3000000 Tope Maximo MxmObl12$ 6000000 "
      "wDedObl12$ 1000000",
  };
  EXPECT_EQ(b.lines(), expected);
}

}  // namespace
}  // namespace srfs4
