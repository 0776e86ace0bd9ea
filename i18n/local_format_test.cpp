// Figures, dates and times in each language, and instants in a zone.
#include "i18n/local_format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/daynum.h"

namespace srfs4 {
namespace {

// Both are namespace constants of this test binary, read by the tests and changed by none.
const Lang es = Lang::spanish();
const Lang en = Lang::english();

TEST(LocalFormat, NumbersInEachLanguage) {
  // One value is checked against both languages, so the grouping and decimal marks are seen to
  // swap while the digits and the sign stay the same.
  struct Case {
    double value;
    int decimals;
    const char *spanish, *english;
  } cases[] = {
      {0, 0, "0", "0"},
      {999, 0, "999", "999"},
      {1340, 0, "1.340", "1,340"},
      {2328745438, 0, "2.328.745.438", "2,328,745,438"},
      {1234567.89, 2, "1.234.567,89", "1,234,567.89"},
      {52374, 2, "52.374,00", "52,374.00"},
      {-1234.5, 2, "-1.234,50", "-1,234.50"},
      {0.005, 2, "0,01", "0.01"},  // half away from zero
      {-0.005, 2, "-0,01", "-0.01"},
      {-0.004, 2, "0,00", "0.00"},  // no "-0,00"
      {732083.333333333, 0, "732.083", "732,083"},
      {732083.333333333, 4, "732.083,3333", "732,083.3333"},
      {12.5, 9, "12,5000", "12.5000"},  // at most the four places held
  };
  // The value is streamed into each failure, since the expected text alone would not tell which
  // row broke.
  for (const Case& c : cases) {
    EXPECT_EQ(localNumber(es, c.value, c.decimals), c.spanish) << c.value;
    EXPECT_EQ(localNumber(en, c.value, c.decimals), c.english) << c.value;
  }
}

TEST(LocalFormat, ANumberThatIsNotFiniteReadsZero) {
  // NaN and the two infinities have no digits to group. Each formatter must give its own zero: two
  // decimals for a number asked with 2 and for a percentage by default, none for money.
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(localNumber(es, v, 2), "0,00");
    EXPECT_EQ(localMoney(en, v), "0");
    EXPECT_EQ(localPercent(es, v), "0,00 %");
  }
}

TEST(LocalFormat, MoneyIsWholeAFigureKeepsItsCents) {
  // Money rounds to the unit, and a half goes away from zero: 861816.5 gives 861,817 and -1500.5
  // gives -1.501. A figure rounds to the cent first and drops the decimals when the cents come out
  // as 00, so 1339.999 turns into 1340.00 and is shown as 1,340.
  EXPECT_EQ(localMoney(es, 861816.67), "861.817");
  EXPECT_EQ(localMoney(en, 861816.5), "861,817");
  EXPECT_EQ(localFigure(es, 861816.67), "861.816,67");
  EXPECT_EQ(localFigure(es, 82258676.0), "82.258.676");
  EXPECT_EQ(localFigure(en, 3447955.171), "3,447,955.17");
  EXPECT_EQ(localFigure(en, 1339.999), "1,340");  // whole to the cent
  EXPECT_EQ(localMoney(es, *Decimal::parse("-1500.5")), "-1.501");
}

TEST(LocalFormat, CountsGroupEveryThreeDigits) {
  EXPECT_EQ(localCount(es, 100000), "100.000");
  EXPECT_EQ(localCount(en, 19720), "19,720");
  EXPECT_EQ(localCount(es, -42), "-42");
  // The lowest long long has no positive counterpart, so negating it as a long long to get at its
  // digits would overflow.
  EXPECT_EQ(localCount(en, std::numeric_limits<long long>::min()), "-9,223,372,036,854,775,808");
}

TEST(LocalFormat, PercentagesAndPoints) {
  EXPECT_EQ(localPercent(es, 14.45), "14,45 %");
  EXPECT_EQ(localPercent(en, 14.45), "14.45 %");
  // An explicit count of decimals replaces the default of two.
  EXPECT_EQ(localPercent(es, 19.0, 0), "19 %");
  EXPECT_EQ(localPercentHundredths(es, 850), "8,50 %");
  // Integer division of -25 by 100 gives 0, which has no sign, so the minus must be carried apart
  // from the whole part.
  EXPECT_EQ(localPercentHundredths(en, -25), "-0.25 %");
  // Points are written as a change: a positive one takes a plus sign, zero takes no sign.
  EXPECT_EQ(localPoints(es, 170), "+1,70");
  EXPECT_EQ(localPoints(en, -25), "-0.25");
  EXPECT_EQ(localPoints(es, 0), "0,00");
}

TEST(LocalFormat, DatesDayFirstInSpanishIsoInEnglish) {
  EXPECT_EQ(localDate(es, dayNumber(2025, 12, 1)), "01/12/2025");
  EXPECT_EQ(localDate(en, dayNumber(2025, 12, 1)), "2025-12-01");
  // Day number 0 means no date here and gives an empty text, not a day in some calendar.
  EXPECT_EQ(localDate(es, 0), "");
  EXPECT_EQ(localDateOfIso(es, "2026-06-30"), "30/06/2026");
  // The clock part of a stamp is dropped. A text that is not a date comes back unchanged, so
  // nothing the reader had is lost.
  EXPECT_EQ(localDateOfIso(es, "2026-06-30 13:09:11"), "30/06/2026");
  EXPECT_EQ(localDateOfIso(es, "someday"), "someday");
  EXPECT_EQ(localDateOfIso(es, ""), "");
}

TEST(LocalFormat, StoredUtcStampsReadAndWrite) {
  struct Case {
    const char* text;
    // nullopt marks a text that must be refused. No number could do that job, since 0 and -1 are
    // both valid instants in the rows below.
    std::optional<UtcSeconds> seconds;
  } cases[] = {
      {"1970-01-01 00:00:00", 0},
      {"2025-12-01 13:09:11", 1764594551},
      {"2025-12-01T13:09:11Z", 1764594551},
      {"1969-12-31 23:59:59", -1},
      {"2025-12-01 24:00:00", std::nullopt},
      {"2025-02-30 10:00:00", std::nullopt},
      {"2025-12-01", std::nullopt},
      {"", std::nullopt},
  };
  // Comparing the optionals checks presence and value together, so a refused text cannot pass for
  // second 0.
  for (const Case& c : cases) EXPECT_EQ(parseUtcStamp(c.text), c.seconds) << c.text;
  EXPECT_EQ(utcStamp(1764594551), "2025-12-01 13:09:11");
  // Before 1970 the split into day and clock must round down: -1 is the last second of day -1, not
  // a negative time on day 0.
  EXPECT_EQ(utcStamp(-1), "1969-12-31 23:59:59");
}

TEST(LocalFormat, InstantsShownInTheirZoneWithTheZoneNamed) {
  std::string error;
  std::optional<TimeZone> bogota = TimeZone::byName("America/Bogota", error);
  // The test must stop here without a zone, because the optional is dereferenced below.
  ASSERT_TRUE(bogota) << error;
  const UtcSeconds t = *parseUtcStamp("2025-12-01 13:09:11");
  // Bogotá is five hours behind, so 13:09 reads 08:09. The sign in the label is U+2212, the true
  // minus, not a hyphen; seconds are shown only when the last argument asks for them.
  EXPECT_EQ(localStamp(es, *bogota, t), "01/12/2025 08:09 (hora de Bogotá, UTC\u22125)");
  EXPECT_EQ(localStamp(en, *bogota, t), "2025-12-01 08:09 (Bogotá time, UTC\u22125)");
  EXPECT_EQ(localClock(*bogota, t, true), "08:09:11");
  EXPECT_EQ(localStamp(es, TimeZone::utc(), t, true), "01/12/2025 13:09:11 (UTC)");
  // Late at night in UTC is the day before in Bogotá.
  EXPECT_EQ(localDateTime(es, *bogota, *parseUtcStamp("2026-01-01 03:30:00")), "31/12/2025 22:30");
  // A stamp that cannot be read is shown as it is stored.
  EXPECT_EQ(localStampOfUtc(es, *bogota, "not a stamp"), "not a stamp");
  // 19800 seconds are 5 hours and 1800 seconds, hence 5:30. Minutes are written only when there
  // are some, as the plain UTC−5 above shows.
  EXPECT_EQ(offsetLabel(19800), "UTC+5:30");
  EXPECT_EQ(offsetLabel(-12600), "UTC\u22123:30");
}

TEST(LocalFormat, ALocalFormatCarriesItsLanguageAndZone) {
  const TimeZone utc = TimeZone::utc();
  // The zone is handed over by address. As a local declared before f, it outlives it.
  const LocalFormat f{es, &utc};
  EXPECT_EQ(f.count(1234), "1.234");
  EXPECT_EQ(f.percent(7.5), "7,50 %");
  EXPECT_EQ(f.stampOfUtc("2026-06-30 21:00:00"), "30/06/2026 21:00 (UTC)");
}

}  // namespace
}  // namespace srfs4
