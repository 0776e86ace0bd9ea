// srfs4 run --simulate, srfs4 history and srfs4 undo through the program
// itself: the ids printed, the summary, the runs one a line, an employee's
// semesters, an undo and its second time, and the refusals in one line.
#include <filesystem>
#include <gtest/gtest.h>

#include "i18n/local_format.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::app {
namespace {

namespace fs = std::filesystem;

using testing::program;
using testing::Ran;

class CmdHistoryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    f.basicPolicy();
    for (const char* code : {"E1", "E2"}) {
      srfs4::testing::Fixture::Employee e;
      e.code = code;
      e.percent = 12.34;
      f.employee(e);
      for (int m = 1; m <= 6; ++m)
        f.acu(code, "001", "2026-0" + std::to_string(m) + "-15",
              code[1] == '1' ? 9'000'000 : 30'000'000);
    }
    srfs4::testing::Fixture::Employee late;
    late.code = "L1";
    late.hired = "2026-06-30";
    f.employee(late);
    out = f.dir() + "/salida";
    fs::create_directories(out);
    run = "run --db '" + f.dbPath() +
          "' --concept RT01 --from 2026-01-01 --to 2026-06-30 --web --user ana --out '" + out + "'";
    db = " --db '" + f.dbPath() + "'";
  }
  srfs4::testing::Fixture f;
  std::string out, run, db;
};

TEST_F(CmdHistoryRun, SimulateStoreUndo) {
  Ran sim = program(f.dir(), run + " --simulate");
  ASSERT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(sim.out.rfind("simulation 1\n", 0), 0u) << sim.out;
  EXPECT_NE(sim.out.find("nothing was stored"), std::string::npos);
  EXPECT_NE(sim.out.find("employees read: 3, calculated: 2, skipped: 1, would be updated: 2"),
            std::string::npos)
      << sim.out;
  EXPECT_NE(sim.out.find("skipped, hired after the period: 1 (L1)"), std::string::npos);
  EXPECT_TRUE(fs::exists(out + "/SIMULACION-SRFS4ana.txt"));
  EXPECT_FALSE(fs::exists(out + "/SRFS4ana.txt"));
  EXPECT_EQ(f.percentOf("E1"), 12.34);

  Ran real = program(f.dir(), run);
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(real.out.rfind("run 2\n", 0), 0u) << real.out;
  EXPECT_NE(real.out.find("largest rises in points: E2 12.34 % -> "), std::string::npos)
      << real.out;
  const double stored = f.percentOf("E2");
  EXPECT_NE(stored, 12.34);

  Ran runs = program(f.dir(), "history" + db + " --runs");
  ASSERT_EQ(runs.status, 0) << runs.err;
  EXPECT_NE(runs.out.find("1  "), std::string::npos);
  EXPECT_NE(runs.out.find("\n2  "), std::string::npos) << runs.out;
  EXPECT_NE(runs.out.find("simulation  ana (cli)  RT01 2026-01-01 to 2026-06-30"),
            std::string::npos)
      << runs.out;

  Ran undo = program(f.dir(), "undo" + db + " --run 2 --user luis");
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, "undo of run 2: run 3\nemployees restored: 2, left alone: 0\n");
  EXPECT_EQ(f.percentOf("E2"), 12.34);

  Ran again = program(f.dir(), "undo" + db + " --run 2");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "run 2 was already undone by run 3; nothing was changed\n");

  Ran employee = program(f.dir(), "history" + db + " --employee E2");
  ASSERT_EQ(employee.status, 0) << employee.err;
  EXPECT_NE(employee.out.find("2 run"), std::string::npos) << employee.out;
  EXPECT_NE(employee.out.find("3 undo of run 2"), std::string::npos) << employee.out;
  EXPECT_NE(employee.out.find("luis"), std::string::npos);

  Ran one = program(f.dir(), "history" + db + " --run 2");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("employees read: 3, calculated: 2"), std::string::npos) << one.out;
}

// The history in Spanish: Colombian dates and figures, the times stored in
// UTC shown in the zone of --tz (or TZ) with the zone named.
TEST_F(CmdHistoryRun, SpanishHistoryShowsColombianFiguresAndTheZonesTime) {
  ASSERT_EQ(program(f.dir(), run).status, 0);
  const std::string started = f.scalar("SELECT STARTED FROM SRFS4_RUN WHERE ID = 1");
  std::string error;
  const TimeZone bogota = *TimeZone::byName("America/Bogota", error);
  const Lang es = Lang::spanish();
  struct Case {
    std::string zoneArgs;
    std::string stamp;
  } cases[] = {
      {" --tz America/Bogota", localStampOfUtc(es, bogota, started)},
      {" --tz=UTC", localStampOfUtc(es, TimeZone::utc(), started)},
      {"", localStampOfUtc(es, TimeZone::utc(), started)},  // the tests' TZ=UTC
  };
  for (const Case& c : cases) {
    Ran runs = program(f.dir(), "history --lang es" + db + c.zoneArgs);
    ASSERT_EQ(runs.status, 0) << runs.err;
    EXPECT_NE(runs.out.find("1  " + c.stamp + "  cálculo  ana (cli)  RT01 01/01/2026 a 30/06/2026"),
              std::string::npos)
        << c.zoneArgs << ": " << runs.out;
  }
  EXPECT_NE(localStampOfUtc(es, bogota, started).find("(hora de Bogotá, UTC\u22125)"),
            std::string::npos);

  Ran one = program(f.dir(), "history --lang es --run 1" + db);
  EXPECT_NE(one.out.find("mayores alzas en puntos: E2 12,34 % -> "), std::string::npos) << one.out;
  Ran employee = program(f.dir(), "history --lang es --employee E2 --tz America/Bogota" + db);
  EXPECT_NE(employee.out.find("12,34 % -> "), std::string::npos) << employee.out;
  EXPECT_NE(employee.out.find("(hora de Bogotá, UTC\u22125)"), std::string::npos) << employee.out;

  Ran bad = program(f.dir(), "history --lang es --tz Marte/Olimpo" + db);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "srfs4: --tz 'Marte/Olimpo' no es una zona horaria: use un nombre como "
            "America/Bogota o UTC\n");
}

TEST_F(CmdHistoryRun, ReadingAnEmptyHistoryCreatesNothing) {
  Ran runs = program(f.dir(), "history" + db);
  EXPECT_EQ(runs.status, 0) << runs.err;
  EXPECT_EQ(runs.out, "no run in the history yet\n");
  Ran employee = program(f.dir(), "history" + db + " --employee E1");
  EXPECT_EQ(employee.out, "employee E1: no run of the history changed it\n");
  Status st;
  std::vector<std::string> tables = f.db().tables(st);
  EXPECT_EQ(std::count(tables.begin(), tables.end(), "SRFS4_RUN"), 0);
}

TEST_F(CmdHistoryRun, RefusalsAreOneLine) {
  ASSERT_EQ(program(f.dir(), run + " --simulate").status, 0);
  struct Case {
    std::string args;
    const char* words;
  } cases[] = {
      {"undo" + db + " --run 1", "was a simulation"},
      {"undo" + db + " --run 7", "no run 7"},
      {"undo" + db + " --run 0", "--run must be"},
      {"history" + db + " --run 7", "no run 7"},
  };
  for (const Case& c : cases) {
    Ran ran = program(f.dir(), c.args);
    EXPECT_EQ(ran.status, 2) << c.args;
    EXPECT_NE(ran.err.find(c.words), std::string::npos) << c.args << ": " << ran.err;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
  }
}

}  // namespace
}  // namespace srfs4::app
