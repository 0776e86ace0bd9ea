// The version of the program's tables on every backend: a fresh database
// gets every step, one of 1.0.0 (version 1) the steps it lacks with its rows
// kept, a newer one is refused untouched, a failing step leaves the database
// as it was, a step added at the end of the list upgrades a current
// database, and two programs upgrading at once both end well.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "history/schema_steps.h"
#include "history/schema_version.h"
#include "tests/fixture.h"

namespace srfs4::history {
namespace {

using testing::Backend;
using testing::Fixture;

// Carries no state of its own: each TEST_P below runs once per backend, takes it from GetParam()
// and builds its own Fixture on it.
class SchemaVersion : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, SchemaVersion, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

// The tests look for English fragments of the messages, so the language is fixed here.
const Lang kEnglish = Lang::english();

bool hasTable(Connection& db, const std::string& name) {
  Status st;
  std::vector<std::string> tables = db.tables(st);
  return std::find(tables.begin(), tables.end(), name) != tables.end();
}

// Finds out by selecting the column: a missing one makes the statement fail, and so does a missing
// table. Call it outside a transaction, since PostgreSQL refuses further statements in a
// transaction after one has failed.
bool hasColumn(Connection& db, const std::string& table, const std::string& column) {
  Status st;
  auto cur = db.select("SELECT " + column + " FROM " + table, {}, st);
  return cur != nullptr && st.ok();
}

// storedSchemaVersion returns 0 both for a database without the tables and for a failed read, so
// the status is checked here to tell them apart.
int versionOf(Connection& db) {
  std::string program;
  Status st;
  const int v = storedSchemaVersion(db, program, st);
  EXPECT_TRUE(st.ok()) << st.text;
  return v;
}

// The database as srfs4 1.0.0 left it: the tables of the first step only,
// with one run recorded.
void makeVersionOne(Fixture& fx) {
  SchemaUpgrade done;
  // With only the first step the target is 1, and upgradeSchema writes a version row only from
  // target 2 on.
  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Create, done,
                            schemaSteps().subspan(0, 1))
                  .ok());
  fx.sql("INSERT INTO SRFS4_RUN (TOKEN, KIND, CONCEPT, OUTCOME) VALUES ('t1', 'run', 'RT01', "
         "'done')");
  // Nothing stores this 1: it is inferred from the four run tables being there without
  // SRFS4_SCHEMA.
  ASSERT_EQ(versionOf(fx.db()), 1);
}

TEST_P(SchemaVersion, AFreshDatabaseGetsEveryStepAndItsVersion) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  SchemaUpgrade done;

  // A command that only reads writes nothing into a database without them.
  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Leave, done).ok());
  // Version 0 together with Leave returns before a transaction is opened.
  EXPECT_EQ(done.from, 0);
  EXPECT_EQ(done.to, 0);
  EXPECT_FALSE(hasTable(fx.db(), "SRFS4_RUN"));

  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Create, done).ok());
  EXPECT_EQ(done.from, 0);
  EXPECT_EQ(done.to, currentSchemaVersion());
  // upgraded() wants from > 0, so going from 0 to the current version does not count.
  EXPECT_FALSE(done.upgraded()) << "made, not upgraded: nothing to say";
  for (const char* t : {"SRFS4_RUN", "SRFS4_CHANGE", "SRFS4_SKIP", "SRFS4_EXTREME", "SRFS4_SCHEMA"})
    EXPECT_TRUE(hasTable(fx.db(), t)) << t;
  // storeVersion deletes before it inserts, which keeps the table at one row.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_SCHEMA"), "1");
  EXPECT_EQ(fx.scalar("SELECT PROGRAM FROM SRFS4_SCHEMA"), SRFS4_VERSION);
  EXPECT_EQ(versionOf(fx.db()), currentSchemaVersion());

  // The version found now equals the target, so this call returns after the first read, with from
  // and to both set to it.
  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Create, done).ok());
  EXPECT_EQ(done.from, currentSchemaVersion()) << "again: nothing to do";
  EXPECT_EQ(done.to, currentSchemaVersion());
}

TEST_P(SchemaVersion, TheTablesOfOneZeroAreUpgradedWithTheirRowsKept) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  makeVersionOne(fx);
  SchemaUpgrade done;
  // Also a command that only reads upgrades tables that are there.
  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Leave, done).ok());
  EXPECT_EQ(done.from, 1);
  EXPECT_EQ(done.to, currentSchemaVersion());
  EXPECT_TRUE(done.upgraded());
  const std::string notice = upgradeNotice(done, fx.db(), kEnglish);
  // Pins the wording and the order of the two numbers: the version found first, then the one
  // reached.
  EXPECT_NE(notice.find("from version 1 to " + std::to_string(currentSchemaVersion())),
            std::string::npos)
      << notice;
  EXPECT_EQ(fx.scalar("SELECT TOKEN FROM SRFS4_RUN"), "t1");
  EXPECT_EQ(versionOf(fx.db()), currentSchemaVersion());
}

TEST_P(SchemaVersion, ANewerDatabaseIsRefusedInOneLineAndLeftAlone) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  SchemaUpgrade done;
  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Create, done).ok());
  const std::string newer = std::to_string(currentSchemaVersion() + 1);
  // Rewriting the version row is enough to pass for a newer program's database, because the row
  // alone decides once SRFS4_SCHEMA exists.
  fx.sql("UPDATE SRFS4_SCHEMA SET VERSION = " + newer + ", PROGRAM = '9.1.0'");
  // The check for a newer version comes before `missing` is looked at, so both values must give
  // the same refusal.
  for (MissingTables missing : {MissingTables::Leave, MissingTables::Create}) {
    Status st = upgradeSchema(fx.db(), kEnglish, missing, done);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.text.find('\n'), std::string::npos) << st.text;
    EXPECT_NE(st.text.find("version " + newer), std::string::npos) << st.text;
    EXPECT_NE(st.text.find("use srfs4 9.1.0 or later"), std::string::npos) << st.text;
  }
  EXPECT_EQ(fx.scalar("SELECT VERSION FROM SRFS4_SCHEMA"), newer);
  EXPECT_EQ(fx.scalar("SELECT PROGRAM FROM SRFS4_SCHEMA"), "9.1.0");
}

// A step that adds a column, then one that fails: the column, the version
// table and the version row all go with the failure.
std::vector<std::string> addNote(const SqlTypes&) {
  // The UPDATE lets a test see that rows already there get the new column filled, not just that
  // the column exists.
  return {"ALTER TABLE SRFS4_RUN ADD COLUMN NOTE TEXT", "UPDATE SRFS4_RUN SET NOTE = 'kept'"};
}
std::vector<std::string> broken(const SqlTypes&) {
  // The first statement works and the second fails, so the rollback has to remove a half-made step
  // as well as the whole ones before it.
  return {"CREATE TABLE SRFS4_HALF (A TEXT)", "INSERT INTO NO_SUCH_TABLE VALUES (1)"};
}

TEST_P(SchemaVersion, AFailingStepLeavesTheDatabaseAsItWas) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  makeVersionOne(fx);
  std::vector<SchemaStep> steps(schemaSteps().begin(), schemaSteps().end());
  // From version 1 the real steps and the note succeed before the failure. If the current version
  // were 2, steps 2 and 3 would run and 4 would fail, and the database must still end at 1.
  const int next = currentSchemaVersion() + 1;
  steps.push_back({next, "a note", addNote});
  steps.push_back({next + 1, "a step that fails", broken});
  SchemaUpgrade done;
  Status st = upgradeSchema(fx.db(), kEnglish, MissingTables::Create, done, steps);
  ASSERT_FALSE(st.ok());
  // The message names the version being made when the failure came, not the one the database had.
  EXPECT_NE(st.text.find("version " + std::to_string(next + 1)), std::string::npos) << st.text;
  // No transaction was open at the call, so upgradeSchema began its own and must also end it when
  // it fails.
  EXPECT_FALSE(fx.db().inTransaction());
  EXPECT_EQ(versionOf(fx.db()), 1);
  EXPECT_FALSE(hasTable(fx.db(), "SRFS4_SCHEMA"));
  EXPECT_FALSE(hasTable(fx.db(), "SRFS4_HALF"));
  EXPECT_FALSE(hasColumn(fx.db(), "SRFS4_RUN", "NOTE"));
  EXPECT_EQ(fx.scalar("SELECT TOKEN FROM SRFS4_RUN"), "t1");
}

TEST_P(SchemaVersion, AStepAddedAtTheEndUpgradesACurrentDatabase) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  SchemaUpgrade done;
  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Create, done).ok());
  // Inserted before the extra step, so that its UPDATE has a row to fill.
  fx.sql("INSERT INTO SRFS4_RUN (TOKEN, KIND) VALUES ('t1', 'run')");
  std::vector<SchemaStep> steps(schemaSteps().begin(), schemaSteps().end());
  steps.push_back({currentSchemaVersion() + 1, "a note", addNote});
  // Leave holds back only the creation of missing tables; tables at an older version are upgraded
  // all the same.
  ASSERT_TRUE(upgradeSchema(fx.db(), kEnglish, MissingTables::Leave, done, steps).ok());
  EXPECT_EQ(done.from, currentSchemaVersion());
  EXPECT_EQ(done.to, currentSchemaVersion() + 1);
  EXPECT_EQ(fx.scalar("SELECT NOTE FROM SRFS4_RUN"), "kept");
  EXPECT_EQ(versionOf(fx.db()), currentSchemaVersion() + 1);
  // The program of the list before it now refuses the database.
  EXPECT_FALSE(upgradeSchema(fx.db(), kEnglish, MissingTables::Leave, done).ok());
}

TEST_P(SchemaVersion, TwoProgramsUpgradingAtOnceBothEndWell) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  makeVersionOne(fx);
  // Each thread needs a connection of its own, because the transactions that keep the two upgrades
  // apart belong to a connection.
  std::unique_ptr<Connection> a = fx.connect(), b = fx.connect();
  ASSERT_TRUE(a && b);
  // Each thread writes only its own status and result, and they are read after both joins, so no
  // lock is needed.
  Status sa, sb;
  SchemaUpgrade da, db;
  std::thread ta([&] { sa = upgradeSchema(*a, kEnglish, MissingTables::Create, da); });
  std::thread tb([&] { sb = upgradeSchema(*b, kEnglish, MissingTables::Create, db); });
  ta.join();
  tb.join();
  // The slower one either waits and then finds the target version, or fails, rolls back and reads
  // that version again; both count as success. Which thread comes first is open, so da and db are
  // not compared.
  EXPECT_TRUE(sa.ok()) << sa.text;
  EXPECT_TRUE(sb.ok()) << sb.text;
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_SCHEMA"), "1");
  EXPECT_EQ(versionOf(fx.db()), currentSchemaVersion());
}

// applySteps skips by comparing version numbers and the target is the last entry's version, so the
// list must be ascending; this test also rules out gaps and repeats.
TEST(SchemaSteps, NumberedOneByOneFromOne) {
  int expected = 1;
  for (const SchemaStep& step : schemaSteps()) {
    EXPECT_EQ(step.version, expected) << step.what;
    ++expected;
  }
  EXPECT_EQ(currentSchemaVersion(), expected - 1);
}

}  // namespace
}  // namespace srfs4::history
