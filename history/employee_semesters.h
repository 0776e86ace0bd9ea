// One employee's history as an analyst reads it: a row per semester (the
// policy concept and period of the runs that met the employee), showing the
// run whose values hold for that semester and what became of it. A
// semester's row is its latest real run that no undo put back for this
// employee; when every real run of it was undone, the latest of them,
// marked undone; when none stored anything, its latest simulation. The
// semester's other runs are named on the row, so that it hides nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/review.h"
#include "history/run_record.h"
#include "history/summary.h"
#include "host/connection.h"

namespace srfs4::history {

// What became of the run a row shows, for this employee.
enum class SemesterState {
  InEffect,   // stored, and what the employee holds now
  Replaced,   // stored, then replaced by a later run's change
  Undone,     // stored, then put back by an undo
  Simulated,  // a simulation: nothing was stored
};

// Another run of the semester that met the employee.
struct OtherRun {
  long long id = 0;
  RunKind kind = RunKind::Real;
  long long undoneBy = 0;  // a real run put back for the employee: the undo
  std::string state;       // a simulation's (review.h: runState)
};

struct SemesterRow {
  std::string conceptCode, periodFrom, periodTo;  // the semester; periods YYYY-MM-DD
  RunRecord run;                                  // the run shown
  SemesterState state = SemesterState::InEffect;
  long long undoneBy = 0;   // Undone: the undo's run
  RunRecord undo;           // Undone: the undo's record (who, when)
  long long heldBy = 0;     // Replaced: the run whose values the employee holds now (0: none)
  std::string reviewState;  // Simulated: "simulated", "submitted", "approved", "rejected"
  // The monthly base in UVT the run found (its export line); nullopt for a
  // simulation or a run that kept no figures.
  std::optional<int64_t> baseUvt;
  Percent before;
  std::optional<Percent> after;  // nullopt: the record was kept as it was
  std::string procedureBefore, procedureAfter;  // "" when not known (a simulation)
  bool variableWritten = false;                 // the health variable
  std::string variable;
  std::optional<std::string> valueBefore, valueAfter;  // nullopt: no variable
  std::vector<OtherRun> others;                        // the oldest first
};

// What the rows are made from: the employee's changes in the order they
// were made (employeeHistory), what the simulations found
// (employeeSimulated), its recorded export lines by run (employeeFigures),
// and the simulations' reviews.
struct EmployeeRecord {
  std::vector<std::pair<RunRecord, EmployeeChange>> changes;
  std::vector<std::pair<RunRecord, PercentChange>> simulated;
  std::map<long long, std::string> figures;
  std::map<long long, std::vector<Review>> reviews;
};

// The rows, one a semester, by the period's end (then its start, then the
// concept). `baseUvtColumn` is the export's column of the base in UVT.
std::vector<SemesterRow> employeeSemesters(const EmployeeRecord& record,
                                           std::size_t baseUvtColumn);

// Reads what the rows are made from.
EmployeeRecord readEmployeeRecord(Connection& db, const std::string& employee, Status& st);

// A percentage stored as a REAL of the history, in exact hundredths.
Percent storedPercent(double value);

}  // namespace srfs4::history
