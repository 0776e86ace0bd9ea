// The versions of the program's own tables (SRFS4_RUN, SRFS4_CHANGE, ...):
// one step per version, each bringing the tables from the version before it
// to its own. A fresh database goes through every step, an older one through
// those it lacks (history/schema_version.h), so both end with the same
// tables.
//
// Adding a column or a table: add one entry at the end of the list in
// schema_steps.cpp with the next version number. Never change a step that
// has been released: databases out there already went through it.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace srfs4::history {

// The column types that differ between the two backends.
struct SqlTypes {
  std::string serial;   // the key column that numbers rows
  std::string real;     // a REAL that keeps a stored percentage exactly
  std::string integer;  // a 64-bit integer
  bool postgres = false;
};

SqlTypes sqlTypes(bool postgres);

struct SchemaStep {
  int version;       // the version the tables have after this step
  const char* what;  // what the step adds, for the code's reader
  // The statements of the step (DDL, and any UPDATE that fills a new
  // column), run in order in the transaction of the upgrade.
  std::vector<std::string> (*statements)(const SqlTypes& types);
};

// Every step, in the order of their versions (1, 2, 3, ...).
std::span<const SchemaStep> schemaSteps();

// The version of the tables this program writes: that of the last step.
int currentSchemaVersion();

}  // namespace srfs4::history
