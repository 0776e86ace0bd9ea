// Day numbers of the host calendar and the commercial day count.
#include "core/daynum.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace srfs4 {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last: 2024-02-29 becomes day 365 of 2023, counted from 0.
  y -= m <= 2;
  // Integer division truncates towards zero; taking 399 off a negative year turns it into a floor,
  // so year -1 falls in era -1.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March, as the month lengths from March on repeat in groups of five months with
  // 153 days: 29 February gives (153 * 11 + 2) / 5 + 29 - 1 = 365.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

CivilDate civilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era this is 146096 - 100
  // + 4 - 1 = 145999, hence year 399; without the final term it would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// The host's origin: day 1 is 28 December 1800, so day 0 is 27 December 1800.
constexpr long long kOriginDay0 = daysFromCivil(1800, 12, 27);

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

int32_t dayNumber(int year, int month, int day) {
  // The month is checked before daysInMonth uses it as a table index. The year 1800 is let through
  // for its last four days; its earlier dates become 0 below.
  if (year < 1800 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month))
    return 0;
  long long n =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOriginDay0;
  return n >= 1 ? static_cast<int32_t>(n) : 0;
}

CivilDate civilDate(int32_t day) {
  if (day <= 0) return {};
  return civilFromDays(kOriginDay0 + day);
}

int yearOf(int32_t day) { return civilDate(day).year; }
int monthOf(int32_t day) { return civilDate(day).month; }
int dayOf(int32_t day) { return civilDate(day).day; }

std::optional<int32_t> parseIsoDate(std::string_view text) {
  auto last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return 0;
  text = text.substr(0, last + 1);
  if (text.size() < 10) return std::nullopt;
  // Only the separator is checked; the time after it is not read.
  if (text.size() > 10 && text[10] != ' ' && text[10] != 'T') return std::nullopt;
  auto digits = [&](std::size_t from, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y = 0, m = 0, d = 0;
  if (!digits(0, 4, y) || text[4] != '-' || !digits(5, 2, m) || text[7] != '-' || !digits(8, 2, d))
    return std::nullopt;
  int32_t n = dayNumber(y, m, d);
  // The value 0 is kept for blank text, so impossible dates and dates before the origin become
  // nullopt.
  if (n == 0) return std::nullopt;
  return n;
}

int32_t dayAfter(int32_t day) { return day < std::numeric_limits<int32_t>::max() ? day + 1 : day; }

bool isFourDigitYear(std::string_view text) {
  if (text.size() != 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string isoDate(int32_t day) {
  if (day <= 0) return {};
  CivilDate c = civilDate(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  return buf;
}

int32_t commercialDays(int32_t a, int32_t b) {
  CivilDate ca = civilDate(a);
  CivilDate cb = civilDate(b);
  // For 31 January to 1 March 2026 this is 0 + 60 - 30 + 1 = 31.
  return (cb.year - ca.year) * 360 + (cb.month - ca.month) * 30 + (cb.day - ca.day) + 1;
}

int32_t truncDay(double day) {
  // NaN fails both comparisons below, and casting a double outside the int32_t range is undefined,
  // so these cases are settled before the cast.
  if (std::isnan(day)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (day <= lo) return std::numeric_limits<int32_t>::min();
  if (day >= hi) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::trunc(day));
}

namespace {
bool localNow(std::tm& tm) {
  std::time_t t = std::time(nullptr);
  return localtime_r(&t, &tm) != nullptr;
}
}  // namespace

int32_t today() {
  std::tm tm{};
  if (!localNow(tm)) return 0;
  // tm counts years from 1900 and months from 0.
  return dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int32_t nowSeconds() {
  std::tm tm{};
  if (!localNow(tm)) return 0;
  int s = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  return s > 86399 ? 86399 : s;  // a leap second counts as the last second
}

}  // namespace srfs4
