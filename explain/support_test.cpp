// Supports: the bands of the PDF stay apart whatever their values; the
// supports of a stored run are the run's figures, column by column, and
// say so when today's calculation gives others; the PDFs read back.
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <regex>
#include <gtest/gtest.h>
#include <string>

#include "core/daynum.h"
#include "core/export_line.h"
#include "core/text.h"
#include "explain/run_supports.h"
#include "explain/support_pdf.h"
#include "run/report_layout_check.h"
#include "tests/fixture.h"
#include "tests/reliability_support.h"
#include "tests/support_check.h"

namespace srfs4::app {
namespace {

using testing::Fixture;

// A support whose every text is as wide as it gets.
Support widest(const Lang& lang) {
  Support s;
  s.lang = lang;
  s.company = std::string(60, 'W');
  s.conceptCode = "WWWW";
  s.periodFrom = s.periodTo = "31/12/2099";
  s.year = "2099";
  s.uvt = "999.999.999";
  s.employee = std::string(20, 'W');
  s.name = std::string(60, 'W');
  s.hired = "31/12/2099";
  s.calculated = true;
  s.result = std::string(300, 'W');
  s.run.id = 999999;
  s.run.user = std::string(30, 'W');
  s.run.differences = {std::string(200, 'W')};
  SupportStep step;
  step.title = std::string(80, 'W');
  step.basis = {std::string(400, 'W') + " " + std::string(20, 'W')};
  for (CapOutcome cap : {CapOutcome::None, CapOutcome::Bound, CapOutcome::NotBound}) {
    SupportFigure f;
    f.label = std::string(90, 'W');
    f.shown = "-9.999.999.999.999,99";
    f.how = std::string(250, 'W');
    f.cap = std::string(120, 'W');
    f.capOutcome = cap;
    step.figures.push_back(f);
  }
  step.notes = {std::string(130, 'W')};
  s.steps = {step, step};
  s.monthsShown = true;
  for (std::size_t f = 0; f < kMonthFigures; ++f)
    s.months.columns.push_back({static_cast<MonthFigure>(f), "WWWW", 1, 2});
  EmployeeMonth m;
  m.first = 1;
  m.amounts.fill(-9999999999.99);
  m.serviceDays = 30;
  m.absenceDays = 29.59;
  s.months.months.assign(13, m);
  s.months.totals.fill(-99999999999.99);
  s.monthNotes = {std::string(200, 'W')};
  s.exportTitles.assign(25, "TOTAL DED. FINAL");
  s.exportValues.assign(25, std::string(30, 'W'));
  s.parameters.assign(3, {std::string(30, 'W'), std::string(60, 'W'), std::string(200, 'W')});
  return s;
}

TEST(SupportPdf, EveryBandStaysApartAndInsideThePage) {
  for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
    const Support s = widest(lang);
    BandLayout layout;
    int n = 0;
    for (const SupportBand& band : supportBands(s)) {
      const std::string name = std::string(lang.code()) + " band " + std::to_string(++n);
      expectClear(name,
                  layout.place(band.texts, kSupportWidth, supportFont(band.small),
                               supportTitleFont()),
                  kSupportWidth);
    }
    expectClear("page header",
                layout.place(pageHeader(s, 9999, 9999), kSupportWidth, supportFont(true),
                             supportTitleFont()),
                kSupportWidth);
  }
}

TEST(SupportFileName, KeepsTheCodeSafeAsAFileName) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {{"E0001", "E0001"}, {"../etc/x", ".._etc_x"}, {"..", "_.."},
               {"A B'C", "A_B_C"}, {"", "_"},               {"ÑU", "__U"}};
  for (const auto& c : cases) EXPECT_EQ(supportFileName(c.code), c.name) << c.code;
}

std::string pdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  const std::string command = "pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::FILE* f = std::fopen(txt.c_str(), "rb");
  std::string out;
  char buf[4096];
  for (std::size_t n; f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    out.append(buf, n);
  if (f != nullptr) std::fclose(f);
  return out;
}

// The process's turn at Cairo's text given: every support, the combined PDF
// and each employee's own, is drawn only while holding it, and nothing is
// drawn while another thread holds it.
TEST(SupportRun, EveryPdfIsDrawnHoldingTheTurnGiven) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  o.record = true;
  Fixture::Result run = fx.run(o);
  ASSERT_GT(run.runId, 0);
  DrawingTurn turn;
  RunSupportsRequest q;
  q.runId = run.runId;
  q.outDir = (std::filesystem::path(fx.dir()) / "supports").string();
  q.turn = &turn;
  std::unique_lock other(turn);
  auto written = std::async(std::launch::async, [&] { return writeRunSupports(fx.db(), q); });
  EXPECT_EQ(written.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  other.unlock();
  ASSERT_EQ(written.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  const RunSupportsOutcome out = written.get();
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  EXPECT_TRUE(out.failed.empty());
  ASSERT_FALSE(out.files.empty());
  EXPECT_GT(turn.timesTaken(), out.files.size());
  EXPECT_EQ(turn.drawnOutside(), 0u);

  DrawingTurn one;
  const Support s = runSupport(fx.db(), run.runId, "E0001", Lang::english(), run.setup);
  ASSERT_TRUE(run.setup.ok()) << run.setup.text;
  ASSERT_TRUE(writeSupportPdf(fx.dir() + "/one.pdf", {&s}, Lang::english(), &one).ok());
  EXPECT_GT(one.timesTaken(), 0u);
  EXPECT_EQ(one.drawnOutside(), 0u);
}

// A stored run of the demo company: every support is the run's export line,
// figure by figure; the PDFs hold the words and figures when read back.
TEST(SupportRun, TheSupportsOfAStoredRunAreTheRunsFigures) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  o.record = true;
  Fixture::Result run = fx.run(o);
  ASSERT_TRUE(run.setup.ok()) << run.setup.text;
  ASSERT_GT(run.runId, 0);
  const std::filesystem::path dir = std::filesystem::path(fx.dir()) / "supports";
  RunSupportsRequest q;
  q.runId = run.runId;
  q.outDir = dir.string();
  q.lang = Lang::spanish();
  RunSupportsOutcome out = writeRunSupports(fx.db(), q);
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  EXPECT_TRUE(out.failed.empty()) << out.failed.front();
  EXPECT_TRUE(out.changed.empty());
  ASSERT_FALSE(out.files.empty());
  EXPECT_TRUE(std::filesystem::exists(out.combined));

  // Each employee of the run's export file: its support's figures are the line's.
  long long checked = 0;
  for (const std::string& line : testing::splitLines(run.exportText)) {
    const std::string code(trimmedField(exportField(line, 0)));
    if (code.empty() || code == "EMPLEADO") continue;
    SCOPED_TRACE(code);
    Status st;
    Support s = runSupport(fx.db(), run.runId, code, Lang::spanish(), st);
    ASSERT_TRUE(st.ok()) << st.text;
    EXPECT_TRUE(s.run.differences.empty());
    Explanation e;
    e.calculated = true;
    e.support = s;
    e.text = supportText(s);
    e.exportLine = line;
    testing::expectPlainSupport(e, code);
    ++checked;
  }
  // Each employee the run left out: the reason, the rule and the data, as
  // an explanation of that employee gives them.
  long long skipped = 0;
  for (const auto& [rule, codes] : run.summary.skippedBy)
    for (const std::string& code : codes) {
      SCOPED_TRACE(code);
      Status st;
      Support s = runSupport(fx.db(), run.runId, code, Lang::spanish(), st);
      ASSERT_TRUE(st.ok()) << st.text;
      EXPECT_TRUE(s.run.differences.empty()) << s.run.differences.front();
      EXPECT_TRUE(s.run.recorded);
      EXPECT_FALSE(s.calculated);
      ExplainRequest e;
      e.conceptCode = o.conceptCode;
      e.from = parseIsoDate(o.from).value_or(0);
      e.to = parseIsoDate(o.to).value_or(0);
      e.employee = code;
      e.lang = Lang::spanish();
      EXPECT_EQ(s.skip, explainEmployeeRun(fx.db(), e).support.skip);
      ++skipped;
    }
  EXPECT_GT(skipped, 0);
  EXPECT_EQ(checked + skipped, static_cast<long long>(out.files.size()));

  // The run's times as the history shows them: the reader's date and clock,
  // the zone named once, after the end (never the stored UTC text).
  {
    Status st;
    const Support s = runSupport(fx.db(), run.runId, "E0001", Lang::spanish(), st);
    ASSERT_TRUE(st.ok()) << st.text;
    EXPECT_TRUE(std::regex_match(s.run.started, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
        << s.run.started;
    EXPECT_TRUE(std::regex_match(s.run.ended,
                                 std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \(.+\))")))
        << s.run.ended;
  }

  const std::string text = pdfText(out.files.front());
  if (text.empty()) GTEST_SKIP() << "pdftotext is not installed";
  for (const char* words : {"Soporte del cálculo de retención", "Base legal: Estatuto Tributario",
                            "Ingresos del período", "Meses del período", "Elaboró:"})
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text.substr(0, 2000);
}

// A skipped employee of a stored run: the support gives the rule and the
// data the run recorded; where today's data decide otherwise it says so and
// still shows the run's. A run that recorded no data (older runs) gives the
// rule with today's data, marked as today's.
TEST(SupportRun, ASkippedEmployeeGetsTheRuleAndTheDataTheRunRecorded) {
  // The employee hired on the period's last day, hired a year before and paid.
  std::vector<std::string> paid = {
      "UPDATE EMP SET F_ANTIGUEDAD = '2025-01-01' WHERE EMPLEADO = 'E0033'"};
  for (const char* day : {"2025-06-30", "2025-07-31", "2025-08-31", "2025-09-30", "2025-10-31",
                          "2025-11-30", "2025-12-31", "2026-01-31", "2026-02-28", "2026-03-31",
                          "2026-04-30", "2026-05-31"})
    paid.push_back(std::string("INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR) SELECT "
                               "'E0033', MIN(CONCEPTO), '") +
                   day + "', 5000000 FROM AGR WHERE AGRUPACION = 'BSAL'");
  const struct {
    const char* about;
    const char* employee;
    std::vector<std::string> change;  // SQL run after the run
    const char* difference;           // the second line of the differences ("" none)
  } cases[] = {
      {"nothing changed", "E0033", {}, ""},
      {"hired later still", "E0033",
       {"UPDATE EMP SET F_ANTIGUEDAD = '2026-06-15' WHERE EMPLEADO = 'E0033'"},
       "Today: Data: hired on "},
      {"now inactive", "E0033", {"UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E0033'"},
       "Today the employee is not in the run's selection."},
      {"hired earlier, paid", "E0033", paid, "Today the employee is calculated; the run left it out."},
      {"income added", "E0045",
       {"INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR) SELECT 'E0045', MIN(CONCEPTO), "
        "'2026-03-31', 5000000 FROM AGR WHERE AGRUPACION = 'BSAL'"},
       "Today: Not calculated: no months to divide the income by"},
      {"no data recorded", "E0045", {"UPDATE SRFS4_SKIP SET DETAIL = NULL"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.about);
    Fixture fx;
    Fixture::Options o = testing::sampleRun(fx);
    o.record = true;
    Fixture::Result run = fx.run(o);
    ASSERT_TRUE(run.setup.ok()) << run.setup.text;
    ExplainRequest e;
    e.conceptCode = o.conceptCode;
    e.from = parseIsoDate(o.from).value_or(0);
    e.to = parseIsoDate(o.to).value_or(0);
    e.employee = c.employee;
    const std::vector<std::string> atTheRun = explainEmployeeRun(fx.db(), e).support.skip;
    ASSERT_EQ(atTheRun.size(), 3u);
    for (const std::string& sql : c.change) fx.sql(sql);
    Status st;
    Support s = runSupport(fx.db(), run.runId, c.employee, Lang::english(), st);
    ASSERT_TRUE(st.ok()) << st.text;
    EXPECT_FALSE(s.calculated);
    if (std::string(c.about) == "no data recorded") {
      ASSERT_EQ(s.skip.size(), 3u);
      EXPECT_EQ(s.skip[0], atTheRun[0]);
      EXPECT_EQ(s.skip[2], atTheRun[2] + " (today's: the run did not record the data)");
    } else {
      EXPECT_EQ(s.skip, atTheRun);
    }
    if (!*c.difference) {
      EXPECT_TRUE(s.run.differences.empty()) << s.run.differences.front();
      continue;
    }
    ASSERT_EQ(s.run.differences.size(), 2u);
    EXPECT_NE(s.run.differences[0].find("The company's data changed after the run"),
              std::string::npos);
    EXPECT_EQ(s.run.differences[1].rfind(c.difference, 0), 0u) << s.run.differences[1];
    EXPECT_TRUE(s.steps.empty());
    EXPECT_FALSE(s.monthsShown);
  }
}

// A support's own file that cannot be written is named, and the others and
// the PDF with all of them are written all the same.
TEST(SupportRun, AnUnwritableFileIsNamedAndTheOthersAreWritten) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  o.record = true;
  Fixture::Result run = fx.run(o);
  ASSERT_TRUE(run.setup.ok()) << run.setup.text;
  const std::filesystem::path dir = std::filesystem::path(fx.dir()) / "supports";
  std::filesystem::create_directories(dir / "support-E0002.pdf");  // a folder in its place
  RunSupportsRequest q;
  q.runId = run.runId;
  q.outDir = dir.string();
  RunSupportsOutcome out = writeRunSupports(fx.db(), q);
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  ASSERT_EQ(out.failed.size(), 1u);
  EXPECT_EQ(out.failed.front().rfind("E0002: cannot write the support ", 0), 0u) << out.failed.front();
  EXPECT_EQ(out.files.size(), static_cast<std::size_t>(run.calculated + run.summary.skipped - 1));
  for (const std::string& f : out.files) EXPECT_TRUE(std::filesystem::is_regular_file(f)) << f;
  EXPECT_EQ(out.files.front(), (dir / "support-E0001.pdf").string());
  EXPECT_EQ(out.files[1], (dir / "support-E0003.pdf").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(out.combined));
}

TEST(SupportRun, SaysSoWhenTodaysCalculationDiffersAndRefusesWhatHasNoSupport) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  o.record = true;
  Fixture::Result run = fx.run(o);
  ASSERT_TRUE(run.setup.ok()) << run.setup.text;
  fx.sql("UPDATE ACU SET VALOR = VALOR + 1000000 WHERE EMPLEADO = 'E0002' AND CONCEPTO IN "
         "(SELECT CONCEPTO FROM AGR WHERE AGRUPACION = 'BSAL')");
  Status st;
  Support s = runSupport(fx.db(), run.runId, "E0002", Lang::english(), st);
  ASSERT_TRUE(st.ok()) << st.text;
  ASSERT_FALSE(s.run.differences.empty());
  EXPECT_NE(s.run.differences.front().find("The company's data changed after the run"),
            std::string::npos);
  EXPECT_TRUE(s.steps.empty());
  EXPECT_NE(supportText(s).find("BASE TOTAL DEV: the run recorded"), std::string::npos)
      << supportText(s);
  // The run's own line stays the support's.
  EXPECT_EQ(s.exportValues.front(), "E0002");

  // An employee removed since: the run's figures, and the support says so.
  fx.sql("DELETE FROM EMP WHERE EMPLEADO = 'E0003'");
  Support gone = runSupport(fx.db(), run.runId, "E0003", Lang::english(), st);
  ASSERT_TRUE(st.ok()) << st.text;
  ASSERT_EQ(gone.run.differences.size(), 2u);
  EXPECT_EQ(gone.run.differences[1], "Today the employee is not calculated; the run calculated it.");
  EXPECT_EQ(gone.employee, "E0003");
  EXPECT_EQ(gone.company, s.company);
  EXPECT_EQ(gone.exportValues.front(), "E0003");
  EXPECT_NE(gone.result.find("The run calculated a withholding percentage of"), std::string::npos);

  const struct {
    long long id;
    const char* employee;
    const char* words;
  } refused[] = {{999, "", "no run 999 in the history"},
                 {run.runId, "NOBODY", "recorded no figures of employee 'NOBODY'"}};
  for (const auto& r : refused) {
    RunSupportsRequest q;
    q.runId = r.id;
    q.employee = r.employee;
    q.outDir = fx.dir() + "/x";
    RunSupportsOutcome out = writeRunSupports(fx.db(), q);
    EXPECT_NE(out.status.text.find(r.words), std::string::npos) << out.status.text;
  }
  Fixture::Options sim = o;
  sim.simulate = true;
  Fixture::Result simulated = fx.run(sim);
  RunSupportsRequest q;
  q.runId = simulated.runId;
  q.outDir = fx.dir() + "/x";
  EXPECT_NE(writeRunSupports(fx.db(), q).status.text.find("only a stored run has supports"),
            std::string::npos);
}

}  // namespace
}  // namespace srfs4::app
