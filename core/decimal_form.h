// The decimal form of a REAL that every rounding point of the system works
// on: the value written with 15 significant digits, then rounded half away
// from zero to a number of decimal places. Private to core/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace srfs4::detail {

// A REAL rounded to `places` decimals: the value is ±units × 10^-places.
struct RoundedDecimal {
  bool negative = false;  // never set for a value that rounds to zero
  std::string units;      // decimal digits without leading zeros; "0" for zero
};

// Rounds `value` (its 15-significant-digit form) half away from zero to
// `places` decimal places (negative places round to tens, hundreds, ...).
// A non-finite value gives zero.
RoundedDecimal roundDecimal(double value, int places);

// The 15-significant-digit form in plain notation, trailing zeros dropped.
std::string plainReal(double value);
void appendPlainReal(std::string& out, double value);  // the same, added to `out`

// A number text as the host writes one: blanks around, an optional sign,
// digits with at most one decimal point, at least one digit.
struct NumberText {
  bool negative = false;
  std::string_view body;      // the text without blanks and sign ("12.50", ".5", "7.")
  std::string_view whole;     // digits before the point
  std::string_view fraction;  // digits after the point
};
std::optional<NumberText> splitNumberText(std::string_view text);

}  // namespace srfs4::detail
