// Notices of a stored run: a letter for each employee whose percentage the
// run stored, in either language, with the run's recorded figures and the
// full name; the mail-merge workbook; what is refused, and that a failure
// leaves no file under a final name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>

#include "core/export_line.h"
#include "explain/band_pdf.h"
#include "explain/notice_pdf.h"
#include "explain/run_notices.h"
#include "run/report_layout_check.h"
#include "run/export_columns.h"
#include "tests/fixture.h"
#include "tests/program.h"
#include "tests/reliability_support.h"
#include "tests/xlsx_reader.h"

namespace srfs4::app {
namespace {

using testing::Fixture;
namespace fs = std::filesystem;

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::string pdfText(const std::string& pdf) {
  return commandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
}

int pdfPages(const std::string& pdf) {
  const std::string info = commandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The field of the employee's export line under `title`, as written.
std::string recorded(const std::string& exportText, const std::string& employee,
                     const char* title) {
  for (const std::string& line : testing::splitLines(exportText))
    if (trimmedField(exportField(line, 0)) == employee)
      return std::string(trimmedField(exportField(line, columnOf(title))));
  return {};
}

// An export figure ("258,544,300", "14.80") as a Spanish reader writes it.
std::string inSpanish(std::string figure) {
  for (char& c : figure) c = c == ',' ? '.' : c == '.' ? ',' : c;
  return figure;
}

std::vector<std::string> hiddenFiles(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') out.push_back(e.path().string());
  return out;
}

TEST(NoticesRun, ALetterForEveryStoredPercentageInEitherLanguage) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  o.record = true;
  Fixture::Result run = fx.run(o);
  ASSERT_GT(run.runId, 0) << run.recorded.text;
  const std::string id = std::to_string(run.runId);
  const long written = std::stol(fx.scalar(
      "SELECT COUNT(*) FROM SRFS4_CHANGE WHERE RECORD_WRITTEN = 1 AND RUN_ID = " + id));
  ASSERT_GT(written, 1);
  // E0041 is calculated and left as it was: no letter. E0008's name is
  // longer than the export's 30 characters.
  ASSERT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_CHANGE WHERE RECORD_WRITTEN = 1 AND "
                      "EMPLEADO = 'E0041' AND RUN_ID = " + id),
            "0");
  const std::string fullName =
      fx.scalar("SELECT APELLIDOS || ' ' || NOMBRES FROM EMP WHERE EMPLEADO = 'E0008'");
  ASSERT_GT(fullName.size(), 30u);

  const struct {
    Lang lang;
    const char* folder;
    std::vector<std::string> words;  // besides the figures
    std::vector<std::string> titles;
  } cases[] = {
      {Lang::english(),
       "en",
       {"To: " + fullName + " (employee E0008)", "Applies from the first payroll of",
        "July 2026", "2025-06-01", "Payroll department"},
       {"Employee", "Name", "Previous percentage", "New percentage", "Change in points"}},
      {Lang::spanish(),
       "es",
       {"Para: " + fullName + " (empleado E0008)", "Se aplica desde la primera nómina de",
        "julio de 2026", "01/06/2025", "Departamento de nómina"},
       {"Empleado", "Nombre", "Porcentaje anterior", "Nuevo porcentaje", "Cambio en puntos"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    RunNoticesRequest q;
    q.runId = run.runId;
    q.outDir = fx.dir() + "/" + c.folder;
    q.lang = c.lang;
    RunNoticesOutcome out = writeRunNotices(fx.db(), q);
    ASSERT_TRUE(out.status.ok()) << out.status.text;
    EXPECT_TRUE(out.failed.empty());
    ASSERT_EQ(static_cast<long>(out.files.size()), written);
    EXPECT_FALSE(fs::exists(q.outDir + "/notice-E0041.pdf"));
    EXPECT_EQ(fs::status(q.outDir).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string one = q.outDir + "/notice-E0008.pdf";
    const int pages = pdfPages(out.combined);
    if (pages < 0) GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(pages, written);
    EXPECT_EQ(pdfPages(one), 1);
    const std::string text = pdfText(one);
    const bool es = c.lang == Lang::spanish();
    std::vector<std::string> words = c.words;
    for (const char* title : {"BASE TOTAL DEV", "SAL EXCENTO", "TOTAL DED. FINAL", "BASE MES"}) {
      const std::string figure = recorded(run.exportText, "E0008", title);
      words.push_back(es ? inSpanish(figure) : figure);
    }
    const std::string after = recorded(run.exportText, "E0008", "PORC ACTUAL");
    words.push_back((es ? inSpanish(after) : after) + " %");
    words.push_back(recorded(run.exportText, "E0008", "BASE UVT"));
    for (const std::string& w : words) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
    // The combined file holds the same letter among the others.
    EXPECT_NE(pdfText(out.combined).find(c.words.front()), std::string::npos);

    const testing::Xlsx book = testing::readXlsx(out.workbook);
    ASSERT_TRUE(book.ok);
    ASSERT_EQ(book.sheets.size(), 1u);
    const auto& cells = book.sheets.front().cells;
    const char* columns[] = {"A", "B", "C", "D", "E"};
    for (std::size_t i = 0; i < c.titles.size(); ++i)
      EXPECT_EQ(cells.at(std::string(columns[i]) + "1").value, c.titles[i]);
    // Rows in the run's order; find E0008's.
    int row = 0;
    for (int r = 2; r <= written + 1 && row == 0; ++r)
      if (cells.count("A" + std::to_string(r)) && cells.at("A" + std::to_string(r)).value == "E0008")
        row = r;
    ASSERT_GT(row, 0);
    const std::string r = std::to_string(row);
    EXPECT_EQ(cells.at("B" + r).value, fullName);
    const double before = std::stod(recorded(run.exportText, "E0008", "PORC ANTERIOR"));
    for (const auto& [cell, value] : {std::pair{"C", before}, std::pair{"D", std::stod(after)},
                                      std::pair{"E", std::stod(after) - before}}) {
      EXPECT_EQ(cells.at(cell + r).type, "") << cell;  // a number, not a text
      EXPECT_NEAR(std::stod(cells.at(cell + r).value), value, 1e-9) << cell;
    }
    EXPECT_FALSE(cells.count("A" + std::to_string(written + 2)));
  }
}

TEST(NoticesRun, RefusesWhatHasNoNoticesAndLeavesNoFileHalfWritten) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  o.record = true;
  const Fixture::Result stored = fx.run(o);
  ASSERT_GT(stored.runId, 0);
  Fixture::Options sim = o;
  sim.simulate = true;
  const Fixture::Result simulated = fx.run(sim);
  ASSERT_GT(simulated.runId, 0);
  const std::string id = std::to_string(stored.runId);
  // The combined letter cannot be put in place (a folder holds its name):
  // the failure is said, the workbook is not written, and no temporary file
  // is left behind.
  const fs::path dir = fs::path(fx.dir()) / "blocked";
  fs::create_directories(dir / ("notices-run-" + id + ".pdf"));
  RunNoticesRequest q;
  q.runId = stored.runId;
  q.outDir = dir.string();
  RunNoticesOutcome out = writeRunNotices(fx.db(), q);
  EXPECT_NE(out.status.text.find("cannot write the notice " + (dir / ("notices-run-" + id + ".pdf")).string()),
            std::string::npos)
      << out.status.text;
  EXPECT_FALSE(fs::exists(dir / ("notices-run-" + id + ".xlsx")));
  EXPECT_TRUE(fs::is_directory(dir / ("notices-run-" + id + ".pdf")));
  EXPECT_EQ(hiddenFiles(dir), std::vector<std::string>{});

  // A folder that cannot be made (a file stands in its way).
  const std::string file = fx.dir() + "/a-file";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  q.outDir = file + "/notices";
  out = writeRunNotices(fx.db(), q);
  EXPECT_NE(out.status.text.find("cannot create the folder of the notices: "), std::string::npos)
      << out.status.text;

  // Then the run is undone; and a run that stopped part way.
  fx.sql("INSERT INTO SRFS4_RUN (TOKEN, KIND, UNDOES, OUTCOME) VALUES ('u', 'undo', " + id +
         ", 'done')");
  fx.sql("INSERT INTO SRFS4_RUN (TOKEN, KIND, CONCEPT, PERIOD_FROM, PERIOD_TO, OUTCOME) VALUES "
         "('f', 'run', 'RTF2', '2025-06-01', '2026-05-31', 'running')");
  const std::string failed = fx.scalar("SELECT ID FROM SRFS4_RUN WHERE TOKEN = 'f'");

  const struct {
    long long run;
    std::string folder;
    const char* words;
  } refused[] = {
      {999, "x", "no run 999 in the history"},
      {0, "x", "--run must be the id of a run"},
      {simulated.runId, "x", "only a stored run has notices"},
      {stored.runId, "x", "was undone"},
      {std::stoll(failed), "x", "did not end well (running)"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.words);
    RunNoticesRequest q;
    q.runId = r.run;
    q.outDir = fx.dir() + "/" + r.folder;
    RunNoticesOutcome out = writeRunNotices(fx.db(), q);
    EXPECT_FALSE(out.status.ok());
    EXPECT_NE(out.status.text.find(r.words), std::string::npos) << out.status.text;
    EXPECT_FALSE(fs::exists(q.outDir)) << "nothing written for a refusal";
  }
}

// The process's turn at Cairo's text given: the letters, each alone and all
// in one PDF, are drawn only while holding it, and nothing is drawn while
// another thread holds it.
TEST(NoticesRun, EveryLetterIsDrawnHoldingTheTurnGiven) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  o.record = true;
  Fixture::Result run = fx.run(o);
  ASSERT_GT(run.runId, 0) << run.recorded.text;
  DrawingTurn turn;
  RunNoticesRequest q;
  q.runId = run.runId;
  q.outDir = fx.dir() + "/notices";
  q.turn = &turn;
  std::unique_lock other(turn);
  auto written = std::async(std::launch::async, [&] { return writeRunNotices(fx.db(), q); });
  EXPECT_EQ(written.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  other.unlock();
  ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  const RunNoticesOutcome out = written.get();
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  EXPECT_TRUE(out.failed.empty());
  ASSERT_GT(out.files.size(), 1u);
  EXPECT_GT(turn.timesTaken(), out.files.size());
  EXPECT_EQ(turn.drawnOutside(), 0u);
}

// A letter whose every text is as wide as it gets stays on its one page,
// every line apart and inside the page's width, in either language.
TEST(NoticePdf, TheWidestLetterStaysOnOnePageWithEveryTextApart) {
  for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
    Notice n;
    n.lang = lang;
    n.employee = std::string(20, 'W');
    n.name = std::string(120, 'W');
    n.company = std::string(80, 'W');
    n.conceptCode = "WWWW";
    n.periodFrom = n.periodTo = "2099-12-31";
    n.runId = 999999999;
    n.stored = "2099-12-31 23:59:59";
    n.before = {-99999};
    n.after = {99999};
    n.appliesMonth = 1;
    n.appliesYear = 2100;
    const Decimal widest = *Decimal::parse("-999999999999999");
    n.income = n.pension = n.health = n.deductionsBefore = n.exempt = n.deductionsAfter =
        n.taxable = n.monthlyBase = n.baseUvt = widest;
    n.months = *Decimal::parse("99.99");
    BandLayout layout;
    double bottom = 0;
    int i = 0;
    for (const NoticeBand& band : noticeBands(n)) {
      const std::string name = std::string(lang.code()) + " line " + std::to_string(++i);
      expectClear(name, layout.place(band.texts, kPdfWidth, letterFont(), letterHeadingFont()),
                  kPdfWidth);
      bottom = std::max(bottom, band.top);
    }
    EXPECT_LT(bottom + 250, kPdfPageHeight - kPdfMargin) << lang.code();
  }
}

TEST(FirstPayroll, IsTheHalfYearAfterThePeriodsEnd) {
  const struct {
    const char* periodTo;
    int month, year;
  } cases[] = {{"2026-05-31", 7, 2026}, {"2026-06-30", 7, 2026}, {"2025-11-30", 1, 2026},
               {"2025-12-31", 1, 2026}, {"2026-01-31", 7, 2026}, {"", 0, 0},
               {"2026-13-01", 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(firstPayrollAfter(c.periodTo), std::make_pair(c.month, c.year)) << c.periodTo;
}

}  // namespace
}  // namespace srfs4::app
