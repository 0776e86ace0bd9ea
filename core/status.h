// The outcome of an operation that can fail, as the host layer and the run
// report it: a description, the backend's error number and the table.
#pragma once

#include <string>
#include <utility>

namespace srfs4 {

// Outcome of a host operation. An empty text means success.
struct Status {
  std::string text;   // the host's description of the error ("" = success)
  long number = 0;    // the error number of the backend, 0 on success
  std::string table;  // the table in error, when one is known

  bool ok() const { return text.empty(); }
  static Status success() { return {}; }
  static Status error(std::string text, long number = 1, std::string table = {}) {
    return Status{std::move(text), number, std::move(table)};
  }
};

}  // namespace srfs4
