// What a run leaves besides its employees' figures: the summary of changes
// of the percentages and the employees it did not calculate, as the
// workbook and the report's last page show them (Spanish texts).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/decimal.h"

namespace srfs4 {

// A label and its value, one line of a summary.
using LabelValue = std::pair<std::string, std::string>;

// An employee the run did not calculate, and the reason in the user's words.
struct SkippedEmployee {
  std::string code;
  std::string name;
  std::string reason;
};

// Counts the changes of the percentage, employee by employee, on the exact
// decimals of the percentages as shown.
class ChangeTally {
 public:
  void add(const std::string& code, Decimal before, Decimal after);
  // "Empleados calculados", rose, fell, unchanged, the largest rise and fall.
  std::vector<LabelValue> rows() const;

 private:
  long calculated_ = 0, rose_ = 0, fell_ = 0, same_ = 0;
  Decimal largestRise_, largestFall_;
  std::string riseWho_, fallWho_;
};

// A number as the pictures print it ("  -1,234.50", grouping commas and
// blanks around it) as an exact decimal; nullopt when blank or not a number.
std::optional<Decimal> groupedDecimal(const std::string& text);

// A count with its thousands grouped: "9,861".
std::string countText(long n);

// A change in points with its sign: "+1.25", "-0.50", "0.00".
std::string pointsText(Decimal change);

}  // namespace srfs4
