// The connection of an explanation run: forwards to the real database, keeps
// the lines the run adds to the log table RRU, refuses every other write
// (the employee record and variables stay untouched even if a step forgot
// the explanation mark). The employee is traced through the run's parameter
// cache (setRunParameter), not through this connection.
#pragma once

#include <string>
#include <vector>

#include "host/connection.h"

namespace srfs4::app {

class ExplainConnection : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;

  std::vector<std::string> rru;      // lines added to RRU, in order
  std::vector<std::string> blocked;  // write statements refused (text of the statement)
  long long blockedCount = 0;        // write statements refused, kept or not
  // False for a pass over many employees: the lines and the refused
  // statements are not kept (only counted), so that memory stays flat.
  bool keepLines = true;

  Status execute(const std::string& sql, const std::vector<Param>& params) override;
  Status executeScript(const std::string& sql) override;
  long long changes() const override;

 private:
  bool lastBlocked_ = false;
};

// The log table a statement adds a line to ("RRU", "RRUI"), else "".
std::string logTableOf(const std::string& sql);

}  // namespace srfs4::app
