// The summary of what a run changed: employees read, calculated and left
// out (by rule, with their codes), how many percentages went up, down or
// stayed, the largest rises and falls in points, and the mean and median
// before and after. Percentages are exact hundredths, as the export shows
// them ("n5.2"), never binary floating point.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run.h"
#include "i18n/lang.h"

namespace srfs4::history {

// A percentage in hundredths of a point: 8.50 % is 850.
struct Percent {
  int64_t hundredths = 0;

  // From a text with two decimals as the report texts hold it ("   8.50",
  // "1,234.56", "-0.25"); nullopt when it is not a number.
  static std::optional<Percent> parse(std::string_view text);
  // "8.50", "-0.25", "0.00".
  std::string text() const;
  auto operator<=>(const Percent&) const = default;
};

// A difference in points with its sign: "+1.70", "-0.25", "0.00".
std::string pointsText(int64_t hundredths);

// The rules that leave an employee out, as the summary groups them: the
// procedure's own (SkipRule) and "an error" for a record that could not be
// read or an employee dropped on the way.
enum class Omission { HiredAfterPeriod, Procedure1, NPag, TooFewDays, NoIncome, NoMonths, Error };
constexpr Omission kOmissions[] = {
    Omission::HiredAfterPeriod, Omission::Procedure1, Omission::NPag, Omission::TooFewDays,
    Omission::NoIncome,         Omission::NoMonths,   Omission::Error};
// The code stored in the history: "hired-after-period", "procedure-1",
// "npag", "too-few-days", "no-income", "no-months", "error".
std::string omissionCode(Omission o);
std::optional<Omission> omissionOfCode(std::string_view code);
// What the rule means, for people: "hired after the period", ...
std::string omissionText(Omission o, const Lang& lang);
Omission omissionOf(SkipRule rule);

// The employees whose withholding procedure a run changed (in a simulation:
// would change), by direction: from 1 to 2 and from 2 to 1. The counts are
// whole; the employees are listed, in the order of the run, up to kListed.
struct ProcedureMoves {
  struct Moved {
    std::string employee;  // code
    std::string name;      // surnames and names ("" when not known)
    bool operator==(const Moved&) const = default;
  };
  long to2 = 0, to1 = 0;
  std::vector<Moved> listedTo2, listedTo1;

  static constexpr std::size_t kListed = 20;
  // Counts a change of the procedure from `before` to `after` (clipped
  // codes); any other change ("" or "0" to 2, say) is not one of the two.
  void add(const std::string& before, const std::string& after, Moved who);
  bool operator==(const ProcedureMoves&) const = default;
};

struct PercentChange {
  std::string employee;
  Percent before, after;
  int64_t points() const { return after.hundredths - before.hundredths; }
};

struct Summary {
  long read = 0;        // employees the selection gave
  long calculated = 0;  // printed and exported
  long skipped = 0;     // read but not calculated
  long updated = 0;     // employee records written (in a simulation: that would be)
  std::map<Omission, std::vector<std::string>> skippedBy;  // codes by rule, in run order
  long up = 0, down = 0, same = 0;          // new percentage against the previous one
  std::vector<PercentChange> rises, falls;  // the largest first, at most kExtremes each
  // Over the calculated employees; empty when nobody was calculated.
  std::optional<Percent> meanBefore, meanAfter, medianBefore, medianAfter;
  // Procedure changes; nullopt for a run recorded before the history kept them.
  std::optional<ProcedureMoves> procedures = ProcedureMoves{};

  static constexpr std::size_t kExtremes = 5;
};

// Builds a summary employee by employee, in the order of the run.
class SummaryBuilder {
 public:
  void calculated(const std::string& employee, Percent before, Percent after);
  void skipped(const std::string& employee, Omission why);
  void updated() { ++summary_.updated; }
  // An employee record written with a procedure `after` over `before`.
  void procedureWritten(const std::string& before, const std::string& after,
                        ProcedureMoves::Moved who) {
    summary_.procedures->add(before, after, std::move(who));
  }
  // The summary of everything seen so far.
  Summary result() const;

 private:
  Summary summary_;
  std::vector<int64_t> before_, after_;       // hundredths of each calculated employee
  std::vector<PercentChange> rises_, falls_;  // kept short while the run goes on
};

// The mean (rounded half away from zero to hundredths) and the median (of an
// even count, the mean of the two middle values, rounded the same way).
Percent meanOf(const std::vector<int64_t>& hundredths);
Percent medianOf(std::vector<int64_t> hundredths);

}  // namespace srfs4::history
