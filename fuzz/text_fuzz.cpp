// Fuzz target: the conversions of parameter texts into numbers, REALs, whole
// numbers, exact decimals, dates and fixed-length texts.
//
// Properties: no crash, no sanitizer report, every REAL finite (no negative
// zero), whole numbers saturated into their range, the exact decimal form
// agreeing with the REAL one, fixed texts exactly their width.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/daynum.h"
#include "core/decimal.h"
#include "core/text.h"
#include "fuzz/check.h"

namespace {

using namespace srfs4;
using srfs4::fuzz::shown;

// Digits after the decimal point of a plain number text (blanks around).
std::size_t decimalsOf(std::string_view t) {
  auto point = t.find('.');
  if (point == std::string_view::npos) return 0;
  std::size_t n = 0;
  for (std::size_t i = point + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++n;
  return n;
}

void numbers(std::string_view t) {
  const std::string what = shown(t);
  const double v = textToReal(t);
  FUZZ_FINITE(v, what);
  FUZZ_CHECK(v != 0 || !std::signbit(v), what);

  const int n = textToLong(t);
  const double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const double expected = v <= lo ? lo : v >= hi ? hi : std::trunc(v);
  FUZZ_CHECK(static_cast<double>(n) == expected, what + " gave " + std::to_string(n));

  const int s = toShort(v), b = toByte(v);
  FUZZ_CHECK(s >= -32768 && s <= 32767, what);
  FUZZ_CHECK(b >= 0 && b <= 255, what);

  const std::optional<Decimal> d = Decimal::parse(t);
  if (!d) {
    FUZZ_CHECK(Decimal::fromText(t).toReal() == 0, what);
    return;
  }
  const double dr = d->toReal();
  FUZZ_FINITE(dr, what);
  // The decimal form survives its own text.
  const std::optional<Decimal> again = Decimal::parse(d->toString());
  FUZZ_CHECK(again && *again == *d, what + " -> " + d->toString());
  // With at most four decimals the exact form is the same number as the REAL one.
  if (decimalsOf(t) <= static_cast<std::size_t>(Decimal::kScale))
    FUZZ_CHECK(dr == v, what + " decimal " + shown(dr) + " real " + shown(v));
  FUZZ_FINITE(d->times100().toReal(), what);
  FUZZ_FINITE(d->div100().toReal(), what);
  FUZZ_FINITE((*d + *d).toReal(), what);
  FUZZ_FINITE((*d - *d).toReal(), what);
  FUZZ_CHECK((*d - *d).toReal() == 0, what);
  for (int places = 0; places <= Decimal::kScale; ++places)
    FUZZ_FINITE(d->rounded(places).toReal(), what);
  FUZZ_FINITE(Decimal::fromReal(v).toReal(), what);
}

void texts(std::string_view t) {
  const std::string what = shown(t);
  // Widths are characters: a cut keeps a prefix of whole characters, and
  // what the cut keeps of a valid text is valid.
  const std::size_t chars = characterCount(t);
  const std::string shownText = validUtf8(t);
  FUZZ_CHECK(characterCount(shownText) == chars, what);
  FUZZ_CHECK(validUtf8(shownText) == shownText, what);
  for (std::size_t width : {1, 4, 5, 15, 20, 35, 255}) {
    const std::string f = fixed(t, width);
    const std::string c = cutText(t, width);
    FUZZ_CHECK(characterCount(f) == width, what);
    FUZZ_CHECK(characterCount(c) == std::min(width, chars), what);
    FUZZ_CHECK(t.substr(0, c.size()) == c && f.substr(0, c.size()) == c, what);
    FUZZ_CHECK(validUtf8(cutText(shownText, width)) == cutText(shownText, width), what);
    FUZZ_CHECK(characterCount(padded(t, width)) == std::max(width, chars), what);
    FUZZ_CHECK(characterCount(sub(t, 6, 4)) == 4, what);
  }
  const std::string c = clip(t);
  FUZZ_CHECK(c.empty() || c.back() != ' ', what);
  FUZZ_CHECK(t.substr(0, c.size()) == c, what);
  FUZZ_CHECK(sameText(t, c) && blank(t) == c.empty(), what);
  FUZZ_CHECK(upper(t).size() == t.size(), what);
  FUZZ_CHECK(sameTextUpper(t, upper(t)), what);
}

void dates(std::string_view t) {
  const std::optional<int32_t> day = parseIsoDate(t);
  if (!day || *day == 0) return;
  FUZZ_CHECK(*day > 0, shown(t));
  FUZZ_CHECK(isoDate(*day) == t.substr(0, 10), shown(t) + " -> " + isoDate(*day));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view t(reinterpret_cast<const char*>(data), size);
  numbers(t);
  texts(t);
  dates(t);
  return 0;
}
