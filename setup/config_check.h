// The configuration check of a company before a run: what in the tables and
// the policy parameters would make the run store wrong results, or none, and
// the exact fix of each finding. `srfs4 check` prints the findings; `run` and
// the web page run the same check before a recalculation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4 {

enum class Severity {
  Error,    // the run would store wrong results, or none
  Warning,  // probably wrong
  Note      // worth knowing
};

struct Finding {
  Severity severity = Severity::Note;
  std::string id;       // stable name of the rule ("income-group-missing"), for tests and tools
  std::string problem;  // what is wrong, in one sentence
  std::string fix;      // the exact fix: the parameter and value to set, the command to run
};

struct CheckRequest {
  std::string conceptCode;  // the policy conceptCode (CPT.CONCEPTO)
  int32_t from = 0;         // the period, day numbers (0: not given)
  int32_t to = 0;
  std::string year;  // the year of the UVT and the table ("" = the year of `to`)
  // The scans of every ACU row (codes of employees not in EMP, codes with
  // blanks around them) read the whole table; the check before a run leaves
  // them out so that it costs a small part of the run.
  bool scanAllPayroll = true;
};

struct CheckResult {
  std::vector<Finding> findings;  // errors first, then warnings, then notes
  std::string failure;            // a table could not be read ("" when the check ran)
  bool hasErrors() const;
  // Errors that stop a run before it starts: it would store wrong results, or
  // none (a run that calculates nobody is a failure, not a success).
  int blockingErrors() const;
  int count(Severity s) const;
};

// The findings are written in `lang`.
CheckResult checkConfiguration(Connection& db, const CheckRequest& request, const Lang& lang);

// "error", "warning" or "note" in `lang`.
std::string severityWord(Severity s, const Lang& lang);

// The name among `known` nearest to `name` (case ignored), when it is near
// enough to be a typing mistake; "" otherwise.
std::string nearestName(const std::string& name, const std::vector<std::string>& known);

}  // namespace srfs4
