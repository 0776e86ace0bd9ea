// Exact decimal amounts held as scaled integers.
#include "core/decimal.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/decimal_form.h"

namespace srfs4 {

namespace {

using i128 = __int128;

constexpr i128 kMax = std::numeric_limits<i128>::max();
constexpr i128 kUnit = 10000;  // 10^kScale
static_assert(Decimal::kScale == 4);

// One more digit of a magnitude; false when it does not fit.
bool addDigit(i128& out, int d) {
  // out * 10 + d > kMax, without dividing a 128-bit number for every digit.
  constexpr i128 kTenth = kMax / 10;
  constexpr int kLast = static_cast<int>(kMax % 10);
  if (out > kTenth || (out == kTenth && d > kLast)) return false;
  out = out * 10 + d;
  return true;
}

// Digits into a magnitude; false when it does not fit.
bool toMagnitude(std::string_view digits, i128& out) {
  out = 0;
  for (char c : digits)
    if (!addDigit(out, c - '0')) return false;
  return true;
}

i128 saturatedAdd(i128 a, i128 b) {
  i128 r = 0;
  if (__builtin_add_overflow(a, b, &r)) return a > 0 ? kMax : -kMax;
  return r;
}

// a / b rounded half away from zero (b > 0).
i128 divRound(i128 a, i128 b) {
  i128 q = a / b;
  i128 rem = a % b;
  if (rem < 0) rem = -rem;
  if (rem * 2 >= b) q += a < 0 ? -1 : 1;
  return q;
}

std::string magnitudeText(i128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

}  // namespace

Decimal Decimal::fromReal(double value) {
  // A whole number below 1e15 is its own 15-digit decimal form: no text needed
  // (most accumulated amounts are whole pesos).
  if (value > -1e15 && value < 1e15 && value == std::trunc(value)) {
    i128 units = static_cast<i128>(static_cast<long long>(value));
    for (int i = 0; i < kScale; ++i) units *= 10;
    return Decimal(units);
  }
  detail::RoundedDecimal r = detail::roundDecimal(value, kScale);
  i128 m = 0;
  if (!toMagnitude(r.units, m)) m = kMax;  // beyond ±1.7e34: saturated
  return Decimal(r.negative ? -m : m);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  std::optional<detail::NumberText> n = detail::splitNumberText(text);
  if (!n) return std::nullopt;
  // The whole digits, then kScale decimals (zeros when fewer), the next
  // decimal rounding half away from zero.
  const std::string_view frac = n->fraction;
  bool roundUp = frac.size() > static_cast<std::size_t>(kScale) && frac[kScale] >= '5';
  i128 m = 0;
  if (!toMagnitude(n->whole, m)) return std::nullopt;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kScale); ++i)
    if (!addDigit(m, i < frac.size() ? frac[i] - '0' : 0)) return std::nullopt;
  if (roundUp) {
    if (m == kMax) return std::nullopt;
    ++m;
  }
  return Decimal(n->negative ? -m : m);
}

Decimal Decimal::fromText(std::string_view text) {
  auto d = parse(text);
  return d ? *d : Decimal();
}

double Decimal::toReal() const {
  // Up to 2^53 units, both the units and 10^4 are exact REALs and their
  // quotient is rounded once, correctly, as reading the decimal text would
  // round it: the nearest REAL, ties to even.
  constexpr i128 kExact = i128{1} << 53;
  if (units_ >= -kExact && units_ <= kExact) {
    return static_cast<double>(static_cast<long long>(units_)) / static_cast<double>(kUnit);
  }
  // Beyond, through the decimal text, so that the nearest REAL is found exactly.
  std::string t = toString();
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

std::string Decimal::toString() const {
  i128 m = units_ < 0 ? -units_ : units_;
  std::string whole = magnitudeText(m / kUnit);
  std::string frac = magnitudeText(m % kUnit);
  frac.insert(0, kScale - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string out = units_ < 0 ? "-" : "";
  out += whole;
  if (!frac.empty()) out += "." + frac;
  return out;
}

Decimal Decimal::operator+(Decimal o) const { return Decimal(saturatedAdd(units_, o.units_)); }

Decimal Decimal::operator-(Decimal o) const { return Decimal(saturatedAdd(units_, -o.units_)); }

Decimal Decimal::operator-() const { return Decimal(-units_); }

Decimal Decimal::times100() const {
  i128 r = 0;
  if (__builtin_mul_overflow(units_, static_cast<i128>(100), &r))
    return Decimal(units_ > 0 ? kMax : -kMax);
  return Decimal(r);
}

Decimal Decimal::div100() const { return Decimal(divRound(units_, 100)); }

Decimal Decimal::rounded(int places) const {
  if (places >= kScale) return *this;
  if (places < 0) places = 0;
  i128 step = 1;
  for (int i = places; i < kScale; ++i) step *= 10;
  // At the top of the range the rounded value does not fit: saturated.
  i128 r = 0;
  if (__builtin_mul_overflow(divRound(units_, step), step, &r))
    return Decimal(units_ > 0 ? kMax : -kMax);
  return Decimal(r);
}

}  // namespace srfs4
