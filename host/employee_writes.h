// What a run wrote for one employee (the employee record's percentage and
// procedure, the health variable), handed to an observer of the run when
// the employee is done, inside the transaction that holds those writes: the
// history of the run then commits or rolls back together with them.
#pragma once

#include <optional>
#include <string>

#include "core/run.h"

namespace srfs4 {

struct EmployeeWrites {
  std::string employee;        // clipped code
  std::string name;            // surnames and names as read, for the history's lists
  bool recordWritten = false;  // EMP: PORC_RET and PROCEDIMTO were written
  double percentBefore = 0, percentAfter = 0;
  std::string procedureBefore, procedureAfter;  // clipped
  bool variableWritten = false;                 // the health variable (EMV) was written
  std::string variable;                         // its name
  std::optional<std::string> valueBefore;       // nullopt: the run created the variable
  std::string valueAfter;
  // The "before" values above were read in the run's write transaction,
  // just ahead of the employee's first write (and of its first variable
  // write): what the employee held then, whoever wrote it, not what the
  // run's read ahead found.
  bool beforeRead = false, valueBeforeRead = false;

  bool any() const { return recordWritten || variableWritten; }
};

class EmployeeObserver {
 public:
  virtual ~EmployeeObserver() = default;
  // The writes of the employee just finished (called only when it wrote
  // something), inside the run's open transaction. A failure stops the run:
  // the open batch is rolled back, so no update is kept without its record.
  virtual Status written(Connection& db, const EmployeeWrites& writes) = 0;
  // True when the observer keeps the values before the writes: they are
  // then read in the write transaction ahead of each employee's writes (on
  // PostgreSQL with the employee's row locked, so that the run that commits
  // next reads what this one stored). A simulation stores nothing and needs
  // none.
  virtual bool keepsBefore() const { return true; }
  // A run stored whole (commitOnlyAtEnd): called once, after every employee's
  // writes were sent and before the one commit; a failure rolls it all back
  // and is the run's commit failure.
  virtual Status beforeLastCommit(Connection& db) {
    (void)db;
    return Status::success();
  }
};

// The observer of the run's employees (nullptr: none). Set before SRFS4.
void observeEmployees(Run& r, EmployeeObserver* observer);

}  // namespace srfs4
