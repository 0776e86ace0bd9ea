// The DDL of the history tables in both dialects (see history_tables.h).
#include "history/history_tables.h"

#include <string>
#include <vector>

namespace srfs4::history {

namespace {

// "{serial}" is the key column that numbers the runs; "{real}" a REAL that
// keeps a stored percentage exactly as the employee record holds it.
std::vector<std::string> statements(bool pg) {
  // Both forms let the database hand out growing run numbers, and the readers sort by ID to list
  // the oldest run first.
  const std::string serial = pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
  const std::string real = pg ? "DOUBLE PRECISION" : "REAL";
  // PostgreSQL's INTEGER has only 32 bits, so BIGINT is what lets RUN_ID hold any number BIGSERIAL
  // gives; SQLite's INTEGER already stores up to 64 bits.
  const std::string integer = pg ? "BIGINT" : "INTEGER";
  // Order matters: each index comes after its table. IF NOT EXISTS lets the whole list run on a
  // database that has only some of the tables, but it also means that a column added here does not
  // reach a table that already exists.
  return {
      "CREATE TABLE IF NOT EXISTS SRFS4_RUN (ID " + serial +
          ", TOKEN TEXT NOT NULL, KIND TEXT NOT NULL, UNDOES " + integer +
          ", CONCEPT TEXT, PERIOD_FROM TEXT, PERIOD_TO TEXT, TAX_YEAR TEXT, SELECTION_FILTER TEXT"
          ", USER_NAME TEXT, ORIGIN TEXT, STARTED TEXT, ENDED TEXT, OUTCOME TEXT, MESSAGE TEXT"
          ", READ_COUNT " +
          integer + ", CALCULATED " + integer + ", SKIPPED " + integer + ", UPDATED " + integer +
          ", WENT_UP " + integer + ", WENT_DOWN " + integer + ", STAYED " + integer +
          ", MEAN_BEFORE TEXT, MEAN_AFTER TEXT, MEDIAN_BEFORE TEXT, MEDIAN_AFTER TEXT"
          ", EXPORT_FILE TEXT)",
      "CREATE UNIQUE INDEX IF NOT EXISTS SRFS4_RUN_TOKEN ON SRFS4_RUN (TOKEN)",
      "CREATE TABLE IF NOT EXISTS SRFS4_CHANGE (RUN_ID " + integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, RECORD_WRITTEN " + integer +
          " NOT NULL, PERCENT_BEFORE " + real + ", PERCENT_AFTER " + real +
          ", PROCEDURE_BEFORE TEXT, PROCEDURE_AFTER TEXT, VARIABLE_WRITTEN " + integer +
          " NOT NULL, VARIABLE TEXT, VALUE_BEFORE TEXT, VALUE_AFTER TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_CHANGE_RUN ON SRFS4_CHANGE (RUN_ID)",
      "CREATE INDEX IF NOT EXISTS SRFS4_CHANGE_EMPLEADO ON SRFS4_CHANGE (EMPLEADO)",
      "CREATE TABLE IF NOT EXISTS SRFS4_SKIP (RUN_ID " + integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, SKIP_RULE TEXT NOT NULL, DETAIL TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_SKIP_RUN ON SRFS4_SKIP (RUN_ID)",
      "CREATE TABLE IF NOT EXISTS SRFS4_EXTREME (RUN_ID " + integer +
          " NOT NULL, DIRECTION TEXT NOT NULL, PLACE " + integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, PERCENT_BEFORE TEXT, PERCENT_AFTER TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_EXTREME_RUN ON SRFS4_EXTREME (RUN_ID)",
  };
}

// False means either "some table is missing" or "the list could not be read"; callers tell them
// apart by `st`. Three of the four names found still counts as missing.
bool haveTables(Connection& db, Status& st) {
  std::vector<std::string> have = db.tables(st);
  int found = 0;
  for (const std::string& t : have)
    if (t == "SRFS4_RUN" || t == "SRFS4_CHANGE" || t == "SRFS4_SKIP" || t == "SRFS4_EXTREME")
      ++found;
  return st.ok() && found == 4;
}

}  // namespace

bool historyTablesExist(Connection& db, Status& st) { return haveTables(db, st); }

Status ensureHistoryTables(Connection& db, const Lang& lang) {
  // Nothing to do when they are there: a command that only reads then
  // needs no write access and takes no lock.
  Status st;
  if (haveTables(db, st)) return Status::success();
  if (!st.ok())
    return Status::error(
        trf(lang, "cannot list the tables of {}: {}", db.describeIn(lang), st.text));

  // Inside a caller's transaction the tables are created as part of it, and commit or rollback is
  // left to the caller.
  const bool outer = !db.inTransaction();
  if (outer) {
    st = db.begin();
    if (!st.ok()) return Status::error(trf(lang, "cannot create the history tables: {}", st.text));
  }
  for (const std::string& ddl : statements(db.backend() == "postgresql")) {
    st = db.execute(ddl);
    if (!st.ok()) {
      // The rollback must come before the second look: PostgreSQL refuses every query in a
      // transaction after a failed statement.
      if (outer) db.rollback();
      // Another process may have created them at the same moment.
      Status again;
      // `again` is separate so that the message below still carries the text of the statement that
      // failed.
      if (outer && haveTables(db, again)) return Status::success();
      return Status::error(
          trf(lang, "cannot create the history tables in {}: {}", db.describeIn(lang), st.text));
    }
  }
  if (outer) {
    st = db.commit();
    if (!st.ok()) {
      // A commit can fail with the transaction still open, as in SQLite when the database is busy;
      // this closes it.
      db.rollback();
      return Status::error(trf(lang, "cannot create the history tables: {}", st.text));
    }
  }
  return Status::success();
}

}  // namespace srfs4::history
