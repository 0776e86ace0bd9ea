// The exempt cap's month split at the cut date and the single-UVT cap, on a
// Run without a database (trace off).
#include <gtest/gtest.h>

#include "core/daynum.h"
#include "core/run.h"
#include "tax/tax.h"

namespace srfs4 {
namespace {

// Short form for the case tables below, giving the day number of a calendar date.
int32_t d(int y, int m, int dd) { return dayNumber(y, m, dd); }

// DenomExc1 is DIAS / 30 scaled by Denom_4 / 12, and DenomExc2 is the rest of Denom_4. With 180
// days and 6 months that is 6 x 6 / 12 = 3, leaving 3. Only the lower end is held at 0, so 540
// days give 9 of 6 months and a rest of -3.
TEST(FECHA_CORTE, SplitsTheExemptMonthsAtTheCutDate) {
  const struct {
    const char* id;
    int32_t start, cut;
    double months;
    double days, before, after;
  } cases[] = {
      {"30 December: 180 days", d(2025, 7, 1), d(2025, 12, 30), 12, 180, 6, 6},
      {"31 December counts as day 31", d(2025, 7, 1), d(2025, 12, 31), 12, 181, 181.0 / 30,
       12 - 181.0 / 30},
      {"six months of the period", d(2025, 7, 1), d(2025, 12, 30), 6, 180, 3, 3},
      {"cut before the window: all after", d(2025, 7, 1), d(2025, 6, 30), 12, 0, 0, 12},
      {"cut well before the window", d(2025, 7, 1), d(2025, 1, 15), 12, -165, 0, 12},
      {"no upper bound past the period", d(2025, 7, 1), d(2026, 12, 30), 6, 540, 9, -3},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    r.wb.F_I = c.start + 0.75;  // a REAL day number is used truncated
    r.PrfFechaCorteE = c.cut;
    r.wb.Denom_4 = c.months;
    // Start values that no case expects, so a result left unwritten shows up.
    r.wb.DenomExc1 = r.wb.DenomExc2 = 99;
    FECHA_CORTE(r);
    EXPECT_DOUBLE_EQ(r.wb.DIAS, c.days) << c.id;
    // MesesExc1 keeps its sign: -165 days stay -5.5 months here, while DenomExc1 is raised to 0.
    EXPECT_DOUBLE_EQ(r.wb.MesesExc1, c.days / 30) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.DenomExc1, c.before) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.DenomExc2, c.after) << c.id;
  }
}

// RetTopeExn is both input and result: a monthly amount goes in, the amount for all the months
// comes out. The default is 32,000 x 240 x 12 = 92,160,000. A second call on the same run would
// multiply by the months again.
TEST(VerTope, CapsAtTheMonthlyAmountOr240UvtTimesTheMonths) {
  const struct {
    const char* id;
    double monthly, uvt, months, cap;
  } cases[] = {
      {"default 240 UVT", 0, 32000, 12, 92160000},
      {"negative amount is the default", -5, 32000, 12, 92160000},
      {"policy amount per month", 5000000, 32000, 12, 60000000},
      {"policy amount, six months", 5000000, 32000, 6, 30000000},
      {"fractional months", 0, 30000, 6.5, 46800000},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    r.RetTopeExn = c.monthly;
    r.RetVlrUVT = c.uvt;
    r.wb.Denom_4 = c.months;
    VerTope(r);
    EXPECT_DOUBLE_EQ(r.RetTopeExn, c.cap) << c.id;
  }
}

}  // namespace
}  // namespace srfs4
