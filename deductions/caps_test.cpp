// The legal caps: voluntary contributions at TopDed UVT and the overall cap
// of deductions and exempt income, with their money overrides.
#include <gtest/gtest.h>

#include "deductions/deductions.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::day;
using testing::StepBench;

// RetVlrUVT is 40,000 on this bench, so the default cap is 3,800 x 40,000 = 152,000,000 and a
// configured 100 UVT gives 4,000,000. Contributions above the cap are lowered to it; those equal
// to it stay as they are.
TEST(VoluntaryContributionCap, UvtCapAndMoneyOverride) {
  struct Case {
    const char* id;
    double topDed;          // TopDed as the employee pass read it
    int32_t cutDateE;       // PrfFechaCorteE
    const char* retTopDed;  // "Ret:TopDed" ("" = not set)
    double contributions;
    double expected;
  };
  // A TopDed of 0 or less falls back to 3,800. Once PrfFechaCorteE is set, TopDed no longer
  // matters: the cap is the money parameter, which has no default behind it, so a missing or zero
  // "Ret:TopDed" lowers positive contributions to 0.
  const Case cases[] = {
      {"default 3,800 UVT binds", 0, 0, "", 160'000'000, 152'000'000},
      {"exactly the default cap", 0, 0, "", 152'000'000, 152'000'000},
      {"configured 100 UVT", 100, 0, "", 5'000'000, 4'000'000},
      {"negative means default", -5, 0, "", 160'000'000, 152'000'000},
      {"money override binds", 0, day(2026, 6, 30), "1000000", 5'000'000, 1'000'000},
      {"money override not set is 0", 0, day(2026, 6, 30), "", 5'000'000, 0},
      {"money override answered 0", 0, day(2026, 6, 30), "0", 5'000'000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StepBench b;
    // Left out rather than set to "0", so that the last two rows test a missing and a zero
    // parameter separately.
    if (*c.retTopDed) b.param("Ret:TopDed", c.retTopDed);
    b.r.TopDed = c.topDed;
    b.r.PrfFechaCorteE = c.cutDateE;
    b.r.wb.wDedObl = c.contributions;
    TopeLegDeducciones(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedObl, c.expected);
  }
}

// The cap is converted to money once per employee: a second employee with
// the same TopDed gets the same cap, not one multiplied twice by the UVT.
TEST(VoluntaryContributionCap, ConvertedOncePerEmployee) {
  StepBench b;
  b.r.TopDed = 100;
  for (int employee = 1; employee <= 2; ++employee) {
    SCOPED_TRACE(employee);
    // The first pass lowers wDedObl$ to 4,000,000, so it is filled again. Left at that figure, the
    // second pass would end at 4,000,000 even with a cap converted twice.
    b.r.wb.wDedObl = 10'000'000;
    TopeLegDeducciones(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedObl, 4'000'000);
    // TopDed must still hold the UVT figure. Had the money amount been written back, the second
    // pass would multiply 4,000,000 by 40,000 again and the 10,000,000 would go through uncapped.
    EXPECT_DOUBLE_EQ(b.r.TopDed, 100);
  }
}

TEST(VoluntaryContributionCap, TraceLines) {
  StepBench b;
  b.r.wb.wDedObl = 160'000'000;
  b.r.RteBaseMes = fixed("S", 4);
  TopeLegDeducciones(b.r);
  // The third line appears only when the default replaces TopDed, and comes before the conversion,
  // so it shows 3800 where the next one shows money. A cut date of 0 prints as nothing, and blanks
  // at the end of a line do not appear.
  const std::vector<std::string> expected = {
      " Inicia TopeLegDeducciones",
      " Inicia TopeLegDeducciones 0 TopDed 0 valor uvt 40000",
      " TopDed 3800 RteBaseMes S",
      " Deduciones 160000000 TopDed 152000000 PrfFechaCorteE",
      " Deducciones con tope Comparado Con Maximo Legal Obligatorio wDedTop$ 152000000 Tope Maximo "
      "Legaol 152000000",
      " Deducciones final 152000000",
  };
  EXPECT_EQ(b.lines(), expected);
}

TEST(OverallCap, PercentageUvtAndMoneyCaps) {
  struct Case {
    const char* id;
    const char* procDed;  // "Prf:ProcDed" ("" = not set)
    const char* topDedF;  // "TopDedF"
    int32_t cutDateE;
    const char* retTopDedF;  // "Ret:TopDedF"
    double baseVorg;         // w_Base_Vorg$
    double total;            // RPT:TOTALDEDUC before
    double expectedCap;      // TOPDED$
    double expectedTotal;    // RPT:TOTALDEDUC after
  };
  // The smaller of two caps wins. For a base of 1,000,000,000 the 40 % is 400,000,000, but 5,040 x
  // 40,000 = 201,600,000 is lower; with 25 % of 200,000,000 = 50,000,000 the 1,000 UVT give
  // 40,000,000. A cut date replaces only the UVT side, and a missing "Ret:TopDedF" makes it 0. A
  // negative base gives a negative cap, which the total follows. TOPDED$ keeps its decimals,
  // 400,000.4, while the total text holds 400,000.
  const Case cases[] = {
      {"40 % binds", "", "", 0, "", 100'000'000, 45'000'000, 40'000'000, 40'000'000},
      {"under the cap", "", "", 0, "", 100'000'000, 35'000'000, 40'000'000, 35'000'000},
      {"exactly the cap", "", "", 0, "", 100'000'000, 40'000'000, 40'000'000, 40'000'000},
      {"5,040 UVT binds", "", "", 0, "", 1'000'000'000, 300'000'000, 201'600'000, 201'600'000},
      {"configured 25 % and 1,000 UVT", "25", "1000", 0, "", 200'000'000, 60'000'000, 40'000'000,
       40'000'000},
      {"money override", "", "", day(2026, 6, 30), "30000000", 100'000'000, 45'000'000, 30'000'000,
       30'000'000},
      {"money override not set", "", "", day(2026, 6, 30), "", 100'000'000, 45'000'000, 0, 0},
      {"negative base", "", "", 0, "", -10'000'000, 5'000'000, -4'000'000, -4'000'000},
      {"cap rounded into the text", "", "", 0, "", 1'000'001, 900'000, 400'000.4, 400'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StepBench b;
    if (*c.procDed) b.param("Prf:ProcDed", c.procDed);
    if (*c.topDedF) b.param("TopDedF", c.topDedF);
    if (*c.retTopDedF) b.param("Ret:TopDedF", c.retTopDedF);
    b.r.PrfFechaCorteE = c.cutDateE;
    b.r.wb.w_Base_Vorg = c.baseVorg;
    // The total is held as text in the n15 picture and TOPE_DEDUCC reads it back with that picture
    // to compare it, so the test must fill it the same way.
    b.r.RPT.TOTALDEDUC = picture(c.total, "n15");
    TOPE_DEDUCC(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.TOPDED, c.expectedCap);
    EXPECT_EQ(b.r.RPT.TOTALDEDUC, picture(c.expectedTotal, "n15"));
  }
}

// Prf:ProcDed 100 means no overall cap: TOPDED$ keeps what it held and the
// total is not touched, however large.
TEST(OverallCap, ProcDed100MeansNoCap) {
  StepBench b;
  b.param("Prf:ProcDed", "100");
  // If the percentage were applied, TOPDED$ would become 100,000,000; staying at 0 shows that the
  // routine returned before working out a cap.
  b.r.wb.TOPDED = 0;
  b.r.wb.w_Base_Vorg = 100'000'000;
  b.r.RPT.TOTALDEDUC = picture(90'000'000, "n15");
  TOPE_DEDUCC(b.r);
  EXPECT_EQ(b.r.wb.TOPDED, 0);
  EXPECT_EQ(b.r.RPT.TOTALDEDUC, picture(90'000'000, "n15"));
  // The blank line and the heading with Prf:ProcDed come before the early return; "TopDedF" is not
  // read after it.
  EXPECT_EQ(b.lines().size(), 2u);
}

TEST(OverallCap, TraceLinesOnlyWhenTracing) {
  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    StepBench b;
    b.r.traceFlag = flag;
    b.r.wb.w_Base_Vorg = 100'000'000;
    b.r.RPT.TOTALDEDUC = picture(45'000'000, "n15");
    TOPE_DEDUCC(b.r);
    const auto lines = b.lines();
    if (flag == 0) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    const std::string total = picture(45'000'000, "n15");
    // TopDedF appears as read (0), with its default (5040) and in money (201600000). The line for
    // a binding UVT cap is absent because 201,600,000 is not below 40,000,000. The total changes
    // only in the last line, after the comparison.
    const std::vector<std::string> expected = {
        "",
        " --TOPE_DEDUCC Prf:ProcDed 40 Rpt:TotalDeduc " + total + " w_Base_Vorg$ 100000000",
        "   TOPDED$ 40000000 Prf:ProcDed 40 w_Base_V$ 0 Rpt:TotalDeduc " + total,
        "   Rpt:TotalDeduc " + total + " valor uvt 40000 TopDedF 0",
        "   Total Deduciones " + total + " TopDedF 5040",
        "   1. Tope Deduciones Salario TOPDED$ 40000000 TopDedF 201600000",
        "   2. Tope deducciones Salario TOPDED$ 40000000 TopDedF UVT 201600000",
        "   3. Tope deducciones Finales TOPDED$ 40000000 Total deducciones Rpt:TotalDeduc " + total,
        "   Rpt:TotalDeduc " + picture(40'000'000, "n15") + " TOPDED$ 40000000",
    };
    EXPECT_EQ(lines, expected);
  }
}

// Lines added directly are lost when their add fails; lines through the trace
// writer are replaced by the error line in a web run.
TEST(OverallCap, FailedLogAddsDirectAndThroughTheWriter) {
  StepBench b;
  b.param("Ret:TopDedF", "30000000");
  b.faults.failLogLinesStarting = {"   TOPDED$ ", "    Ret:TopDedF ", " Deducciones final "};
  b.r.PrfFechaCorteE = day(2026, 6, 30);
  b.r.wb.w_Base_Vorg = 100'000'000;
  b.r.wb.wDedObl = 1'000;
  b.r.RPT.TOTALDEDUC = picture(45'000'000, "n15");
  TopeLegDeducciones(b.r);
  TOPE_DEDUCC(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.TOPDED, 30'000'000);
  EXPECT_EQ(b.count("   TOPDED$ "), 0);
  EXPECT_EQ(b.count("    Ret:TopDedF "), 0);
  EXPECT_EQ(b.count(" Deducciones final "), 0);
  // One error line for each of the two failed lines sent through trace; the failed TOPDED$ line
  // went through traceDirect and leaves nothing behind. The amounts do not depend on the log:
  // TOPDED$ still ends at 30,000,000.
  EXPECT_EQ(b.count("log lleno RRU "), 2);
  EXPECT_EQ(b.count("   Tope deducciones Finales despues Maximo por UVT TOPDED$ 30000000"), 1);
}

}  // namespace
}  // namespace srfs4
