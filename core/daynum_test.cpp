// Day numbers, ISO dates and the commercial day count.
#include "core/daynum.h"

#include <gtest/gtest.h>
#include <limits>

namespace srfs4 {
namespace {

// Pins the day number functions to known calendar facts and to the edges where they change
// behaviour. Dates are turned into day numbers and back, read from and written to ISO text, and
// counted in 360-day years, with dayNumber supplying most of the expected values. Its origin is
// therefore fixed first, with literal numbers, since an error there could cancel out in the tests
// that compare two of its results.
TEST(DayNumber, HasItsOrigin) {
  EXPECT_EQ(dayNumber(1800, 12, 28), 1);
  EXPECT_EQ(dayNumber(1800, 12, 31), 4);
  EXPECT_EQ(dayNumber(1801, 1, 1), 5);
  EXPECT_EQ(dayNumber(1800, 12, 27), 0);
  EXPECT_EQ(dayNumber(1700, 1, 1), 0);
}

TEST(DayNumber, RoundTripsCivilDates) {
  const struct {
    int y, m, d;
  } cases[] = {{1801, 1, 1},   {1900, 2, 28}, {1900, 3, 1},  {2000, 2, 29}, {2024, 2, 29},
               {2025, 12, 31}, {2026, 1, 1},  {2026, 6, 30}, {9999, 12, 31}};
  // The dates sit around the leap rules and the limits: 1900 has no 29 February, 2000 and 2024
  // have one, and 9999 is the last year accepted.
  for (const auto& c : cases) {
    int32_t n = dayNumber(c.y, c.m, c.d);
    ASSERT_GT(n, 0) << c.y << "-" << c.m << "-" << c.d;
    CivilDate back = civilDate(n);
    EXPECT_EQ(back.year, c.y);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
    EXPECT_EQ(yearOf(n), c.y);
    EXPECT_EQ(monthOf(n), c.m);
    EXPECT_EQ(dayOf(n), c.d);
  }
  EXPECT_EQ(dayNumber(2026, 3, 1) - dayNumber(2026, 2, 28), 1);
  EXPECT_EQ(dayNumber(2024, 3, 1) - dayNumber(2024, 2, 28), 2);
}

TEST(DayNumber, RefusesImpossibleDates) {
  EXPECT_EQ(dayNumber(2025, 2, 29), 0);
  // 1900 is divisible by 100 but not by 400, so it is no leap year.
  EXPECT_EQ(dayNumber(1900, 2, 29), 0);
  EXPECT_EQ(dayNumber(2026, 4, 31), 0);
  EXPECT_EQ(dayNumber(2026, 13, 1), 0);
  EXPECT_EQ(dayNumber(2026, 0, 1), 0);
  EXPECT_EQ(dayNumber(2026, 1, 0), 0);
  const CivilDate none = civilDate(0);
  EXPECT_EQ(none.year, 0);
  EXPECT_EQ(civilDate(-3).month, 0);
}

TEST(DayNumber, ParsesIsoDates) {
  EXPECT_EQ(parseIsoDate("2026-01-31"), dayNumber(2026, 1, 31));
  EXPECT_EQ(parseIsoDate("2026-01-31 10:20:30"), dayNumber(2026, 1, 31));
  EXPECT_EQ(parseIsoDate("2026-01-31T10:20:30"), dayNumber(2026, 1, 31));
  EXPECT_EQ(parseIsoDate(""), 0);
  EXPECT_EQ(parseIsoDate("   "), 0);
  // Here 2026-01-31x fails on its eleventh character, and 1700-01-01 is a real date that lies
  // before the origin.
  for (const char* bad : {"2026-02-30", "2026-1-31", "31/01/2026", "2026-01-31x", "abcd-ef-gh",
                          "1700-01-01", "2026-01"})
    EXPECT_EQ(parseIsoDate(bad), std::nullopt) << bad;
  EXPECT_EQ(isoDate(dayNumber(2026, 6, 30)), "2026-06-30");
  EXPECT_EQ(isoDate(0), "");
}

TEST(DayNumber, CountsCommercialDays) {
  const struct {
    const char* id;
    int32_t a, b, days;
  } cases[] = {
      {"one day", dayNumber(2026, 1, 1), dayNumber(2026, 1, 1), 1},
      {"a month", dayNumber(2026, 1, 1), dayNumber(2026, 1, 30), 30},
      {"31st counts as 31", dayNumber(2026, 1, 1), dayNumber(2026, 1, 31), 31},
      {"31 Jan to 1 Mar", dayNumber(2026, 1, 31), dayNumber(2026, 3, 1), 31},
      {"February", dayNumber(2026, 2, 1), dayNumber(2026, 2, 28), 28},
      {"15 Jan to 14 Mar", dayNumber(2026, 1, 15), dayNumber(2026, 3, 14), 60},
      {"half year", dayNumber(2026, 1, 1), dayNumber(2026, 6, 30), 180},
      {"thirteen months", dayNumber(2024, 12, 1), dayNumber(2025, 12, 30), 390},
      {"a year across Decembers", dayNumber(2025, 12, 1), dayNumber(2026, 11, 30), 360},
      {"backwards", dayNumber(2026, 3, 1), dayNumber(2026, 2, 1), -29},
  };
  // Thirteen months works out as 360 + 0 + 29 + 1 = 390, and the backwards case as 0 - 30 + 0 + 1
  // = -29: a reversed span is counted, not refused.
  for (const auto& c : cases) EXPECT_EQ(commercialDays(c.a, c.b), c.days) << c.id;
}

TEST(DayNumber, TruncatesRealDays) {
  EXPECT_EQ(truncDay(80000.9), 80000);
  // Truncation goes towards zero; a floor would give -4.
  EXPECT_EQ(truncDay(-3.7), -3);
  EXPECT_EQ(truncDay(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(truncDay(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(truncDay(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(DayNumber, ReadsTheClock) {
  // The clock is not fixed here, so the test checks bounds. A failed clock read gives day 0, which
  // this line would catch.
  EXPECT_GT(today(), dayNumber(2020, 1, 1));
  int32_t s = nowSeconds();
  EXPECT_GE(s, 0);
  EXPECT_LE(s, 86399);
}

}  // namespace
}  // namespace srfs4
