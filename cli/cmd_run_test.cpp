// srfs4 run: options refused before the run (exit 2, one line), a web run
// and an interactive run through the real program, the employee filter.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "cli/run_command.h"
#include "host/host.h"
#include "tests/fixture.h"
#include "tests/program.h"
#include "tests/xlsx_reader.h"

namespace srfs4::app {
namespace {

namespace fs = std::filesystem;

using testing::program;
using testing::Ran;
using testing::readFile;

class CmdRun : public ::testing::Test {
 protected:
  void SetUp() override {
    f.basicPolicy();
    // One employee paid every month of the period: a set-up the check passes.
    srfs4::testing::Fixture::Employee e;
    e.code = "E1";
    e.percent = 4.5;
    f.employee(e);
    for (const char* day :
         {"2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15", "2026-05-15", "2026-06-15"})
      f.acu("E1", "001", day, 9000000);
    out = f.dir() + "/salida";
    fs::create_directories(out);
    base = "run --db '" + f.dbPath() + "' --concept RT01 --from 2026-01-01 --to 2026-06-30 ";
  }
  srfs4::testing::Fixture f;
  std::string out, base;
};

TEST_F(CmdRun, RefusedBeforeTheRunWithOneLine) {
  struct Case {
    const char* id;
    std::string args;
    const char* words;
  } cases[] = {
      {"malformed from",
       "run --db '" + f.dbPath() + "' --concept RT01 --from 2026-13-01 --to 2026-06-30 --web",
       "--from"},
      {"malformed to",
       "run --db '" + f.dbPath() + "' --concept RT01 --from 2026-01-01 --to 30/06/2026 --web",
       "--to"},
      {"unknown concept",
       "run --db '" + f.dbPath() +
           "' --concept ZZ99 --from 2026-01-01 --to 2026-06-30 --web --out '" + out + "'",
       "ZZ99"},
      {"unknown option", base + "--web --colour red", "colour"},
      {"filter and employees", base + "--web --filter \"1=1\" --employees A", "excludes"},
      {"bad destination", base + "--dest pantalla", "pantalla"},
      {"no device without a terminal", base + "--out '" + out + "'", "--dest"},
      {"user with ../", base + "--web --out '" + out + "' --user ../x", "user name"},
      {"missing output folder", base + "--web --out '" + out + "/nada'", "does not exist"},
      {"bad year", base + "--web --year 20x6", "--year"},
      {"too many jobs", base + "--web --jobs 65", "--jobs"},
      {"jobs below 0", base + "--web --jobs -1", "--jobs"},
      {"no database", "run --db '" + f.dir() + "/nada.db' --concept RT01 --web", "database"},
  };
  for (const Case& c : cases) {
    Ran ran = program(f.dir(), c.args);
    EXPECT_EQ(ran.status, 2) << c.id << ": " << ran.err;
    EXPECT_NE(ran.err.find(c.words), std::string::npos) << c.id << ": " << ran.err;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << c.id << ": " << ran.err;
  }
  EXPECT_TRUE(fs::is_empty(out));
}

// run, check and explain without a period: one line, exit 2, the period
// of the payroll (the fixture's last payroll day is 2026-06-15) as the
// options to add; nothing is calculated or written.
TEST_F(CmdRun, NoPeriodIsRefusedWithThePeriodOfThePayroll) {
  const std::string db = " --db '" + f.dbPath() + "' --concept RT01";
  struct Case {
    const char* id;
    std::string args;
    const char* words;
  } cases[] = {
      {"run", "run" + db + " --web --out '" + out + "'",
       "no period (--from, --to not given): add --from 2025-07-01 --to 2026-06-30 (the 12 "
       "months up to 2026-06-15, the latest payroll date in ACU; for 6 months --from "
       "2026-01-01 --to 2026-06-30)"},
      {"run without --to", "run" + db + " --from 2025-07-01 --web --out '" + out + "'",
       "no period (--to not given): add --from 2025-07-01 --to 2026-06-30"},
      {"check", "check" + db, "add --from 2025-07-01 --to 2026-06-30"},
      {"explain", "explain" + db + " --employee E1", "add --from 2025-07-01 --to 2026-06-30"},
      {"en español", "run" + db + " --web --out '" + out + "' --lang es",
       "falta el período (no se dio --from, --to): agregue --from 2025-07-01 --to 2026-06-30 "
       "(los 12 meses hasta el 15/06/2026, la última fecha de nómina de ACU; para 6 meses "
       "--from 2026-01-01 --to 2026-06-30)"},
  };
  for (const Case& c : cases) {
    Ran ran = program(f.dir(), c.args);
    EXPECT_EQ(ran.status, 2) << c.id << ": " << ran.err;
    EXPECT_NE(ran.err.find(c.words), std::string::npos) << c.id << ": " << ran.err;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << c.id << ": " << ran.err;
  }
  EXPECT_TRUE(fs::is_empty(out));
  ASSERT_TRUE(f.db().execute("DELETE FROM ACU").ok());
  Ran empty = program(f.dir(), "check" + db);
  EXPECT_EQ(empty.status, 2) << empty.err;
  EXPECT_NE(empty.err.find("no payroll rows in ACU to propose one"), std::string::npos)
      << empty.err;
}

TEST_F(CmdRun, WebRunWritesTheExportInTheOutputFolder) {
  Ran ran = program(f.dir(), base + "--web --out '" + out + "' --user ana");
  EXPECT_EQ(ran.status, 0) << ran.err;
  fs::path file = fs::path(out) / "SRFS4ana.txt";
  ASSERT_TRUE(fs::exists(file)) << ran.out << ran.err;
  EXPECT_EQ(readFile(file).substr(0, 9), "EMPLEADO|");
  EXPECT_NE(ran.out.find(file.string()), std::string::npos) << ran.out;
}

// A set-up the run would store wrong results from stops the run before it
// starts, with its findings and one closing line; --force runs it all the same.
TEST_F(CmdRun, SetupErrorsStopTheRunUnlessForced) {
  f.sql("DELETE FROM PAR WHERE NOMBRE = 'RetSemBas'");
  Ran ran = program(f.dir(), base + "--web --out '" + out + "' --user ana");
  EXPECT_EQ(ran.status, 2) << ran.err;
  EXPECT_NE(ran.err.find("error: RetSemBas"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("srfs4: the run was not made: the set-up has 1 error"), std::string::npos)
      << ran.err;
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_DOUBLE_EQ(f.percentOf("E1"), 4.5);

  ran = program(f.dir(), base + "--web --out '" + out + "' --user ana --force");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("the run goes on (--force)"), std::string::npos) << ran.err;
  EXPECT_TRUE(fs::exists(out + "/SRFS4ana.txt"));
}

// A run that calculates nobody because of its set-up fails (exit 2) and
// is recorded as failed with the reason, also with --force; one whose
// selection is valid and empty says so and succeeds.
TEST(CmdRunNobody, CalculatedBecauseOfTheSetUpIsAFailure) {
  using srfs4::testing::Fixture;
  struct Case {
    const char* id;
    const char* change;  // a statement that spoils the set-up ("" = none)
    std::string args;
    int status;
    const char* says;      // on standard error (a failure) or output
    const char* recorded;  // the outcome in the history ("": no run recorded)
  } cases[] = {
      {"no UVT: stopped by the check", "", "--year 2019", 2, "no UVT for 2019", ""},
      {"no UVT, --force", "", "--year 2019 --force", 2,
       "nobody was calculated: the run stopped before its first employee (the table ESSO has no "
       "UVT value for the year 2019); put that right and run it again",
       "failed"},
      {"a refused filter", "", "--filter \"0) OR (1\"", 2,
       "nobody was calculated: the run stopped before its first employee (the database refused "
       "the selection of employees: ",
       "failed"},
      {"no policy record, --force", "DELETE FROM PRF", "--force", 2,
       "(the policy table PRF has no record)", "failed"},
      {"no row of the policy's tax class, --force", "DELETE FROM TIM", "--force", 2,
       "(the withholding table TIM has no rows of the policy's class '", "failed"},
      {"every employee on the error path", "UPDATE ACU SET VALOR = 'NaN'", "--force", 2,
       "nobody was calculated: the 1 employee selected ended in an error", "failed"},
      {"an empty selection", "", "--filter \"EMP.EMPLEADO = 'NADIE'\"", 0,
       "no employee matches the selection", "done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f;
    f.basicPolicy();
    Fixture::Employee e;
    e.code = "E1";
    e.percent = 4.5;
    f.employee(e);
    for (const char* day :
         {"2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15", "2026-05-15", "2026-06-15"})
      f.acu("E1", "001", day, 9000000);
    if (*c.change) f.sql(c.change);
    const std::string out = f.dir() + "/salida";
    fs::create_directories(out);
    Ran ran = program(f.dir(), "run --db '" + f.dbPath() +
                                   "' --concept RT01 --from 2026-01-01 --to 2026-06-30 --web --out '" +
                                   out + "' " + c.args);
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_NE((c.status == 0 ? ran.out : ran.err).find(c.says), std::string::npos)
        << ran.out << ran.err;
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM EMP WHERE PORC_RET <> 4.5"), "0") << "nothing stored";
    if (*c.recorded == 0) {
      Status st;
      const std::vector<std::string> tables = f.db().tables(st);
      EXPECT_EQ(std::count(tables.begin(), tables.end(), "SRFS4_RUN"), 0) << "never started";
      continue;
    }
    EXPECT_EQ(f.scalar("SELECT OUTCOME FROM SRFS4_RUN"), c.recorded);
    if (c.status != 0) {
      EXPECT_NE(f.scalar("SELECT MESSAGE FROM SRFS4_RUN").find(c.says), std::string::npos)
          << "the history keeps the reason";
    }
  }
}

// A code holding a terminal escape sequence is shown escaped in the run's
// summary and in the history, never sent to the terminal as it is.
TEST_F(CmdRun, ControlCharactersOfTheDataAreShownNotObeyed) {
  // The escape byte written into the literal itself, as both backends take it.
  f.sql("UPDATE EMP SET EMPLEADO = 'E1\x1b[2J' WHERE EMPLEADO = 'E1'");
  f.sql("UPDATE ACU SET EMPLEADO = 'E1\x1b[2J' WHERE EMPLEADO = 'E1'");
  Ran ran = program(f.dir(), base + "--web --out '" + out + "' --user ana");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("E1\\x1B[2J"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find('\x1b'), std::string::npos) << "no raw escape";
  Ran history = program(f.dir(), "history --db '" + f.dbPath() + "' --employee 'E1'");
  EXPECT_EQ(history.out.find('\x1b'), std::string::npos) << history.out;
}

// Warnings are shown and do not stop the run.
TEST_F(CmdRun, SetupWarningsAreShownAndTheRunGoesOn) {
  Ran ran = program(f.dir(), base + "--web --out '" + out + "' --user ana --lang es");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("advertencia: RetDed_STP"), std::string::npos) << ran.err;
  // The counts, notes too, and the command that lists them.
  EXPECT_NE(ran.err.find("srfs4: la revisión de la configuración antes del cálculo: 0 errores, 3 "
                         "advertencias, 0 notas; srfs4 check --db " +
                         f.dbPath() +
                         " --concept RT01 --from 2026-01-01 --to 2026-06-30 los lista todos"),
            std::string::npos)
      << ran.err;
  EXPECT_NE(readFile(fs::path(out) / "SRFS4ana.txt").find("\r\nE1"), std::string::npos);
}

TEST_F(CmdRun, InteractiveRunWithTheDestinationGiven) {
  Ran ran = program(f.dir(), base + "--dest archivo --tmpfile '" + out + "/R' --out '" + out +
                                 "' --user ana --no --lang es");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(fs::exists(out + "/R.txt")) << ran.out << ran.err;
  EXPECT_TRUE(fs::exists(out + "/SRFS4ana.pdf")) << ran.out << ran.err;
  // The page of details and the summary page.
  EXPECT_NE(ran.err.find("Reporte: " + out + "/SRFS4ana.pdf (2 páginas)"), std::string::npos)
      << ran.err;
  // The workbook beside the export shows the run's summary from its history.
  srfs4::testing::Xlsx x = srfs4::testing::readXlsx(out + "/R.xlsx");
  const auto* settings = x.sheet("Parámetros y resumen");
  ASSERT_NE(settings, nullptr);
  std::vector<std::string> labels;
  for (const auto& [ref, cell] : settings->cells)
    if (ref[0] == 'A') labels.push_back(cell.value);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Empleados actualizados"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Porcentaje promedio"), labels.end());
}

TEST(CmdFilterRun, EmployeesBecomeAnInList) {
  srfs4::testing::Fixture f;
  srfs4::Run r;
  r.db = &f.db();
  attachHost(r);
  EXPECT_EQ(splitEmployees("A, B,,C ,"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(employeeFilter(r, {"A", "B"}), "EMP.EMPLEADO IN ('A', 'B')");
  EXPECT_EQ(employeeFilter(r, {"O'BRIEN"}), "EMP.EMPLEADO IN ('O''BRIEN')");
}

}  // namespace
}  // namespace srfs4::app
