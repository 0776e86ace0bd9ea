// The explanation of one employee's recalculation: an explanation run of
// SRFS4 for that employee alone (traced, nothing updated, no export file
// left behind), whose log lines are read back and told as the procedure's
// steps with their figures, the cap that bound each deduction, the table row
// and the new percentage; or, for an employee the run skips, the reason.
//
//   explain_capture.cpp  the connection wrapper of the explanation run
//   explain_trace.cpp    the trace lines cut into steps (for --raw)
//   explain_report.cpp   the text of the explanation, from the run's figures
//   cmd_explain.cpp      the run and the command line
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run.h"
#include "company/law_tables.h"
#include "explain/support.h"
#include "history/skip_detail.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::app {

// ---------------------------------------------------------------------------
// Reading trace lines.

// The text after `label` in `line`, up to `next` (or to the end when `next`
// is empty), without leading and trailing blanks; nullopt when the line does
// not hold the label.
std::optional<std::string> between(const std::string& line, const std::string& label,
                                   const std::string& next = {});
// The first blank-delimited word after `label` (leading blanks skipped); ""
// when nothing follows; nullopt when the line does not hold the label.
std::optional<std::string> wordAfter(const std::string& line, const std::string& label);

// A number as the log shows it ("1,234,567", "12.5", "-3"), else nullopt.
std::optional<double> logNumber(const std::string& text);

// The trace lines of one run.
class TraceLog {
 public:
  explicit TraceLog(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  const std::vector<std::string>& lines() const { return lines_; }
  // The first (last) line that starts with `prefix` and holds `contains`; nullptr when none.
  const std::string* first(const std::string& prefix, const std::string& contains = {}) const;
  const std::string* last(const std::string& prefix, const std::string& contains = {}) const;
  // Index of the first line starting with `prefix` at or after `from`; -1 when none.
  long find(const std::string& prefix, std::size_t from = 0) const;
  bool has(const std::string& prefix) const { return first(prefix) != nullptr; }
  // The word after `label` in the first line starting with `prefix`; "" when absent.
  std::string word(const std::string& prefix, const std::string& label,
                   const std::string& contains = {}) const;
  std::string lastWord(const std::string& prefix, const std::string& label,
                       const std::string& contains = {}) const;

 private:
  std::vector<std::string> lines_;
};

// One step of the procedure with its own trace lines.
struct TraceStep {
  std::string title;
  std::vector<std::string> lines;
  int kind = 0;  // StepKind
};

// The steps in the order the procedure runs them.
enum StepKind {
  kSetUp = 0,
  kEmployee,
  kDenominators,
  kIncome,
  kBonus,
  kContributions,
  kVoluntaryCap,
  kHealthGroup,
  kExemptPercent,
  kHealth,
  kWorkerVariables,
  kExempt,
  kOverallCap,
  kTaxTable,
  kResult,
  kRunEnd
};

// The lines cut into the procedure's steps, in the order they were written
// (a step that wrote nothing is left out; lines before the employee's first
// line belong to the run's set-up; blank lines are dropped). A line starts
// with a prefix when both do after their leading blanks.
std::vector<TraceStep> traceSteps(const TraceLog& log);

// Why the run did not calculate the employee.
enum class SkipReason {
  None,         // calculated
  PeriodError,  // the period or the UVT of the year unusable
  NotSelected,  // not in the selection (inactive, excluded from settlements, filter)
  HiredAfter,   // hired on or after the last day of the period
  NotPaidHere,  // "PRf:NPAG" says the employee is calculated elsewhere
  Procedure1,   // procedure 1 and "RetSemPm1Ps4" S: the recalculation is for procedure 2 only
  TooFewDays,   // fewer days of service in the period than "RteTopDias"
  NoIncome,     // no positive income in the period
  NoMonths,     // income, but no months to divide it by (Denom_1$ 0 or less)
  Unknown       // not calculated, and no rule says why (the record could not be read)
};

// The reason, the rule and the data that decided a skip, in a few lines,
// from the data (the run's state, or what a stored run recorded) and the
// rules in force (company/law_tables.h; nullptr: none for the year). Empty
// for a reason that is not a skip rule of the employee's own.
std::vector<std::string> skipReasonLines(SkipReason reason, const history::SkipData& data,
                                         const LawRules* rules, const Lang& lang);

// The skip rule of the run's one employee, from its record (Run::decisions),
// the period check and the selection; `calculated` is whether the run got
// the employee to the printing step.
SkipReason skipReasonOf(const Run& r, bool calculated);

// ---------------------------------------------------------------------------
// The explanation run.

struct ExplainRequest {
  std::string conceptCode;       // CPT:Concepto
  int32_t from = 0, to = 0;      // GLO:F_I, GLO:F_F (day numbers; 0 = missing)
  std::string year;              // SYF:ANO ("" = the year of `to`)
  std::string employee;          // EMP:EMPLEADO
  std::string user = "explain";  // GLO:USUARIO
  // The words of the explanation: plain (the analyst's, with the legal basis
  // and the months) or technical (the procedure's own names and figures).
  bool technical = false;
  bool raw = false;  // technical, with each step's own trace lines under its figures
  // The employee's percentage as it was before the run being explained (the
  // page explains a run that has already stored its results); nullopt: the
  // percentage the employee record holds now.
  std::optional<double> previousPercent;
  Lang lang = Lang::english();  // of the explanation's words (its figures and the log's stay)
};

struct Explanation {
  Status status;            // the run could not be set up (nothing else is filled)
  bool calculated = false;  // the run reached the printing step for the employee
  SkipReason skip = SkipReason::None;
  std::vector<std::string> lines;  // the run's log lines (RRU), in order
  std::string exportHeader;        // the export file's header line (no CR LF)
  std::string exportLine;          // the employee's export line as a normal run writes it
  double previousPercent = 0;      // EMP:Porc_Ret before the run
  double newPercent = 0;           // RPT:RFTE_ACT
  bool wouldStore = false;         // a normal run would store the percentage and procedure 2
  std::vector<std::string> blockedWrites;  // statements the explanation run refused
  std::string notSelectedWhy;              // what the employee record says about the selection
  Support support;                         // the figures, steps and months of the support
  std::string text;                        // the explanation, plain or technical
};

// Runs SRFS4 for the employee as an explanation run over `db` and explains
// it. Nothing of the employee (record, variables) is written; the run's log
// lines stay in RRU between two lines that mark them as an explanation run.
Explanation explainEmployeeRun(Connection& db, const ExplainRequest& request);

// The technical text of the explanation, from the figures the run left for the
// employee: the work block, the run-scope values, the employee's record of
// skip rule and caps (Run::decisions) and the parameters of the run's cache.
// Called while the explanation run's state is still there.
std::string explanationText(const ExplainRequest& request, const Explanation& e, Run& r);

}  // namespace srfs4::app
