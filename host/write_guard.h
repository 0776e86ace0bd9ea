// The connection of a simulated run: everything is read from the real
// database, the run's log lines (RRU) and progress lines (RRUI) are added as
// in any run, and every other write (the employee record, the employee
// variables, anything else) is answered as done without reaching the
// database. The procedure then goes through exactly the steps of a real run
// and leaves the same export lines, while the stored data stays as it was.
#pragma once

#include <string>
#include <vector>

#include "host/connection.h"

namespace srfs4 {

class LogOnlyConnection : public ForwardingConnection {
 public:
  explicit LogOnlyConnection(Connection& inner) : ForwardingConnection(inner) {}

  Status execute(const std::string& sql, const std::vector<Param>& params = {}) override;
  // The log lines of a batch go on together; the other writes are held.
  std::vector<WriteResult> executeBatch(const std::vector<Write>& writes) override;
  Status executeScript(const std::string& sql) override;
  long long changes() const override;

  // How many writes were held back.
  long heldBack() const { return heldBack_; }

 private:
  long heldBack_ = 0;
  bool lastHeld_ = false;
};

// True when the statement adds one line to a log table the way the host
// does: INSERT INTO RRU (LINEA) VALUES (?), or RRUI, in any case and spacing.
bool addsLogLine(const std::string& sql);

}  // namespace srfs4
