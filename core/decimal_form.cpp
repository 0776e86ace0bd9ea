// The 15-significant-digit decimal form of a REAL and its rounding.
#include "core/decimal_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace srfs4::detail {

namespace {

constexpr int kDigits = 15;

// The value as 15 significant digits d0 d1 ... d14 and the power of ten of d0.
struct Significand {
  bool negative = false;
  char digits[kDigits];  // all '0' for zero
  int exp10 = 0;
};

// The digits and exponent of a scientific text "d.ddde±XX" (or "de±XX").
void readScientific(std::string_view t, Significand& s) {
  const auto e = t.find('e');
  std::size_t n = 0;
  s.digits[n++] = t[0];
  for (std::size_t i = 2; i < e && n < static_cast<std::size_t>(kDigits); ++i) s.digits[n++] = t[i];
  std::fill(s.digits + n, s.digits + kDigits, '0');
  int exp = 0;  // the exponent always has its sign
  std::from_chars(t.data() + e + 2, t.data() + t.size(), exp);
  s.exp10 = t[e + 1] == '-' ? -exp : exp;
}

Significand significand(double value) {
  Significand s;
  if (!std::isfinite(value) || value == 0) {
    std::fill(s.digits, s.digits + kDigits, '0');
    return s;
  }
  s.negative = value < 0;
  const double a = std::fabs(value);
  char buf[64];
  if (a < 1e15 && a == std::trunc(a)) {
    // A whole number below 10^15 is its own 15-digit form.
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(a));
    const auto n = static_cast<std::size_t>(res.ptr - buf);
    std::copy(buf, res.ptr, s.digits);
    std::fill(s.digits + n, s.digits + kDigits, '0');
    s.exp10 = static_cast<int>(n) - 1;
    return s;
  }
  if (a >= std::numeric_limits<double>::min()) {
    // The shortest text that reads back as this REAL, when it has at most 15
    // significant digits, is also its 15-digit form: a decimal of 15 digits
    // reads back unchanged (DBL_DIG), so no other 15-digit decimal rounds to
    // the same REAL. Most values take this path; the others (16 or 17
    // digits, subnormals) are rounded to 15 digits below.
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = t.find('e');
    const std::size_t digits = e == 1 ? 1 : e - 1;
    if (digits <= static_cast<std::size_t>(kDigits)) {
      readScientific(t, s);
      return s;
    }
  }
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kDigits - 1);
  readScientific(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), s);
  return s;
}

}  // namespace

RoundedDecimal roundDecimal(double value, int places) {
  RoundedDecimal out;
  const Significand s = significand(value);
  // Digit i weighs 10^(exp10 - i); the kept digits weigh at least 10^-places.
  const long kept = static_cast<long>(s.exp10) + places + 1;
  std::string& units = out.units;
  if (kept >= kDigits) {
    units.assign(s.digits, kDigits);
    units.append(static_cast<std::size_t>(kept - kDigits), '0');
  } else if (kept >= 0) {
    units.assign(s.digits, static_cast<std::size_t>(kept));
    if (s.digits[kept] >= '5') {
      // half away from zero: add one unit to the magnitude
      long i = static_cast<long>(units.size()) - 1;
      while (i >= 0 && units[static_cast<std::size_t>(i)] == '9')
        units[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++units[static_cast<std::size_t>(i)];
      } else {
        units.insert(units.begin(), '1');
      }
    }
  }
  const auto first = units.find_first_not_of('0');
  if (first == std::string::npos) {
    units.assign(1, '0');
  } else if (first > 0) {
    units.erase(0, first);
  }
  out.negative = s.negative && units != "0";
  return out;
}

std::optional<NumberText> splitNumberText(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  auto last = text.find_last_not_of(' ');
  std::string_view t = text.substr(first, last - first + 1);
  NumberText n;
  if (t.front() == '+' || t.front() == '-') {
    n.negative = t.front() == '-';
    t.remove_prefix(1);
  }
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && point == std::string_view::npos) {
      point = i;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  n.body = t;
  n.whole = t.substr(0, point == std::string_view::npos ? t.size() : point);
  if (point != std::string_view::npos) n.fraction = t.substr(point + 1);
  if (n.whole.empty() && n.fraction.empty()) return std::nullopt;
  return n;
}

void appendPlainReal(std::string& out, double value) {
  if (!std::isfinite(value) || value == 0) {
    out.push_back('0');
    return;
  }
  const double a = std::fabs(value);
  if (a < 1e15 && a == std::trunc(a)) {
    // A whole number below 10^15 is its own 15-digit form: its digits as
    // they are (most figures of a trace line are whole pesos or days).
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    out.append(buf, res.ptr);
    return;
  }
  const Significand s = significand(value);
  int len = kDigits;  // trailing zeros dropped (a value not zero has a digit that is not)
  while (len > 1 && s.digits[len - 1] == '0') --len;
  if (s.negative) out.push_back('-');
  if (s.exp10 >= len - 1) {
    out.append(s.digits, static_cast<std::size_t>(len));
    out.append(static_cast<std::size_t>(s.exp10 - len + 1), '0');
  } else if (s.exp10 >= 0) {
    out.append(s.digits, static_cast<std::size_t>(s.exp10 + 1));
    out.push_back('.');
    out.append(s.digits + s.exp10 + 1, static_cast<std::size_t>(len - s.exp10 - 1));
  } else {
    out.append("0.");
    out.append(static_cast<std::size_t>(-s.exp10 - 1), '0');
    out.append(s.digits, static_cast<std::size_t>(len));
  }
}

std::string plainReal(double value) {
  std::string out;
  appendPlainReal(out, value);
  return out;
}

}  // namespace srfs4::detail
