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
  bool recordWritten = false;  // EMP: PORC_RET and PROCEDIMTO were written
  double percentBefore = 0, percentAfter = 0;
  std::string procedureBefore, procedureAfter;  // clipped
  bool variableWritten = false;                 // the health variable (EMV) was written
  std::string variable;                         // its name
  std::optional<std::string> valueBefore;       // nullopt: the run created the variable
  std::string valueAfter;

  bool any() const { return recordWritten || variableWritten; }
};

class EmployeeObserver {
 public:
  virtual ~EmployeeObserver() = default;
  // The writes of the employee just finished (called only when it wrote
  // something), inside the run's open transaction. A failure stops the run:
  // the open batch is rolled back, so no update is kept without its record.
  virtual Status written(Connection& db, const EmployeeWrites& writes) = 0;
};

// The observer of the run's employees (nullptr: none). Set before SRFS4.
void observeEmployees(Run& r, EmployeeObserver* observer);

}  // namespace srfs4
