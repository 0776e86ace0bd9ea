// srfs4 run --simulate, srfs4 history and srfs4 undo through the program
// itself: the ids printed, the summary, the runs one a line, an employee's
// semesters, an undo and its second time, and the refusals in one line.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/export_line.h"
#include "history/run_recorder.h"
#include "i18n/local_format.h"
#include "importing/import.h"
#include "run/export_columns.h"
#include "tests/fixture.h"
#include "tests/program.h"
#include "tests/xlsx_reader.h"

namespace srfs4::app {
namespace {

namespace fs = std::filesystem;

using testing::program;
using testing::Ran;

// Runs the program on a fixture database and follows what simulations, runs, undos and approvals
// leave in the history and in EMP. SetUp makes two employees with a year of payroll and a third
// hired on the last day of the first period, and composes the command strings the tests extend.
// The program calls share nothing but the database and the output folder, so the order of the
// calls decides the ids: they count from 1 in each test, and simulations and undos take one too.
// Two helpers read CSV output and a stored base figure back for comparison.
class CmdHistoryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    f.basicPolicy();
    for (const char* code : {"E1", "E2"}) {
      srfs4::testing::Fixture::Employee e;
      e.code = code;
      // A starting value the tests can recognise: it must survive a simulation, change with a run
      // and come back with an undo.
      e.percent = 12.34;
      // E2 alone gets a name, with accents, to show that UTF-8 text passes through the terminal,
      // the CSV file and the workbook.
      if (code[1] == '2') {
        e.surnames = "HERNÁNDEZ OROZCO";
        e.names = "JUAN SEBASTIÁN";
      }
      f.employee(e);
      // A year of payroll: two semesters to run.
      for (int m = 1; m <= 12; ++m) {
        char day[16];
        std::snprintf(day, sizeof day, "2026-%02d-15", m);
        // E2 earns 30,000,000 a month up to June and 45,000,000 from July, so its two semesters
        // have different bases; E1 stays at 9,000,000.
        f.acu(code, "001", day, code[1] == '1' ? 9'000'000 : (m <= 6 ? 30'000'000 : 45'000'000));
      }
    }
    // Hired on the period's last day, L1 is read but skipped as hired after it. This is why the
    // counts below say 3 read, 2 calculated and 1 skipped.
    srfs4::testing::Fixture::Employee late;
    late.code = "L1";
    late.hired = "2026-06-30";
    f.employee(late);
    out = f.dir() + "/salida";
    fs::create_directories(out);
    // Paths stand in single quotes, so that a blank in one does not split the argument. Tests add
    // --simulate at the end when they want it.
    run = "run --db '" + f.dbPath() +
          "' --concept RT01 --from 2026-01-01 --to 2026-06-30 --web --user ana --out '" + out + "'";
    // Begins with a blank, so that it can follow a command word directly.
    db = " --db '" + f.dbPath() + "'";
  }
  srfs4::testing::Fixture f;
  std::string out, run, db;
};

// Takes one database through simulation 1, run 2 and undo 3, then asks for the same undo again,
// which must take no new id.
TEST_F(CmdHistoryRun, SimulateStoreUndo) {
  Ran sim = program(f.dir(), run + " --simulate");
  ASSERT_EQ(sim.status, 0) << sim.err;
  // Searching backwards from position 0 can match at the very start alone, so this checks that the
  // output begins with the id.
  EXPECT_EQ(sim.out.rfind("simulation 1\n", 0), 0u) << sim.out;
  EXPECT_NE(sim.out.find("nothing was stored"), std::string::npos);
  EXPECT_NE(sim.out.find("employees read: 3, calculated: 2, skipped: 1, would be updated: 2"),
            std::string::npos)
      << sim.out;
  EXPECT_NE(sim.out.find("skipped, hired after the period: 1 (L1)"), std::string::npos);
  // A simulation's export has a name of its own, so the file of a real run must not exist yet.
  EXPECT_TRUE(fs::exists(out + "/SIMULACION-SRFS4ana.txt"));
  EXPECT_FALSE(fs::exists(out + "/SRFS4ana.txt"));
  EXPECT_EQ(f.percentOf("E1"), 12.34);

  Ran real = program(f.dir(), run);
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(real.out.rfind("run 2\n", 0), 0u) << real.out;
  EXPECT_NE(real.out.find("largest rises in points: E2 12.34 % -> "), std::string::npos)
      << real.out;
  // Must differ from the starting 12.34; otherwise the check after the undo would pass even if
  // nothing had been restored.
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
  // The two restored are E1 and E2; L1 was skipped by the run, so it has nothing to restore and is
  // not counted as left alone.
  EXPECT_EQ(undo.out, "undo of run 2: run 3\nemployees restored: 2, left alone: 0\n");
  EXPECT_EQ(f.percentOf("E2"), 12.34);

  Ran again = program(f.dir(), "undo" + db + " --run 2");
  // Repeating an undo is not an error: it exits with 0 and names the run that did it.
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "run 2 was already undone by run 3; nothing was changed\n");

  // One row for the semester: its run, undone, and the simulation beside it.
  Ran employee = program(f.dir(), "history" + db + " --employee E2");
  ASSERT_EQ(employee.status, 0) << employee.err;
  EXPECT_EQ(employee.out.rfind("employee E2 HERNÁNDEZ OROZCO JUAN SEBASTIÁN\nsemester  ", 0), 0u)
      << employee.out;
  // Three lines are there in any case and each semester adds one: 4 here, and 5 in the test with
  // two semesters.
  EXPECT_EQ(std::count(employee.out.begin(), employee.out.end(), '\n'), 4) << employee.out;
  // A semester is named by the month after its period: January to June 2026 gives July 2026.
  EXPECT_NE(employee.out.find("July 2026  RT01     2026-01-01 to 2026-06-30  2 run  ana"),
            std::string::npos)
      << employee.out;
  EXPECT_NE(employee.out.find("undone by run 3 (luis, "), std::string::npos) << employee.out;
  EXPECT_NE(employee.out.find("; also simulation 1 (simulated)"), std::string::npos)
      << employee.out;
  EXPECT_EQ(employee.out.find("732083.333"), std::string::npos);

  Ran one = program(f.dir(), "history" + db + " --run 2");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("employees read: 3, calculated: 2"), std::string::npos) << one.out;
}

// The history in Spanish: Colombian dates and figures, the times stored in
// UTC shown in the zone of --tz (or TZ) with the zone named.
// A run killed part way is shown interrupted also while another run goes
// on; the one that goes on is shown running.
TEST_F(CmdHistoryRun, AKilledRunIsInterruptedWhileAnotherGoesOn) {
  ASSERT_EQ(program(f.dir(), run).status, 0);
  // Run 1 as a run killed part way leaves it: its row never given its end.
  f.sql("UPDATE SRFS4_RUN SET OUTCOME = 'running', ENDED = NULL WHERE ID = 1");
  // A connection of the test's own keeps the second run open while the program, started
  // separately, reads the history.
  std::unique_ptr<Connection> other = f.connect();
  history::RunRecord next;
  next.kind = history::RunKind::Real;
  next.conceptCode = "RT01";
  next.periodFrom = "2026-07-01";
  next.periodTo = "2026-12-31";
  next.who = {"luis", "cli"};
  Status st;
  // From here until the recorder is destroyed, run 2 counts as going on. Run 1 has the same
  // outcome in its row but nobody holding its mark, and that alone tells the two apart.
  std::unique_ptr<history::RunRecorder> going =
      history::RunRecorder::start(*other, f.dbPath(), next, Lang::english(), st);
  ASSERT_TRUE(going) << st.text;
  ASSERT_EQ(going->id(), 2);

  Ran runs = program(f.dir(), "history --runs" + db);
  ASSERT_EQ(runs.status, 0) << runs.err;
  // Gives the line that begins with start, without its line break. In "a\n1 x\n" the break before
  // "1 " is at 1 and the next at 5, so 5 - 1 - 1 = 3 characters are taken from 2: "1 x". The blank
  // in start keeps "1 " from matching run 10. A missing line gives an empty string, which fails
  // the caller's check.
  auto lineOf = [&](const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    return at == std::string::npos ? std::string()
                                   : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  EXPECT_NE(lineOf(runs.out, "1 ").find("interrupted"), std::string::npos) << runs.out;
  EXPECT_NE(lineOf(runs.out, "2 ").find("running"), std::string::npos) << runs.out;
  // One run's view works out the standing for that run alone, so it is checked apart from the
  // list.
  Ran one = program(f.dir(), "history --run 1" + db);
  EXPECT_NE(one.out.find("interrupted"), std::string::npos) << one.out;
  // Lets go of run 2 without having ended it, as a process that dies would.
  going.reset();
  // Its process gone, the second is interrupted too.
  EXPECT_NE(program(f.dir(), "history --run 2" + db).out.find("interrupted"), std::string::npos);
}

TEST_F(CmdHistoryRun, SpanishHistoryShowsColombianFiguresAndTheZonesTime) {
  ASSERT_EQ(program(f.dir(), run).status, 0);
  // The start time depends on when the test runs, so the expected stamps are built from the stored
  // one.
  const std::string started = f.scalar("SELECT STARTED FROM SRFS4_RUN WHERE ID = 1");
  std::string error;
  const TimeZone bogota = *TimeZone::byName("America/Bogota", error);
  const Lang es = Lang::spanish();
  // Covers both ways of writing the option, with a blank and with =, and the case without it,
  // where the environment's zone counts.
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
  // The sign is U+2212, the minus sign, not a hyphen. The escape takes exactly four hex digits, so
  // the 5 after it is a character of its own.
  EXPECT_NE(localStampOfUtc(es, bogota, started).find("(hora de Bogotá, UTC\u22125)"),
            std::string::npos);

  Ran one = program(f.dir(), "history --lang es --run 1" + db);
  EXPECT_NE(one.out.find("mayores alzas en puntos: E2 12,34 % -> "), std::string::npos) << one.out;
  // Nobody changed procedure: said with its 0s, in the run's line and its summary.
  EXPECT_NE(one.out.find("; procedimiento de 1 a 2: 0, de 2 a 1: 0;"), std::string::npos)
      << one.out;
  EXPECT_NE(one.out.find("\ncambio de procedimiento de 1 a 2: 0; de 2 a 1: 0\n"),
            std::string::npos)
      << one.out;
  // The zone is named once for the whole table, as the later check shows, while the run's line
  // above carries it in its stamp.
  Ran employee = program(f.dir(), "history --lang es --employee E2 --tz America/Bogota" + db);
  EXPECT_NE(employee.out.find("julio 2026  RT01      01/01/2026 a 30/06/2026  1 cálculo  ana"),
            std::string::npos)
      << employee.out;
  EXPECT_NE(employee.out.find("  12,34 %  "), std::string::npos) << employee.out;
  EXPECT_NE(employee.out.find("vigente"), std::string::npos) << employee.out;
  EXPECT_NE(employee.out.find("horas en hora de Bogotá, UTC\u22125"), std::string::npos)
      << employee.out;

  Ran bad = program(f.dir(), "history --lang es --tz Marte/Olimpo" + db);
  EXPECT_EQ(bad.status, 2);
  // The whole text is compared, so this also shows that a refusal comes in the language of --lang.
  EXPECT_EQ(bad.err,
            "srfs4: --tz 'Marte/Olimpo' no es una zona horaria: use un nombre como "
            "America/Bogota o UTC\n");
}

// Takes the paths for a database without history tables: the list, an employee EMP holds and a
// code it does not. The first two succeed with a line saying there is nothing; the unknown code
// alone is refused.
TEST_F(CmdHistoryRun, ReadingAnEmptyHistoryCreatesNothing) {
  Ran runs = program(f.dir(), "history" + db);
  EXPECT_EQ(runs.status, 0) << runs.err;
  EXPECT_EQ(runs.out, "no run in the history yet\n");
  Ran employee = program(f.dir(), "history" + db + " --employee E1");
  EXPECT_EQ(employee.out, "employee E1: no run of the history changed it\n");
  Ran nobody = program(f.dir(), "history" + db + " --employee NOBODY");
  EXPECT_EQ(nobody.status, 2) << nobody.out;
  EXPECT_NE(nobody.err.find("there is no employee NOBODY in EMP"), std::string::npos) << nobody.err;
  Status st;
  std::vector<std::string> tables = f.db().tables(st);
  // The reads above must not have created the table. A run would have, so this test makes none.
  EXPECT_EQ(std::count(tables.begin(), tables.end(), "SRFS4_RUN"), 0);
}

TEST_F(CmdHistoryRun, RefusalsAreOneLine) {
  // Gives the cases a run 1 that is a simulation: one tries to undo it, another to export it as
  // CSV. Run 7 stays unknown.
  ASSERT_EQ(program(f.dir(), run + " --simulate").status, 0);
  struct Case {
    std::string args;
    const char* words;
  } cases[] = {
      {"undo" + db + " --run 1", "was a simulation"},
      {"undo" + db + " --run 7", "no run 7"},
      {"undo" + db + " --run 0", "--run must be"},
      {"history" + db + " --run 7", "no run 7"},
      {"history" + db + " --employee E1 --format xlsx", "needs a file"},
      {"history" + db + " --format pdf --out x.pdf", "--format pdf: use text, csv or xlsx"},
      {"history" + db + " --out x.csv", "--out needs --format csv"},
      {"history" + db + " --run 1 --format csv", "not --run"},
      // A code nobody has (a slip): refused, not read as an employee no run changed.
      {"history" + db + " --employee NOBODY",
       "there is no employee NOBODY in EMP, and no run of the history changed one by that code"},
      {"history" + db + " --employee NOBODY --format csv", "there is no employee NOBODY in EMP"},
      {"history" + db + " --runs --format xlsx --out '" + f.dir() + "/none/x.xlsx'",
       "none/x.xlsx could not be written"},
  };
  for (const Case& c : cases) {
    Ran ran = program(f.dir(), c.args);
    EXPECT_EQ(ran.status, 2) << c.args;
    EXPECT_NE(ran.err.find(c.words), std::string::npos) << c.args << ": " << ran.err;
    // Exactly one line break means the refusal is one complete line, with no usage text after it.
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
  }
}

// The CSV file's records, its mark taken off.
std::vector<std::vector<std::string>> csvRecords(std::string text, char separator) {
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with its mark";
  // The check above does not stop the test, so the mark is removed only when it is there;
  // otherwise three characters of the first title would be lost.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  std::vector<CsvRecord> records;
  std::string error;
  // The separator depends on the language: ',' for English and ';' for Spanish, where the comma is
  // the decimal sign.
  EXPECT_TRUE(parseCsv(text, records, error, separator)) << error;
  std::vector<std::vector<std::string>> out;
  for (const CsvRecord& r : records) out.push_back(r.fields);
  return out;
}

// Takes the expected base from the export line stored with the run, not from the history command
// under test. The field is found by its column's title, so other columns may move.
std::string baseUvtOf(srfs4::testing::Fixture& f, int run, const char* employee) {
  const std::string line = f.scalar("SELECT EXPORT_LINE FROM SRFS4_FIGURES WHERE RUN_ID = " +
                                    std::to_string(run) + " AND EMPLEADO = '" + employee + "'");
  std::string field(trimmedField(exportField(line, columnOf("BASE UVT"))));
  // Drops the grouping commas, since the exports write numbers ungrouped: 1,234.56 becomes
  // 1234.56.
  std::erase(field, ',');
  return field;
}

// Two semesters, the second simulated, run and undone: a row a semester, in
// the terminal and in the exports, read back from the CSV file (both
// languages) and the workbook (numbers as numbers, dates as dates).
TEST_F(CmdHistoryRun, TwoSemestersReadBackFromCsvAndWorkbook) {
  const std::string second = "run --db '" + f.dbPath() +
                             "' --concept RT01 --from 2026-07-01 --to 2026-12-31 --web "
                             "--user luis --out '" + out + "'";
  ASSERT_EQ(program(f.dir(), run).status, 0);                    // run 1
  ASSERT_EQ(program(f.dir(), second + " --simulate").status, 0);  // simulation 2
  ASSERT_EQ(program(f.dir(), second).status, 0);                 // run 3
  const std::string uvt1 = baseUvtOf(f, 1, "E2"), uvt3 = baseUvtOf(f, 3, "E2");
  ASSERT_FALSE(uvt1.empty());
  // Were the two bases equal, the later checks could not tell whether a row shows its own
  // semester's figure or the other's.
  ASSERT_NE(uvt1, uvt3);
  // Undoing run 3 must bring back what run 1 left, not the 12.34 from before both runs.
  const double after1 =
      std::stod(f.scalar("SELECT PERCENT_AFTER FROM SRFS4_CHANGE WHERE RUN_ID = 1 AND EMPLEADO = 'E2'"));
  ASSERT_EQ(program(f.dir(), "undo" + db + " --run 3 --user eva").status, 0);  // undo 4
  EXPECT_EQ(f.percentOf("E2"), after1);

  Ran text = program(f.dir(), "history" + db + " --employee E2");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 5) << text.out;
  EXPECT_NE(text.out.find("  1 run  ana  "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("in effect\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("undone by run 4 (eva, "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("also simulation 2 (simulated)"), std::string::npos) << text.out;

  // English: ',' and a decimal point, ISO dates.
  Ran csv = program(f.dir(), "history" + db + " --employee E2 --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  auto rows = csvRecords(csv.out, ',');
  // The titles and one row for each of two semesters: simulation 2 gets no row of its own but is
  // named in the row of run 3.
  ASSERT_EQ(rows.size(), 3u) << csv.out;
  // A copy, because rows is assigned again near the end of the test while the lambda below still
  // uses these titles.
  const std::vector<std::string> titles = rows[0];
  // Finds a field by its title, so the checks do not depend on the column order. An unknown title
  // is reported and gives an empty string, instead of reading past the row's end.
  auto at = [&](const std::vector<std::string>& row, const std::string& title) {
    auto it = std::find(titles.begin(), titles.end(), title);
    EXPECT_NE(it, titles.end()) << title;
    return it == titles.end() ? std::string() : row[it - titles.begin()];
  };
  EXPECT_EQ(at(rows[1], "name"), "HERNÁNDEZ OROZCO JUAN SEBASTIÁN");
  EXPECT_EQ(at(rows[1], "semester"), "July 2026");
  EXPECT_EQ(at(rows[1], "period from"), "2026-01-01");
  EXPECT_EQ(at(rows[1], "run"), "1");
  EXPECT_EQ(at(rows[1], "base UVT"), uvt1);
  EXPECT_EQ(at(rows[1], "percentage before"), "12.34");
  EXPECT_EQ(at(rows[1], "state"), "in effect");
  // The period from July to December 2026 names the semester that follows it, in the next year.
  EXPECT_EQ(at(rows[2], "semester"), "January 2027");
  EXPECT_EQ(at(rows[2], "run"), "3");
  EXPECT_EQ(at(rows[2], "by"), "luis");
  EXPECT_EQ(at(rows[2], "base UVT"), uvt3);
  EXPECT_EQ(at(rows[2], "state").rfind("undone by run 4 (eva, ", 0), 0u);
  EXPECT_EQ(at(rows[2], "other runs of the semester"), "simulation 2 (simulated)");
  // The moment is not known beforehand, so its length is checked: 10 for the date, 1 blank and 8
  // for the time.
  EXPECT_EQ(at(rows[2], "on (UTC)").size(), 19u);  // 2027-01-04 13:09:11

  // Spanish, into a file: ';', a decimal comma, dd/mm/aaaa.
  const std::string es = f.dir() + "/semestres.csv";
  Ran spanish =
      program(f.dir(), "history --lang es" + db + " --employee E2 --format csv --out '" + es + "'");
  ASSERT_EQ(spanish.status, 0) << spanish.err;
  EXPECT_EQ(spanish.out, "escrito: " + es + "\n");
  auto esRows = csvRecords(srfs4::testing::readFile(es), ';');
  ASSERT_EQ(esRows.size(), 3u);
  // Titles are translated, so the Spanish rows are read by position: 2 is the semester, 4 the
  // period's start, 11 the percentage before and 18 the state.
  EXPECT_EQ(esRows[0][0], "empleado");
  EXPECT_EQ(esRows[1][2], "julio 2026");
  EXPECT_EQ(esRows[1][4], "01/01/2026");
  EXPECT_EQ(esRows[1][11], "12,34");
  EXPECT_EQ(esRows[2][18].rfind("revertido por el cálculo 4 (eva, ", 0), 0u) << esRows[2][18];

  // The workbook: numbers and dates as such, the title row frozen.
  const std::string book = f.dir() + "/semestres.xlsx";
  Ran xlsx = program(f.dir(),
                     "history --lang es" + db + " --employee E2 --format xlsx --out '" + book + "'");
  ASSERT_EQ(xlsx.status, 0) << xlsx.err;
  const srfs4::testing::Xlsx x = srfs4::testing::readXlsx(book);
  ASSERT_TRUE(x.ok);
  const srfs4::testing::XlsxSheet* sheet = x.sheet("Semestres");
  ASSERT_NE(sheet, nullptr);
  // Rows and columns count from 0, with the titles in row 0 and the columns in the order of the
  // CSV file. A cell that does not exist throws and so fails the test.
  auto cell = [&](int row, int col) { return sheet->cells.at(srfs4::testing::cellRef(row, col)); };
  EXPECT_EQ(cell(1, 1).value, "HERNÁNDEZ OROZCO JUAN SEBASTIÁN");
  EXPECT_EQ(cell(1, 4).type, "");  // a date: a number with a date's format
  EXPECT_EQ(x.numberFormats.at(cell(1, 4).style), "dd/mm/yyyy");
  // Spreadsheets store a date as a day number: 2025-01-01 is 45658, and 365 days later it is
  // 46023.
  EXPECT_EQ(cell(1, 4).value, "46023");  // 2026-01-01
  EXPECT_EQ(cell(1, 9).type, "");
  EXPECT_EQ(x.numberFormats.at(cell(1, 9).style), "dd/mm/yyyy hh:mm");
  EXPECT_EQ(cell(1, 10).type, "");
  // Inside the workbook the number keeps its decimal point also in Spanish; the spreadsheet
  // applies the reader's own signs when showing it.
  EXPECT_EQ(cell(1, 10).value, uvt1);
  EXPECT_EQ(cell(1, 11).type, "");
  EXPECT_EQ(cell(1, 11).value, "12.34");
  EXPECT_EQ(x.numberFormats.at(cell(1, 11).style), "0.00");
  EXPECT_EQ(cell(2, 6).value, "3");
  // Rows 1 and 2 hold the two semesters, so nothing may follow in row 3.
  EXPECT_EQ(sheet->cells.count(srfs4::testing::cellRef(3, 0)), 0u);
  EXPECT_NE(sheet->xml.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos);
  EXPECT_NE(sheet->xml.find("orientation=\"landscape\""), std::string::npos);

  // Every run a row, with its state.
  Ran runs = program(f.dir(), "history" + db + " --runs --format csv");
  ASSERT_EQ(runs.status, 0) << runs.err;
  auto runRows = csvRecords(runs.out, ',');
  // The titles, run 1, simulation 2, run 3 and undo 4; with the titles at 0, a row's index equals
  // its run's id.
  ASSERT_EQ(runRows.size(), 5u) << runs.out;
  EXPECT_EQ(runRows[0][0], "run");
  EXPECT_EQ(runRows[0][13], "state");
  EXPECT_EQ(runRows[1][13], "stored");
  EXPECT_EQ(runRows[2][1], "simulation");
  EXPECT_EQ(runRows[3][13], "undone");
  EXPECT_EQ(runRows[4][1], "undo");
  // An undo's row names the run it undid.
  EXPECT_EQ(runRows[4][2], "3");
  EXPECT_EQ(runRows[1][15], "3");  // read
  EXPECT_EQ(runRows[0][22], "procedure 1 to 2");
  // No change of procedure is written as 0, not left blank, so that it reads as counted.
  EXPECT_EQ(runRows[1][22], "0");
  EXPECT_EQ(runRows[1][23], "0");
  const std::string runsBook = f.dir() + "/ejecuciones.xlsx";
  ASSERT_EQ(program(f.dir(), "history --lang es" + db + " --runs --format xlsx --out '" +
                                 runsBook + "'")
                .status,
            0);
  const srfs4::testing::Xlsx rx = srfs4::testing::readXlsx(runsBook);
  const srfs4::testing::XlsxSheet* runSheet = rx.sheet("Cálculos");
  ASSERT_NE(runSheet, nullptr);
  // Column 15 is the same count of employees read as in the CSV file, here stored as a number.
  const auto& read = runSheet->cells.at(srfs4::testing::cellRef(1, 15));
  EXPECT_EQ(read.type, "");
  EXPECT_EQ(read.value, "3");
  EXPECT_EQ(runSheet->cells.at(srfs4::testing::cellRef(3, 13)).value, "deshecho");

  // The simulation approved by another person: its run stores the semester
  // again, the row shows it, and the runs name who approved and why.
  Ran approved = program(f.dir(), "approve" + db + " --run 2 --user eva --comment revisado --out '" +
                                      out + "'");
  ASSERT_EQ(approved.status, 0) << approved.out << approved.err;
  // It names each file it wrote, as a run does.
  for (const char* file : {"export file: ", "workbook: ", "report: "}) {
    // A position in the text, which hides the lambda of the same name inside this loop.
    const std::size_t at = approved.out.find(file);
    ASSERT_NE(at, std::string::npos) << file << approved.out;
    const std::size_t from = at + std::strlen(file);
    // The path runs from the end of the label to the end of its line; it must name a file that
    // exists.
    EXPECT_TRUE(std::filesystem::exists(approved.out.substr(from, approved.out.find('\n', from) - from)))
        << approved.out;
  }
  Ran after = program(f.dir(), "history" + db + " --employee E2 --format csv");
  rows = csvRecords(after.out, ',');
  ASSERT_EQ(rows.size(), 3u) << after.out;
  // Undoing run 3 had put run 1 back in effect. The approval stores new percentages as run 5,
  // which takes its place although it belongs to another semester.
  EXPECT_EQ(at(rows[1], "state"), "replaced by run 5");
  EXPECT_EQ(at(rows[2], "run"), "5");
  // The row names the person who approved, not luis, who made the simulation.
  EXPECT_EQ(at(rows[2], "by"), "eva");
  EXPECT_EQ(at(rows[2], "state"), "in effect");
  EXPECT_EQ(at(rows[2], "other runs of the semester"),
            "simulation 2 (approved), run 3 undone by run 4");
  runRows = csvRecords(program(f.dir(), "history" + db + " --runs --format csv").out, ',');
  ASSERT_EQ(runRows.size(), 6u);
  // The date of approval varies, so the text before it and the text after it are checked
  // separately.
  EXPECT_EQ(runRows[2][13].rfind("approved by eva on ", 0), 0u) << runRows[2][13];
  EXPECT_NE(runRows[2][13].find("(stored by run 5): revisado"), std::string::npos)
      << runRows[2][13];
}

}  // namespace
}  // namespace srfs4::app
