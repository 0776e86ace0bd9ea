// The connection of an explanation run: forwards to the real database, keeps
// the lines the run adds to the log table RRU, refuses every other write
// (the employee record and variables stay untouched even if a step forgot
// the explanation mark), and answers the policy parameters with the
// employee to trace ("RetDebugEmp") in front of the concept's own rows.
#pragma once

#include <string>
#include <vector>

#include "host/connection.h"

namespace srfs4::app {

class ExplainConnection : public ForwardingConnection {
 public:
  ExplainConnection(Connection& inner, std::string conceptCode, std::string employee);

  std::vector<std::string> rru;      // lines added to RRU, in order
  std::vector<std::string> blocked;  // write statements refused (text of the statement)

  std::unique_ptr<Cursor> select(const std::string& sql, const std::vector<Param>& params,
                                 Status& st) override;
  Status execute(const std::string& sql, const std::vector<Param>& params) override;
  Status executeScript(const std::string& sql) override;
  long long changes() const override;

 private:
  std::string concept_, employee_;
  bool lastBlocked_ = false;
};

// True when the statement reads the parameter table PAR.
bool readsParameters(const std::string& sql);
// The log table a statement adds a line to ("RRU", "RRUI"), else "".
std::string logTableOf(const std::string& sql);

}  // namespace srfs4::app
