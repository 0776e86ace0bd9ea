// Test support of the run driver's tests: a fresh SQLite database with every
// host table in a temporary folder, and (from tests/failing_connection.h) a
// connection that forwards to it but fails the adds that a test chooses.
#pragma once

#include <string>
#include <vector>

#include "tests/failing_connection.h"
#include "tests/fixture.h"

namespace srfs4::testing {

// A temporary folder with a fresh SQLite database holding every host table.
class TempDatabase : public Fixture {
 public:
  TempDatabase() : Fixture(Backend::Sqlite) {}
  // The LINEA values of a log table, in order, trailing blanks removed.
  std::vector<std::string> lines(const std::string& table) { return logLines(table); }
};

}  // namespace srfs4::testing
