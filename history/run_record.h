// The history as it is read back: the runs (real, simulated and undos) with
// their settings, who started them, when, their outcome and summary, and
// what each one changed for an employee.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/summary.h"
#include "host/connection.h"

namespace srfs4::history {

enum class RunKind { Real, Simulation, Undo };
// "run", "simulation", "undo": the KIND column.
std::string kindCode(RunKind kind);
std::optional<RunKind> kindOfCode(const std::string& code);

// Outcomes stored in the OUTCOME column.
inline constexpr const char* kRunning = "running";  // still going, or killed part way
inline constexpr const char* kDone = "done";
inline constexpr const char* kFailed = "failed";

// Who started a run: the user of the command line (login or --user), or on
// the page the person the access token belongs to. Never a token or a password.
struct Who {
  std::string user;
  std::string origin;  // "cli" or "web"
};

struct RunRecord {
  long long id = 0;
  RunKind kind = RunKind::Real;
  long long undoes = 0;                                            // an undo: the run it undid
  std::string conceptCode, periodFrom, periodTo, taxYear, filter;  // periods as YYYY-MM-DD
  Who who;
  std::string started, ended;  // UTC "YYYY-MM-DD HH:MM:SS"; ended "" while going
  std::string outcome;         // kRunning, kDone, kFailed
  std::string message;         // why it failed, or a note
  std::string exportFile;
  // The counts; readRun also fills the lists (skipped codes, rises, falls).
  // An undo: read = employees of the run, updated = restored, skipped =
  // left alone (listed under Omission::Error with the reason in `leftAlone`).
  Summary summary;
  std::vector<std::pair<std::string, std::string>> leftAlone;  // undo: (employee, why)
  // A real run: how many employees still hold its values by the history
  // (see change_chain.h); filled by those who read it, nullopt: not asked.
  std::optional<long long> holding;
};

// One employee's line of a run: what the run found and what it stored.
struct EmployeeChange {
  long long runId = 0;
  std::string employee;
  bool recordWritten = false;
  double percentBefore = 0, percentAfter = 0;
  std::string procedureBefore, procedureAfter;
  bool variableWritten = false;
  std::string variable;
  std::optional<std::string> valueBefore, valueAfter;  // nullopt: no variable
};

// Every run, the oldest first (counts only, no lists).
std::vector<RunRecord> listRuns(Connection& db, Status& st);
// One run with its lists; nullopt (st ok) when there is no such run.
std::optional<RunRecord> readRun(Connection& db, long long id, Status& st);
// What a run changed, employee by employee, in the order it stored them.
std::vector<EmployeeChange> runChanges(Connection& db, long long id, Status& st);
// Every change of one employee, in the order they were made (the chain's,
// change_chain.h), with its run.
std::vector<std::pair<RunRecord, EmployeeChange>> employeeHistory(Connection& db,
                                                                  const std::string& employee,
                                                                  Status& st);
// What each simulation found for one employee (its percentages before and
// after), the oldest first; the tables of simulated results must be there
// (history_tables.h: reviewTablesExist).
std::vector<std::pair<RunRecord, PercentChange>> employeeSimulated(Connection& db,
                                                                   const std::string& employee,
                                                                   Status& st);

// The current UTC time as the history writes it.
std::string utcNow();

}  // namespace srfs4::history
