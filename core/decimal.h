// Exact decimal arithmetic for the sums and scalings that must not pick up
// binary noise: amounts held as scaled integers (4 decimal places).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace srfs4 {

class Decimal {
 public:
  static constexpr int kScale = 4;  // decimal places held exactly

  Decimal() = default;

  // From a REAL through its 15-significant-digit decimal form, rounded half
  // away from zero to kScale places. Non-finite values give 0.
  static Decimal fromReal(double value);

  // From a plain decimal text ("-1234.5", " 12 "); nullopt when not a number
  // or when it has more digits than the type can hold. Extra decimals beyond
  // kScale are rounded half away from zero.
  static std::optional<Decimal> parse(std::string_view text);

  // Parameter conversion: the text as a number (not numeric gives 0).
  static Decimal fromText(std::string_view text);

  double toReal() const;
  std::string toString() const;  // plain decimal, no grouping, no exponent

  Decimal operator+(Decimal o) const;
  Decimal operator-(Decimal o) const;
  Decimal operator-() const;
  // Exact scalings by powers of ten (the "x 100" and "/ 100" of parameters);
  // division rounds half away from zero at kScale places.
  Decimal times100() const;
  Decimal div100() const;
  // Rounds half away from zero to `places` (0..kScale) decimal places.
  Decimal rounded(int places) const;

  bool operator==(const Decimal&) const = default;
  auto operator<=>(const Decimal&) const = default;

  __int128 scaled() const { return units_; }

 private:
  explicit Decimal(__int128 units) : units_(units) {}
  __int128 units_ = 0;  // value × 10^kScale
};

}  // namespace srfs4
