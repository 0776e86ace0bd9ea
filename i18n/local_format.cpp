// Figures, dates and times in the reader's language (see local_format.h).
#include "i18n/local_format.h"

#include <algorithm>
#include <cstdio>

#include "core/daynum.h"

namespace srfs4 {

namespace {

// Turns figures, dates and instants into text whose marks and field order depend on whether the
// language code is "es"; any other code gets the English shape. Fractional figures, given as
// double or as hundredths, are first made a Decimal and end in the Decimal form of localNumber, so
// rounding, sign and grouping are decided there. Instants are seconds since 1970 in UTC: a zone's
// offset is added, the sum is split into a day number and seconds of the day, and the date and
// clock texts are built from those. No state is kept between calls.
bool spanish(const Lang& lang) { return lang.code() == "es"; }

char groupMark(const Lang& lang) { return spanish(lang) ? '.' : ','; }
char decimalMark(const Lang& lang) { return spanish(lang) ? ',' : '.'; }

// Digits are collected from the lowest up, so a mark falls after every third one counted from the
// right, and the text is then reversed: 1234567 becomes "765.432.1" and then "1.234.567".
std::string grouped(unsigned __int128 whole, char mark) {
  std::string digits;
  // The body runs at least once, so zero gives "0" and not an empty text.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(whole % 10)));
    whole /= 10;
  } while (whole != 0);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && i % 3 == 0) out.push_back(mark);
    out.push_back(digits[i]);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string two(int v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

// Exact: a whole number's text always parses, and /100 needs 2 of 4 places.
Decimal ofHundredths(int64_t hundredths) {
  return Decimal::parse(std::to_string(hundredths)).value_or(Decimal()).div100();
}

// Subtracted to turn a day number into days since 1970 and added to go back; parsing and writing
// must share this origin for a stamp to survive the round trip.
int64_t epochDay() { return dayNumber(1970, 1, 1); }

// Floor division for instants before 1970.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string localNumber(const Lang& lang, Decimal value, int decimals) {
  // The fraction below has exactly kScale digits, so a larger count could not be filled.
  decimals = std::clamp(decimals, 0, Decimal::kScale);
  const __int128 units = value.rounded(decimals).scaled();
  // The sign is read after rounding, so -0.001 at two decimals reads "0.00" without a minus.
  const bool negative = units < 0;
  // Adding one before negating keeps the most negative value in range; its plain negation would
  // overflow.
  const unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(units + 1)) + 1
                                               : static_cast<unsigned __int128>(units);
  unsigned __int128 scale = 1;
  for (int i = 0; i < Decimal::kScale; ++i) scale *= 10;
  std::string out = negative ? "-" : "";
  out += grouped(magnitude / scale, groupMark(lang));
  if (decimals > 0) {
    std::string fraction = std::to_string(static_cast<long long>(magnitude % scale));
    // Leading zeros are restored before the cut: for 0.05 the remainder is 500, padded to "0500"
    // and cut to "05" at two decimals. Without them it would read "50".
    fraction.insert(0, Decimal::kScale - fraction.size(), '0');
    out += decimalMark(lang);
    out += fraction.substr(0, static_cast<std::size_t>(decimals));
  }
  return out;
}

std::string localNumber(const Lang& lang, double value, int decimals) {
  return localNumber(lang, Decimal::fromReal(value), decimals);
}

std::string localCount(const Lang& lang, long long value) {
  const bool negative = value < 0;
  const unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1
                                               : static_cast<unsigned __int128>(value);
  return (negative ? "-" : "") + grouped(magnitude, groupMark(lang));
}

std::string localMoney(const Lang& lang, Decimal value) { return localNumber(lang, value, 0); }
std::string localMoney(const Lang& lang, double value) {
  return localMoney(lang, Decimal::fromReal(value));
}

std::string localFigure(const Lang& lang, Decimal value) {
  const Decimal cents = value.rounded(2);
  // The test is made on the value already rounded to cents, so 1339.999 becomes 1340.00 and is
  // written whole, while 1340.25 keeps both decimals.
  return localNumber(lang, cents, cents == cents.rounded(0) ? 0 : 2);
}
std::string localFigure(const Lang& lang, double value) {
  return localFigure(lang, Decimal::fromReal(value));
}

std::string localPercent(const Lang& lang, Decimal value, int decimals) {
  return localNumber(lang, value, decimals) + " %";
}
std::string localPercent(const Lang& lang, double value, int decimals) {
  return localPercent(lang, Decimal::fromReal(value), decimals);
}

std::string localPercentHundredths(const Lang& lang, int64_t hundredths) {
  return localPercent(lang, ofHundredths(hundredths), 2);
}

std::string localPoints(const Lang& lang, int64_t hundredths) {
  std::string text = localNumber(lang, ofHundredths(hundredths), 2);
  // Negative values already carry their minus from localNumber, and zero stays unsigned.
  return hundredths > 0 ? "+" + text : text;
}

std::string localDate(const Lang& lang, int32_t day) {
  if (day == 0) return "";
  CivilDate c = civilDate(day);
  char text[32];
  if (spanish(lang))
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", c.day, c.month, c.year);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

std::string localMonth(const Lang& lang, int year, int month) {
  char text[32];
  if (spanish(lang))
    std::snprintf(text, sizeof text, "%02d/%04d", month, year);
  else
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

std::string localMonthOfIso(const Lang& lang, std::string_view iso) {
  // The day is replaced by the first, so what follows the month is ignored: "2025-06-31" still
  // gives June 2025.
  std::string day(iso.substr(0, 7));
  day += "-01";
  std::optional<int32_t> d = iso.size() >= 7 ? parseIsoDate(day) : std::nullopt;
  if (!d || *d == 0) return std::string(iso);
  const CivilDate c = civilDate(*d);
  return localMonth(lang, c.year, c.month);
}

std::string localMonthName(const Lang& lang, int year, int month) {
  static constexpr const char* kMonths[] = {
      N_("January"), N_("February"), N_("March"),     N_("April"),   N_("May"),      N_("June"),
      N_("July"),    N_("August"),   N_("September"), N_("October"), N_("November"), N_("December")};
  // Checked before the table is indexed; a month out of range leaves the year alone.
  if (month < 1 || month > 12) return std::to_string(year);
  return tr(lang, kMonths[month - 1]) + " " + std::to_string(year);
}

std::string localDateOfIso(const Lang& lang, std::string_view iso) {
  std::optional<int32_t> day = iso.size() >= 10 ? parseIsoDate(iso.substr(0, 10)) : std::nullopt;
  return day && *day != 0 ? localDate(lang, *day) : std::string(iso);
}

std::optional<UtcSeconds> parseUtcStamp(std::string_view text) {
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  // The length is fixed here so that the indexes below stay inside the text; fractions of a second
  // are refused.
  if (text.size() != 19 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  std::optional<int32_t> day = parseIsoDate(text.substr(0, 10));
  if (!day || *day == 0) return std::nullopt;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    // The pairs start at 11, 14 and 17: hours, minutes, seconds.
    char a = text[11 + i * 3], b = text[12 + i * 3];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    parts[i] = (a - '0') * 10 + (b - '0');
  }
  // Second 60 is accepted for leap seconds and counts as the first second of the next minute.
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
  return (*day - epochDay()) * 86400 + parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string utcStamp(UtcSeconds t) {
  // Rounding down keeps the seconds of the day non-negative: t = -1 gives day -1 and second 86399,
  // written "1969-12-31 23:59:59".
  const int64_t days = floorDiv(t, 86400);
  const int64_t secs = t - days * 86400;
  return isoDate(static_cast<int32_t>(days + epochDay())) + " " + two(int(secs / 3600)) + ":" +
         two(int(secs / 60 % 60)) + ":" + two(int(secs % 60));
}

LocalTime localTimeOf(UtcSeconds t, const TimeZone& zone) {
  LocalTime l;
  // The offset is asked for this very instant, since a zone's offset can change over the year.
  // With t = 0 and -18000 seconds, the local day is 1969-12-31 and the clock 19:00.
  l.offset = zone.offsetAt(t);
  const int64_t local = t + l.offset.seconds;
  const int64_t days = floorDiv(local, 86400);
  l.day = static_cast<int32_t>(days + epochDay());
  l.seconds = static_cast<int32_t>(local - days * 86400);
  return l;
}

std::string offsetLabel(int offsetSeconds) {
  if (offsetSeconds == 0) return "UTC";
  const int magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  // U+2212 MINUS SIGN, as the offset is written in running text.
  std::string out = offsetSeconds < 0 ? "UTC\u2212" : "UTC+";
  out += std::to_string(magnitude / 3600);
  // Minutes appear only when the offset is not whole hours: 19800 gives "UTC+5:30". They come from
  // the magnitude, so the sign is written once.
  if (magnitude % 3600 != 0) out += ":" + two(magnitude / 60 % 60);
  return out;
}

std::string zoneLabel(const Lang& lang, const TimeZone& zone, UtcSeconds t) {
  const TimeZone::Offset o = zone.offsetAt(t);
  const std::string place = zone.place();
  if (place.empty()) return offsetLabel(o.seconds);
  // TRANSLATORS: {} is a city that names a time zone ("Bogotá"), then its offset from UTC.
  return trf(lang, "{} time, {}", place, offsetLabel(o.seconds));
}

std::string localClock(const TimeZone& zone, UtcSeconds t, bool seconds) {
  const LocalTime l = localTimeOf(t, zone);
  std::string out = two(l.seconds / 3600) + ":" + two(l.seconds / 60 % 60);
  if (seconds) out += ":" + two(l.seconds % 60);
  return out;
}

std::string localDateTime(const Lang& lang, const TimeZone& zone, UtcSeconds t, bool seconds) {
  return localDate(lang, localTimeOf(t, zone).day) + " " + localClock(zone, t, seconds);
}

std::string localStamp(const Lang& lang, const TimeZone& zone, UtcSeconds t, bool seconds) {
  return localDateTime(lang, zone, t, seconds) + " (" + zoneLabel(lang, zone, t) + ")";
}

std::string localStampOfUtc(const Lang& lang, const TimeZone& zone, std::string_view stored,
                            bool seconds) {
  // A text that does not parse is returned unchanged, so a reader still sees what was stored.
  std::optional<UtcSeconds> t = parseUtcStamp(stored);
  return t ? localStamp(lang, zone, *t, seconds) : std::string(stored);
}

}  // namespace srfs4
