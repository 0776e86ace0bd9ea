// The 15-significant-digit decimal form of a REAL and its rounding.
#include "core/decimal_form.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace srfs4::detail {

namespace {

constexpr int kDigits = 15;

// The value as 15 significant digits d0 d1 ... d14 and the power of ten of d0.
struct Significand {
  bool negative = false;
  std::string digits;  // exactly kDigits digits; all '0' for zero
  int exp10 = 0;
};

Significand significand(double value) {
  Significand s;
  if (!std::isfinite(value) || value == 0) {
    s.digits.assign(kDigits, '0');
    return s;
  }
  s.negative = value < 0;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                           kDigits - 1);
  std::string_view t(buf, static_cast<std::size_t>(res.ptr - buf));  // d.dddddddddddddde±XX
  auto e = t.find('e');
  s.digits.push_back(t[0]);
  for (std::size_t i = 2; i < e; ++i) s.digits.push_back(t[i]);
  s.digits.resize(kDigits, '0');
  s.exp10 = std::atoi(std::string(t.substr(e + 1)).c_str());
  return s;
}

std::string stripLeadingZeros(std::string s) {
  auto n = s.find_first_not_of('0');
  if (n == std::string::npos) return "0";
  return s.substr(n);
}

}  // namespace

RoundedDecimal roundDecimal(double value, int places) {
  RoundedDecimal out;
  Significand s = significand(value);
  // Digit i weighs 10^(exp10 - i); the kept digits weigh at least 10^-places.
  long kept = static_cast<long>(s.exp10) + places + 1;
  std::string units;
  if (kept >= kDigits) {
    units = s.digits + std::string(static_cast<std::size_t>(kept - kDigits), '0');
  } else if (kept < 0) {
    units = "0";
  } else {
    units = s.digits.substr(0, static_cast<std::size_t>(kept));
    if (s.digits[static_cast<std::size_t>(kept)] >= '5') {
      // half away from zero: add one unit to the magnitude
      int i = static_cast<int>(units.size()) - 1;
      while (i >= 0 && units[static_cast<std::size_t>(i)] == '9')
        units[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++units[static_cast<std::size_t>(i)];
      } else {
        units.insert(units.begin(), '1');
      }
    }
  }
  out.units = stripLeadingZeros(units);
  out.negative = s.negative && out.units != "0";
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

std::string plainReal(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  Significand s = significand(value);
  std::string d = s.digits;
  auto last = d.find_last_not_of('0');
  d.resize(last + 1);
  std::string out = s.negative ? "-" : "";
  int len = static_cast<int>(d.size());
  if (s.exp10 >= len - 1) {
    out += d + std::string(static_cast<std::size_t>(s.exp10 - len + 1), '0');
  } else if (s.exp10 >= 0) {
    out += d.substr(0, static_cast<std::size_t>(s.exp10 + 1)) + "." +
           d.substr(static_cast<std::size_t>(s.exp10 + 1));
  } else {
    out += "0." + std::string(static_cast<std::size_t>(-s.exp10 - 1), '0') + d;
  }
  return out;
}

}  // namespace srfs4::detail
