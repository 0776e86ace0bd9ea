// The summary of changes and the reading of printed numbers.
#include "run/run_summary.h"

#include "core/picture.h"

namespace srfs4 {

// Sorts each employee's change by its sign, keeps the extremes, and turns the totals into labelled
// text. A change from 5.00 to 6.25 counts as a rise of 1.25. The comparisons are strict, so on a
// tie the employee added first stays named.
void ChangeTally::add(const std::string& code, Decimal before, Decimal after) {
  ++calculated_;
  Decimal change = after - before;
  if (change > Decimal()) {
    ++rose_;
    if (change > largestRise_) {
      largestRise_ = change;
      riseWho_ = code;
    }
  } else if (change < Decimal()) {
    ++fell_;
    if (change < largestFall_) {
      largestFall_ = change;
      fallWho_ = code;
    }
  } else {
    ++same_;
  }
}

std::vector<LabelValue> ChangeTally::rows() const {
  std::vector<LabelValue> rows = {
      {"Empleados calculados", countText(calculated_)},
      {"Porcentaje mayor que el anterior", countText(rose_)},
      {"Porcentaje menor que el anterior", countText(fell_)},
      {"Porcentaje igual al anterior", countText(same_)},
  };
  // Without a rise there is no employee to name, so the row is left out; the same holds for falls.
  if (rose_ > 0)
    rows.push_back({"Mayor aumento (puntos)", pointsText(largestRise_) + " (" + riseWho_ + ")"});
  if (fell_ > 0)
    rows.push_back(
        {"Mayor disminución (puntos)", pointsText(largestFall_) + " (" + fallWho_ + ")"});
  return rows;
}

std::optional<Decimal> groupedDecimal(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits.push_back(c);
  // Nothing but commas and blanks means no number, not zero.
  if (digits.empty()) return std::nullopt;
  return Decimal::parse(digits);
}

std::string countText(long n) {
  // The picture pads to a fixed width, so the leading blanks are cut.
  std::string s = picture(static_cast<double>(n), "n15");
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string("0") : s.substr(first);
}

std::string pointsText(Decimal change) {
  std::string s = picture(change.rounded(2).toReal(), "n10.2");
  std::size_t first = s.find_first_not_of(' ');
  s = first == std::string::npos ? std::string() : s.substr(first);
  // Only the plus is added here; a minus comes from the picture.
  return change > Decimal() ? "+" + s : s;
}

}  // namespace srfs4
