// The decimal form of a REAL that every rounding point of the system works
// on: the value written with 15 significant digits, then rounded half away
// from zero to a number of decimal places. Private to core/.
#pragma once

#include <string>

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

}  // namespace srfs4::detail
