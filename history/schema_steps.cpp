// The steps of the program's own tables, one per version (see schema_steps.h).
#include "history/schema_steps.h"

namespace srfs4::history {

namespace {

// Version 1: the tables of srfs4 1.0.0, which had no version of its own. IF
// NOT EXISTS: a 1.0 database may hold some of them.
std::vector<std::string> runTables(const SqlTypes& t) {
  return {
      "CREATE TABLE IF NOT EXISTS SRFS4_RUN (ID " + t.serial +
          ", TOKEN TEXT NOT NULL, KIND TEXT NOT NULL, UNDOES " + t.integer +
          ", CONCEPT TEXT, PERIOD_FROM TEXT, PERIOD_TO TEXT, TAX_YEAR TEXT, SELECTION_FILTER TEXT"
          ", USER_NAME TEXT, ORIGIN TEXT, STARTED TEXT, ENDED TEXT, OUTCOME TEXT, MESSAGE TEXT"
          ", READ_COUNT " +
          t.integer + ", CALCULATED " + t.integer + ", SKIPPED " + t.integer + ", UPDATED " +
          t.integer + ", WENT_UP " + t.integer + ", WENT_DOWN " + t.integer + ", STAYED " +
          t.integer +
          ", MEAN_BEFORE TEXT, MEAN_AFTER TEXT, MEDIAN_BEFORE TEXT, MEDIAN_AFTER TEXT"
          ", EXPORT_FILE TEXT)",
      "CREATE UNIQUE INDEX IF NOT EXISTS SRFS4_RUN_TOKEN ON SRFS4_RUN (TOKEN)",
      "CREATE TABLE IF NOT EXISTS SRFS4_CHANGE (RUN_ID " + t.integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, RECORD_WRITTEN " + t.integer +
          " NOT NULL, PERCENT_BEFORE " + t.real + ", PERCENT_AFTER " + t.real +
          ", PROCEDURE_BEFORE TEXT, PROCEDURE_AFTER TEXT, VARIABLE_WRITTEN " + t.integer +
          " NOT NULL, VARIABLE TEXT, VALUE_BEFORE TEXT, VALUE_AFTER TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_CHANGE_RUN ON SRFS4_CHANGE (RUN_ID)",
      "CREATE INDEX IF NOT EXISTS SRFS4_CHANGE_EMPLEADO ON SRFS4_CHANGE (EMPLEADO)",
      "CREATE TABLE IF NOT EXISTS SRFS4_SKIP (RUN_ID " + t.integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, SKIP_RULE TEXT NOT NULL, DETAIL TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_SKIP_RUN ON SRFS4_SKIP (RUN_ID)",
      "CREATE TABLE IF NOT EXISTS SRFS4_EXTREME (RUN_ID " + t.integer +
          " NOT NULL, DIRECTION TEXT NOT NULL, PLACE " + t.integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, PERCENT_BEFORE TEXT, PERCENT_AFTER TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_EXTREME_RUN ON SRFS4_EXTREME (RUN_ID)",
  };
}

// Version 2: the table that holds the version itself (one row), and which
// program wrote it last.
std::vector<std::string> versionTable(const SqlTypes& t) {
  return {"CREATE TABLE IF NOT EXISTS SRFS4_SCHEMA (VERSION " + t.integer +
          " NOT NULL, PROGRAM TEXT NOT NULL, UPGRADED TEXT NOT NULL)"};
}

// Version 3: the export lines of a stored run, one row an employee, so that
// its supports can be written later with the run's own figures.
std::vector<std::string> figuresTable(const SqlTypes& t) {
  return {"CREATE TABLE IF NOT EXISTS SRFS4_FIGURES (RUN_ID " + t.integer + " NOT NULL, PLACE " +
              t.integer + " NOT NULL, EMPLEADO TEXT NOT NULL, EXPORT_LINE TEXT NOT NULL)",
          "CREATE INDEX IF NOT EXISTS SRFS4_FIGURES_RUN ON SRFS4_FIGURES (RUN_ID, PLACE)"};
}

// Version 4: the order in which an employee's changes were made
// (history_tables.h: changeOrder). SQLite's rowid already gives it; on
// PostgreSQL a number from a sequence, taken while the run holds the
// employee's row (the rows there before get numbers in the order found).
std::vector<std::string> changeOrderColumn(const SqlTypes& t) {
  if (!t.postgres) return {};
  return {"ALTER TABLE SRFS4_CHANGE ADD COLUMN IF NOT EXISTS CHANGE_ID BIGSERIAL"};
}

// Version 5: who submitted, approved or rejected a simulation (FINAL marks
// the decision, of which a simulation has at most one), and a simulation's
// result per calculated employee, which its approval must find again.
std::vector<std::string> reviewTables(const SqlTypes& t) {
  return {
      "CREATE TABLE IF NOT EXISTS SRFS4_REVIEW (RUN_ID " + t.integer +
          " NOT NULL, ACTION TEXT NOT NULL, FINAL " + t.integer +
          " NOT NULL, USER_NAME TEXT, ORIGIN TEXT, REVIEWED_AT TEXT, REVIEW_COMMENT TEXT"
          ", STORED_RUN " +
          t.integer + ")",
      "CREATE INDEX IF NOT EXISTS SRFS4_REVIEW_RUN ON SRFS4_REVIEW (RUN_ID)",
      "CREATE UNIQUE INDEX IF NOT EXISTS SRFS4_REVIEW_DECISION ON SRFS4_REVIEW (RUN_ID) "
      "WHERE FINAL = 1",
      "CREATE TABLE IF NOT EXISTS SRFS4_SIMULATED (RUN_ID " + t.integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, PERCENT_BEFORE TEXT, PERCENT_AFTER TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_SIMULATED_RUN ON SRFS4_SIMULATED (RUN_ID)",
  };
}

// Version 6: how many employees a run moved from procedure 1 to 2 and from
// 2 to 1 (NULL for the runs recorded before: not counted), and the first of
// them by direction, in the order of the run.
std::vector<std::string> procedureChanges(const SqlTypes& t) {
  return {
      "ALTER TABLE SRFS4_RUN ADD COLUMN PROCEDURE_1_TO_2 " + t.integer,
      "ALTER TABLE SRFS4_RUN ADD COLUMN PROCEDURE_2_TO_1 " + t.integer,
      "CREATE TABLE IF NOT EXISTS SRFS4_PROCEDURE_CHANGE (RUN_ID " + t.integer +
          " NOT NULL, DIRECTION TEXT NOT NULL, PLACE " + t.integer +
          " NOT NULL, EMPLEADO TEXT NOT NULL, NOMBRE TEXT)",
      "CREATE INDEX IF NOT EXISTS SRFS4_PROCEDURE_CHANGE_RUN ON SRFS4_PROCEDURE_CHANGE (RUN_ID)",
  };
}

// Version 7: one employee's stored figures and simulated results found by
// its code, so that the employee's history reads its own rows, not every
// employee's of each run.
std::vector<std::string> employeeIndexes(const SqlTypes&) {
  return {"CREATE INDEX IF NOT EXISTS SRFS4_FIGURES_EMPLEADO ON SRFS4_FIGURES (EMPLEADO)",
          "CREATE INDEX IF NOT EXISTS SRFS4_SIMULATED_EMPLEADO ON SRFS4_SIMULATED (EMPLEADO)"};
}

// The list of versions. A new step goes at the end, with the next number.
constexpr SchemaStep kSteps[] = {
    {1, "runs, changes, skips and extremes (srfs4 1.0.0)", runTables},
    {2, "the version of these tables (SRFS4_SCHEMA)", versionTable},
    {3, "the export lines of a stored run (SRFS4_FIGURES)", figuresTable},
    {4, "the order of an employee's changes (SRFS4_CHANGE.CHANGE_ID)", changeOrderColumn},
    {5, "reviews of simulations and their results (SRFS4_REVIEW, SRFS4_SIMULATED)",
     reviewTables},
    {6, "procedure changes of a run (SRFS4_RUN.PROCEDURE_1_TO_2, SRFS4_PROCEDURE_CHANGE)",
     procedureChanges},
    {7, "an employee's figures and simulated results by its code (indexes)", employeeIndexes},
};

}  // namespace

SqlTypes sqlTypes(bool postgres) {
  if (postgres) return {"BIGSERIAL PRIMARY KEY", "DOUBLE PRECISION", "BIGINT", true};
  return {"INTEGER PRIMARY KEY AUTOINCREMENT", "REAL", "INTEGER", false};
}

std::span<const SchemaStep> schemaSteps() { return kSteps; }

int currentSchemaVersion() { return kSteps[std::size(kSteps) - 1].version; }

}  // namespace srfs4::history
