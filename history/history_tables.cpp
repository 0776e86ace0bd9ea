// The history tables on first use (see history_tables.h): made or upgraded
// by the steps of schema_steps.cpp.
#include "history/history_tables.h"

#include <string>

#include "history/schema_version.h"

namespace srfs4::history {

// Tells which history tables a database has, by its stored schema version or by names in its table
// list, and leaves creating and upgrading them to upgradeSchema. A failed lookup answers false
// with the reason in `st`, so read `st` before taking false for a missing table.
bool historyTablesExist(Connection& db, Status& st) {
  std::string program;
  return storedSchemaVersion(db, program, st) > 0 && st.ok();
}

std::string changeOrder(const Connection& db) {
  return db.backend() == "postgresql" ? "C.CHANGE_ID" : "C.rowid";
}

bool reviewTablesExist(Connection& db, Status& st) {
  int found = 0;
  // Half the pair counts as absent.
  for (const std::string& t : db.tables(st))
    if (t == "SRFS4_REVIEW" || t == "SRFS4_SIMULATED") ++found;
  return st.ok() && found == 2;
}

bool procedureChangesKept(Connection& db, Status& st) {
  for (const std::string& t : db.tables(st))
    if (t == "SRFS4_PROCEDURE_CHANGE") return st.ok();
  return false;
}

Status ensureHistoryTables(Connection& db, const Lang& lang) {
  SchemaUpgrade done;
  return upgradeSchema(db, lang, MissingTables::Create, done);
}

}  // namespace srfs4::history
