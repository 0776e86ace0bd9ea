// Reading the version of the program's tables and upgrading them (see
// schema_version.h).
#include "history/schema_version.h"

#include <algorithm>
#include <vector>

#include "history/run_record.h"

namespace srfs4::history {

namespace {

// The key of the PostgreSQL advisory lock that keeps two upgrades apart:
// "SRFS4" in ASCII and 1 (the run lock uses ...00).
constexpr const char* kUpgradeLockKey = "357862626101";

constexpr const char* kRunTables[] = {"SRFS4_RUN", "SRFS4_CHANGE", "SRFS4_SKIP", "SRFS4_EXTREME"};

bool has(const std::vector<std::string>& tables, const char* name) {
  return std::find(tables.begin(), tables.end(), name) != tables.end();
}

// The steps from `from` (exclusive) to the end, run in order; the first
// failure says which version it was making.
Status applySteps(Connection& db, int from, std::span<const SchemaStep> steps, const Lang& lang) {
  const SqlTypes types = sqlTypes(db.backend() == "postgresql");
  for (const SchemaStep& step : steps) {
    if (step.version <= from) continue;
    for (const std::string& sql : step.statements(types)) {
      Status st = db.execute(sql);
      if (!st.ok())
        return Status::error(trf(lang,
                                 "cannot bring the program's tables to version {}: {}; nothing "
                                 "was changed (a database user that may alter tables upgrades "
                                 "them: srfs4 upgrade --db)",
                                 step.version, st.text));
    }
  }
  return Status::success();
}

// The version row: one row, rewritten by every upgrade.
Status storeVersion(Connection& db, int version, const Lang& lang) {
  Status st = db.execute("DELETE FROM SRFS4_SCHEMA");
  if (st.ok())
    st = db.execute("INSERT INTO SRFS4_SCHEMA (VERSION, PROGRAM, UPGRADED) VALUES (?, ?, ?)",
                    {Param::of(version), Param::of(SRFS4_VERSION), Param::of(utcNow())});
  if (!st.ok())
    return Status::error(
        trf(lang, "cannot store the version of the program's tables (SRFS4_SCHEMA): {}", st.text));
  return st;
}

Status refuseNewer(const Connection& db, int found, const std::string& program, int known,
                   const Lang& lang) {
  const std::string writer = program.empty() ? std::string("?") : program;
  return Status::error(trf(lang,
                           "{} holds the program's tables at version {}, written by srfs4 {}; "
                           "this srfs4 {} knows versions up to {}: use srfs4 {} or later "
                           "(nothing was changed)",
                           db.describeIn(lang), found, writer, SRFS4_VERSION, known, writer));
}

}  // namespace

int storedSchemaVersion(Connection& db, std::string& program, Status& st) {
  program.clear();
  const std::vector<std::string> tables = db.tables(st);
  if (!st.ok()) return 0;
  if (!has(tables, "SRFS4_SCHEMA")) {
    for (const char* t : kRunTables)
      if (!has(tables, t)) return 0;
    return 1;
  }
  auto cur = db.select("SELECT VERSION, PROGRAM FROM SRFS4_SCHEMA ORDER BY VERSION DESC", {}, st);
  if (!cur) return 0;
  // An empty version table (never left by an upgrade, which writes it in
  // the same transaction) counts as the tables of 1.0.0.
  if (!cur->next(st)) return st.ok() ? 1 : 0;
  program = cur->text(1);
  return static_cast<int>(cur->real(0));
}

Status upgradeSchema(Connection& db, const Lang& lang, MissingTables missing, SchemaUpgrade& done,
                     std::span<const SchemaStep> steps) {
  const int target = steps.empty() ? 0 : steps.back().version;
  std::string program;
  Status st;
  done.from = done.to = storedSchemaVersion(db, program, st);
  if (!st.ok())
    return Status::error(
        trf(lang, "cannot read the version of the program's tables in {}: {}", db.describeIn(lang),
            st.text));
  if (done.from > target) return refuseNewer(db, done.from, program, target, lang);
  // Nothing to write: a command that only reads needs no write access.
  if (done.from == target || (done.from == 0 && missing == MissingTables::Leave))
    return Status::success();

  const bool outer = !db.inTransaction();
  if (outer) {
    st = db.begin();
    if (!st.ok())
      return Status::error(trf(lang, "cannot upgrade the program's tables in {}: {}",
                               db.describeIn(lang), st.text));
  }
  // On failure nothing stays. When the failure was a second program
  // upgrading at the same moment, the tables are now at the version wanted.
  auto undo = [&](Status failure) {
    if (!outer) return failure;
    db.rollback();
    std::string by;
    Status again;
    if (storedSchemaVersion(db, by, again) == target && again.ok()) {
      done.to = target;
      return Status::success();
    }
    return failure;
  };
  // Read again inside the transaction: another program may have upgraded
  // in between (SQLite's write transaction and the advisory lock below
  // keep a second one waiting until the first has committed).
  if (db.backend() == "postgresql") {
    st = db.execute(std::string("SELECT pg_advisory_xact_lock(") + kUpgradeLockKey + ")");
    if (!st.ok())
      return undo(Status::error(trf(lang, "cannot upgrade the program's tables in {}: {}",
                                    db.describeIn(lang), st.text)));
  }
  const int found = storedSchemaVersion(db, program, st);
  if (!st.ok())
    return undo(Status::error(trf(lang, "cannot read the version of the program's tables in {}: {}",
                                  db.describeIn(lang), st.text)));
  if (found > target) return undo(refuseNewer(db, found, program, target, lang));
  done.from = found;
  if (found < target) {
    st = applySteps(db, found, steps, lang);
    if (st.ok() && target >= 2) st = storeVersion(db, target, lang);
    if (!st.ok()) return undo(st);
  }
  if (outer) {
    st = db.commit();
    if (!st.ok())
      return undo(Status::error(trf(lang, "cannot upgrade the program's tables in {}: {}",
                                    db.describeIn(lang), st.text)));
  }
  done.to = target;
  return Status::success();
}

std::string upgradeNotice(const SchemaUpgrade& done, const Connection& db, const Lang& lang) {
  if (!done.upgraded()) return {};
  return trf(lang, "upgraded the program's tables of {} from version {} to {} (srfs4 {})",
             db.describeIn(lang), done.from, done.to, SRFS4_VERSION);
}

}  // namespace srfs4::history
