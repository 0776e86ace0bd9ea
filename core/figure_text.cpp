/*
 * Turns figures into reader text by formatting numbers with a 20-wide picture and trimming the
 * padding, so rounding and comma grouping come from picture() alone, while dates go straight to
 * pictureDate().
 */
#include "core/figure_text.h"

#include <cmath>

#include "core/picture.h"

namespace srfs4 {

namespace {

std::string trimmed(std::string s) {
  std::size_t first = s.find_first_not_of(' ');
  std::size_t last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

}  // namespace

std::string amountText(double value, int decimals) {
  if (decimals <= 0) return trimmed(picture(value, "n20"));
  return trimmed(picture(value, "n20." + std::to_string(decimals)));
}

std::string figureText(double value) {
  if (!std::isfinite(value)) return "0";
  double cents = roundHalfAway(value, 2);
  // Wholeness is tested after rounding to cents: 2.999 becomes 3 and prints whole, 1340.5 prints
  // "1,340.50".
  return amountText(value, cents == std::round(cents) ? 0 : 2);
}

std::string countText(long long value) {
  return trimmed(picture(static_cast<double>(value), "n20"));
}

std::string percentText(double value) { return trimmed(picture(value, "n20.2")); }

std::string dateText(int32_t day) { return pictureDate(day, "d6."); }

}  // namespace srfs4
