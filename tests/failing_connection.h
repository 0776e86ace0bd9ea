// A connection for tests that forwards everything to a real one and fails,
// on demand, the write statements a test chooses: as a full disk, a full log
// or a locked record would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "host/connection.h"

namespace srfs4::testing {

class FailingConnection : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;

  // Chooses the write statements (with their parameters) that fail as a full disk.
  std::function<bool(const std::string&, const std::vector<Param>&)> failExecute;
  bool failInsert = false;                        // fail every INSERT into EMV
  bool failUpdate = false;                        // fail every UPDATE of EMV
  std::vector<std::string> failLogLinesStarting;  // fail RRU adds of lines with these starts

  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    if (failExecute && failExecute(sql, params)) return Status::error("disco lleno", 13, "RRU");
    const std::string s = upper(sql);
    const bool emv = s.find("EMV") != std::string::npos;
    if (emv && failInsert && s.find("INSERT") != std::string::npos)
      return Status::error("disco lleno", 13, "EMV");
    if (emv && failUpdate && s.find("UPDATE") != std::string::npos)
      return Status::error("registro bloqueado", 5, "EMV");
    if (s.find("INTO RRU ") != std::string::npos && !params.empty()) {
      for (const auto& prefix : failLogLinesStarting)
        if (params[0].text.rfind(prefix, 0) == 0) return Status::error("log lleno", 28, "RRU");
    }
    return ForwardingConnection::execute(sql, params);
  }
};

}  // namespace srfs4::testing
