// The database a 1.0.0 build wrote (tests/fixtures/srfs4-1.0.db), used by
// this build through the real program: the first command upgrades it and
// says so once, its history and company are all there and usable (undo,
// a new run), `upgrade` then finds nothing to do, and a database newer than
// the program is refused in one line with nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/schema_steps.h"
#include "host/connection.h"
#include "tests/program.h"
#include "tests/temp_dir.h"

namespace srfs4::app {
namespace {

namespace fs = std::filesystem;
using testing::program;
using testing::Ran;

constexpr const char* kRun =
    "run --concept RS26 --from 2025-06-01 --to 2026-05-31 --web --yes --user tester";

struct OneZeroDatabase {
  testing::TempDir dir{"srfs4-upgrade"};
  std::string db = dir.path() + "/company.db";
  OneZeroDatabase() {
    fs::copy_file(std::string(SRFS4_SOURCE_DIR) + "/tests/fixtures/srfs4-1.0.db", db);
  }
  Ran run(const std::string& args) { return program(dir.path(), args); }
  std::string dbArg() const { return "--db '" + db + "'"; }
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CmdUpgrade, TheFirstCommandUpgradesADatabaseOfOneZeroAndSaysSoOnce) {
  OneZeroDatabase fx;
  const std::string to = std::to_string(history::currentSchemaVersion());
  Ran r = fx.run("history --runs " + fx.dbArg());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "upgraded the program's tables of SQLite database " + fx.db +
                             " from version 1 to " + to))
      << r.err;
  // Its three runs: the real one, the simulation, the undo.
  EXPECT_TRUE(has(r.out, "1  ") && has(r.out, "simulation") && has(r.out, "undo of run 1"))
      << r.out;

  r = fx.run("history --runs " + fx.dbArg());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "") << "upgraded once";
  r = fx.run("upgrade " + fx.dbArg());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "are at version " + to + ": nothing to upgrade")) << r.out;
}

TEST(CmdUpgrade, AnUpgradedDatabaseOfOneZeroKeepsWorking) {
  OneZeroDatabase fx;
  Ran r = fx.run("upgrade " + fx.dbArg());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "from version 1 to")) << r.out;
  // The undo that 1.0.0 recorded is still known as such.
  r = fx.run("undo --run 1 " + fx.dbArg());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "run 1 was already undone by run 3")) << r.out;
  r = fx.run(std::string(kRun) + " --out '" + fx.dir.path() + "' " + fx.dbArg());
  ASSERT_EQ(r.status, 0) << r.err;
  r = fx.run("history --run 4 " + fx.dbArg());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "calculated 4")) << r.out;
  // The new run counts its procedure changes; those of 1.0.0 were never counted.
  EXPECT_TRUE(has(r.out, "procedure changed from 1 to 2: 0; from 2 to 1: 0")) << r.out;
  r = fx.run("history --run 1 " + fx.dbArg());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has(r.out, "procedure")) << r.out;
  r = fx.run("undo --run 4 " + fx.dbArg());
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CmdUpgrade, ADatabaseNewerThanTheProgramIsRefusedInOneLine) {
  OneZeroDatabase fx;
  ASSERT_EQ(fx.run("upgrade " + fx.dbArg()).status, 0);
  {
    Status st;
    auto db = openDatabase(fx.db, false, st);
    ASSERT_NE(db, nullptr) << st.text;
    ASSERT_TRUE(db->execute("UPDATE SRFS4_SCHEMA SET VERSION = 99, PROGRAM = '7.0.0'").ok());
  }
  const std::vector<std::string> commands = {"upgrade ", "history --runs ", "undo --run 1 ",
                                             "init ", std::string(kRun) + " "};
  for (const std::string& command : commands) {
    Ran r = fx.run(command + fx.dbArg());
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(r.err.rfind("srfs4: ", 0), 0u) << command << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << command << r.err;
    EXPECT_TRUE(has(r.err, "version 99, written by srfs4 7.0.0")) << command << r.err;
    EXPECT_TRUE(has(r.err, "use srfs4 7.0.0 or later")) << command << r.err;
  }
  Status st;
  auto db = openDatabase(fx.db, false, st);
  ASSERT_NE(db, nullptr);
  auto cur = db->select("SELECT COUNT(*) FROM SRFS4_RUN", {}, st);
  ASSERT_TRUE(cur && cur->next(st));
  EXPECT_EQ(cur->real(0), 3) << "no run was recorded";
}

}  // namespace
}  // namespace srfs4::app
