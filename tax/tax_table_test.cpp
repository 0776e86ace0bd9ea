// The monthly base in UVT, the table look-up and the new percentage, against
// a real host database.
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "core/picture.h"
#include "tax/tax.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::StepBench;

// Class T1: 0-95 UVT at 0 %, 95-150 at 19 %, 150-360 at 28 % less 150 plus
// 10 UVT, over 360 at 33 % less 360 plus 69 UVT.
void table(StepBench& b) {
  // The arguments after the class are the lower and upper bound in UVT, the rate, the UVT
  // subtracted and the UVT added.
  b.fx.taxRow("T1", 0, 95, 0, 0, 0);
  b.fx.taxRow("T1", 95, 150, 19, 95, 0);
  b.fx.taxRow("T1", 150, 360, 28, 150, 10);
  // No upper bound: the last row takes every larger base.
  b.fx.taxRow("T1", 360, std::nullopt, 33, 360, 69);
}

// Leaves the run ready for Ubica_RFT. The taxable base must be n15 text, because Ubica_RFT reads
// it back from that picture.
void prepare(StepBench& b, double periodBase, double months, double uvt = 32000) {
  table(b);
  b.load();
  b.r.PRF.Clase_TImp = "T1";
  b.r.RetVlrUVT = uvt;
  // A divisor of 0 makes tableLookUp fall back to RetVlrUVT; a test that wants its own divisor
  // sets it after this call.
  b.r.RetVlrUVTDiv = 0;
  b.r.wb.Denom_1 = months;
  b.r.RPT.BASE_GRAV = picture(periodBase, "n15");
}

// 30,000,000 / 6 months = 5,000,000, and / 32,000 = 156.25 UVT, in the 28 % row. The tax is
// (156.25 - 150) x 0.28 + 10 = 11.75 UVT, and 11.75 / 156.25 x 100 = 7.52 %.
TEST(Ubica_RFT, WorkedExample) {
  StepBench b;
  prepare(b, 30000000, 6);
  b.r.EMP.Porc_Ret = 12.5;
  Ubica_RFT(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.wBaseconvertir, 5000000);
  EXPECT_DOUBLE_EQ(b.r.wb.wBaseTabla, 156.25);
  EXPECT_EQ(b.r.wb.w_TImp, 1);
  EXPECT_NEAR(b.r.wb.Impuesto, 11.75, 1e-12);
  EXPECT_NEAR(b.r.wb.wTarifa, 7.52, 1e-12);
  EXPECT_EQ(b.r.RPT.RFTE_ACT, "   7.52");
  EXPECT_EQ(b.r.RPT.BASE, "        156.25");
  // The earlier percentage comes from EMP.Porc_Ret and plays no part in the new one.
  EXPECT_EQ(b.r.RPT.RFTE_ANT, "  12.50");
  EXPECT_DOUBLE_EQ(b.r.RetVlrUVTDiv, 32000);  // replaced for the rest of the run
  EXPECT_EQ(b.count(" Base de Tabla 156.25 wBaseconvertir$  5000000 w_TImp#  1 PRF:Clase_TImp T1"
                    " VlrUVT 32000 RetVlrUVTDiv 32000"),
            1);
  EXPECT_EQ(b.count(" Ubica_RFT % Retencion     7.52 tasa marginal Variable 1 Tabla 28"), 1);
}

// Rounding comes before the look-up, so the rounded base is what selects the row and enters the
// tax. Halves go away from zero even when the binary quotient falls just short: 40,200 / 40,000
// must give 1.01.
TEST(Ubica_RFT, BaseInUvtRoundsToTheCent) {
  const struct {
    const char* id;
    double periodBase, months, uvtDiv, baseUvt;
  } cases[] = {
      {"under half a cent rounds down", 6000150, 1, 40000, 150.0},     // 150.00375
      {"half a cent rounds away", 6000200, 1, 40000, 150.01},          // 150.005
      {"half a cent held below it in binary", 40200, 1, 40000, 1.01},  // 1.00499999...
      {"RetVlrUVTDiv of the policy", 30000000, 6, 31250, 160},
      {"thirds", 10000000, 3, 32000, 104.17},  // 104.1666...
  };
  for (const auto& c : cases) {
    StepBench b;
    prepare(b, c.periodBase, c.months);
    b.r.RetVlrUVTDiv = c.uvtDiv;
    Ubica_RFT(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wBaseTabla, c.baseUvt) << c.id;
    // A positive divisor is left as it was; only one that is not positive is replaced.
    EXPECT_DOUBLE_EQ(b.r.RetVlrUVTDiv, c.uvtDiv) << c.id;
  }
}

TEST(Ubica_RFT, NoRowOrAZeroRateGivesZero) {
  {  // a class with no rows
    StepBench b;
    prepare(b, 30000000, 6);
    b.r.PRF.Clase_TImp = "ZZ";
    // A marker value: tableLookUp returns before it assigns Impuesto when no row is found, so 42
    // must survive.
    b.r.wb.Impuesto = 42;
    Ubica_RFT(b.r);
    EXPECT_EQ(b.r.wb.w_TImp, 0);
    EXPECT_EQ(b.r.RPT.RFTE_ACT, "   0.00");
    // The base in UVT is worked out before the look-up and reported even without a row.
    EXPECT_EQ(b.r.RPT.BASE, "        156.25");
    EXPECT_EQ(b.r.wb.Impuesto, 42) << "not written without a row";
    EXPECT_EQ(b.count(" Base de Tabla  Tasa"), 0);
    // The second trace line of tableLookUp comes after the return for a missing row.
    EXPECT_EQ(b.count(" Base de Tabla 156.25 Tasa Marginal"), 0);
  }
  {  // the 0 % row
    StepBench b;
    prepare(b, 12000000, 6);  // 62.5 UVT
    Ubica_RFT(b.r);
    // Unlike the class without rows, a row is found here, so Impuesto is written: (62.5 - 0) x 0 +
    // 0 = 0.
    EXPECT_EQ(b.r.wb.w_TImp, 1);
    EXPECT_EQ(b.r.wb.Impuesto, 0);
    EXPECT_EQ(b.r.RPT.RFTE_ACT, "   0.00");
  }
}

// Each case ends with a base of 0 UVT, and the row still yields a tax of 5 UVT. Dividing 5 by 0
// would give infinity, so the percentage is set to 0 whenever the base is not positive.
TEST(Ubica_RFT, ZeroMonthsOrZeroBaseGiveAPercentageOfZero) {
  const struct {
    const char* id;
    double periodBase, months;
  } cases[] = {
      {"no months", 30000000, 0},
      {"negative months", 30000000, -2},
      {"zero base", 0, 6},
  };
  for (const auto& c : cases) {
    StepBench b;
    b.fx.taxRow("T1", 0, 95, 10, 0, 5);  // a row that covers 0 and adds UVT
    b.load();
    b.r.PRF.Clase_TImp = "T1";
    b.r.RetVlrUVT = 32000;
    b.r.wb.Denom_1 = c.months;
    b.r.RPT.BASE_GRAV = picture(c.periodBase, "n15");
    Ubica_RFT(b.r);
    EXPECT_EQ(b.r.wb.wBaseconvertir, 0) << c.id;
    EXPECT_EQ(b.r.wb.wBaseTabla, 0) << c.id;
    EXPECT_EQ(b.r.wb.wTarifa, 0) << c.id;
    EXPECT_EQ(b.r.RPT.RFTE_ACT, "   0.00") << c.id;
    // The picture n-14.2b shows 0 as 14 blanks, whereas n7.2 above writes it as 0.00.
    EXPECT_EQ(b.r.RPT.BASE, std::string(14, ' ')) << c.id;
    EXPECT_TRUE(std::isfinite(b.r.wb.Impuesto)) << c.id;
    // Searches the log too, since intermediate values are written there and could hold an infinity
    // the final fields do not show.
    for (const auto& l : b.lines()) {
      EXPECT_EQ(l.find("inf"), std::string::npos) << c.id << ": " << l;
      EXPECT_EQ(l.find("nan"), std::string::npos) << c.id << ": " << l;
    }
  }
}

}  // namespace
}  // namespace srfs4
