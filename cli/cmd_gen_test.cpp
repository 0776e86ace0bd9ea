// srfs4 gen: writes a generated company that `srfs4 run` recalculates,
// refuses a second company in the same database, and refuses unusable
// arguments with exit status 2 and one line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "host/connection.h"
#include "tests/program.h"
#include "tests/temp_dir.h"

namespace {

using srfs4::testing::Output;
using srfs4::testing::readFile;
using srfs4::testing::runProgram;

int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class GenCommand : public ::testing::Test {
 protected:
  srfs4::testing::TempDir tmp_{"srfs4-gencmd"};
  const std::string dir_ = tmp_.path();
};

TEST_F(GenCommand, WritesACompanyThatRuns) {
  std::string db = dir_ + "/company.db";
  Output gen = runProgram("gen --db " + db + " --employees 20 --seed 3");
  ASSERT_EQ(gen.status, 0) << gen.out;
  EXPECT_EQ(gen.out.rfind("generated company: 20 employees, ", 0), 0u) << gen.out;
  EXPECT_NE(gen.out.find("payroll rows (ACU) from 2024-12-01 to 2026-05-31"), std::string::npos)
      << gen.out;
  EXPECT_NE(
      gen.out.find("run: srfs4 run --db DB --concept RTF2 --from 2025-06-01 --to 2026-05-31 --web"),
      std::string::npos)
      << gen.out;

  Output run = runProgram("run --db " + db +
                          " --concept RTF2 --from 2025-06-01 --to 2026-05-31 --web --out " + dir_ +
                          " --user gen");
  ASSERT_EQ(run.status, 0) << run.out;
  // Nearly everybody is calculated: a few may be hired at the window's end,
  // have left or be excluded from settlements.
  auto at = run.out.find("employees calculated: ");
  ASSERT_NE(at, std::string::npos) << run.out;
  int calculated = std::atoi(run.out.c_str() + at + 22);
  EXPECT_GE(calculated, 15) << run.out;
  EXPECT_LE(calculated, 20) << run.out;

  // A second company in the same database would collide with the first.
  Output again = runProgram("gen --db " + db + " --employees 20");
  EXPECT_EQ(again.status, 2) << again.out;
  EXPECT_EQ(lines(again.out), 1) << again.out;
  EXPECT_NE(again.out.find("already holds employees"), std::string::npos) << again.out;
}

TEST_F(GenCommand, RefusesBadArgumentsInOneLine) {
  std::string db = dir_ + "/bad.db";
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"gen --db " + db, "--employees"},
      {"gen --employees 20", "--db"},
      {"gen --db " + db + " --employees 0", "--employees must be between 1 and 10000000, not 0"},
      {"gen --db " + db + " --employees -3", "--employees must be between 1 and 10000000, not -3"},
      {"gen --db " + db + " --employees many", "many"},
      {"gen --db " + db + " --employees 20 --months 0",
       "--months must be between 1 and 240, not 0"},
      {"gen --db " + db + " --employees 20 --months 300",
       "--months must be between 1 and 240, not 300"},
      {"gen --db " + db + " --employees 20 --seed x", "x"},
      {"gen --db " + db + " --employees 20 --size 3", "--size"},
      {"gen --db " + dir_ + " --employees 20", "folder"},
  };
  for (const auto& c : cases) {
    Output o = runProgram(c.args);
    EXPECT_EQ(o.status, 2) << c.args << "\n" << o.out;
    EXPECT_EQ(lines(o.out), 1) << c.args << "\n" << o.out;
    EXPECT_EQ(o.out.rfind("srfs4: ", 0), 0u) << c.args << "\n" << o.out;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << c.args << "\n" << o.out;
  }
  // Nothing was created by a refused command.
  EXPECT_FALSE(std::filesystem::exists(db));
}

// The same seed on PostgreSQL gives the same company: its run exports the
// same file as on SQLite. Needs SRFS4_TEST_POSTGRES (a connection string of
// a user that may create databases); skipped without it.
TEST_F(GenCommand, GivesTheSameCompanyOnPostgresql) {
  const char* admin = std::getenv("SRFS4_TEST_POSTGRES");
  if (!admin || !*admin) GTEST_SKIP() << "SRFS4_TEST_POSTGRES is not set";
  const std::string name = "srfs4_gen_" + std::to_string(static_cast<long long>(::getpid()));
  srfs4::Status st;
  auto server = srfs4::openDatabase(admin, false, st);
  ASSERT_TRUE(server) << st.text;
  server->execute("DROP DATABASE IF EXISTS " + name);
  ASSERT_TRUE(server->execute("CREATE DATABASE " + name).ok());
  const std::string pg = std::string(admin) + " dbname=" + name;

  std::string exported[2];
  const std::string dbs[2] = {dir_ + "/company.db", pg};
  for (int i = 0; i < 2; ++i) {
    Output gen = runProgram("gen --db '" + dbs[i] + "' --employees 20 --seed 5");
    ASSERT_EQ(gen.status, 0) << gen.out;
    std::string out = dir_ + "/out" + std::to_string(i);
    std::filesystem::create_directories(out);
    Output run = runProgram("run --db '" + dbs[i] +
                            "' --concept RTF2 --from 2025-06-01 --to 2026-05-31 --web --out " +
                            out + " --user gen");
    ASSERT_EQ(run.status, 0) << run.out;
    exported[i] = readFile(out + "/SRFS4gen.txt");
  }
  server->execute("DROP DATABASE IF EXISTS " + name);
  EXPECT_GT(exported[0].size(), 1000u);
  EXPECT_EQ(exported[1], exported[0]);
}

}  // namespace
