// Procedure changes and signatures through the launcher, on every backend: a
// company with an employee the run moves from procedure 1 to 2, one it
// leaves in procedure 1 and one already in 2; the counts (also when 0) and
// the employees named in the summary, the history, the workbook and the
// report; the undo that moves the employee back from 2 to 1; the report's and
// the workbook's signatures of a simulation (nobody approved) and of its
// approval (prepared, reviewed and approved by three people).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "core/daynum.h"
#include "history/review.h"
#include "history/run_record.h"
#include "history/summary_text.h"
#include "history/undo.h"
#include "i18n/local_format.h"
#include "run/launcher.h"
#include "tests/fixture.h"
#include "tests/xlsx_reader.h"

namespace srfs4 {
namespace {

using testing::Backend;
using testing::Fixture;

// P1: procedure 1 for years, moved to 2 by the rule "A"; P2: procedure 1,
// hired this semester, too few days for the rule: it stays in 1 and is not
// updated; E1: procedure 2 all along.
void company(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetSemPm1Ps4", "A");
  auto add = [&](const char* code, const char* surnames, const char* procedure,
                 const char* hired) {
    Fixture::Employee e;
    e.code = code;
    e.surnames = surnames;
    e.names = "ANA";
    e.procedure = procedure;
    e.hired = hired;
    e.percent = 3;
    fx.employee(e);
    for (const char* month : {"01", "02", "03", "04", "05", "06"})
      fx.acu(code, "001", std::string("2026-") + month + "-15", 12'000'000);
  };
  add("P1", "ROJAS", "1", "2020-01-01");
  add("P2", "MORA", "1", "2026-03-01");
  add("E1", "DIAZ", "2", "2020-01-01");
}

// The text of a PDF as pdftotext gives it (layout kept).
std::string pdfText(const std::string& pdf) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(
      popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  while (p && !std::feof(p.get())) {
    const std::size_t n = fread(buf.data(), 1, buf.size(), p.get());
    if (n == 0) break;
    out.append(buf.data(), n);
  }
  // Runs of blanks as one: the columns of a line read "Nombre: ana Nombre: luis".
  std::string single;
  for (char c : out)
    if (c != ' ' || single.empty() || single.back() != ' ') single.push_back(c);
  return single;
}

bool havePdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// The summary sheet as label (column A) -> value (column B) in sheet order.
std::vector<std::pair<std::string, std::string>> summarySheet(const std::string& xlsx) {
  testing::Xlsx x = testing::readXlsx(xlsx);
  std::vector<std::pair<std::string, std::string>> rows;
  const testing::XlsxSheet* sheet = x.sheet("Parámetros y resumen");
  if (sheet == nullptr) return rows;
  for (int row = 1; row < 200; ++row) {
    auto a = sheet->cells.find("A" + std::to_string(row));
    if (a == sheet->cells.end()) continue;
    auto b = sheet->cells.find("B" + std::to_string(row));
    rows.emplace_back(a->second.value, b == sheet->cells.end() ? "" : b->second.value);
  }
  return rows;
}

// The value after `label`, from the row `after` on; "<none>" when missing.
std::string valueOf(const std::vector<std::pair<std::string, std::string>>& rows,
                    const std::string& label, const std::string& after = "") {
  bool looking = after.empty();
  for (const auto& [l, v] : rows) {
    if (!looking) {
      looking = l == after;
      continue;
    }
    if (l == label) return v;
  }
  return "<none>";
}

// The day of a workbook's date cell (the days since 1899-12-30).
std::string sheetDay(int32_t day) {
  return std::to_string(day - dayNumber(1899, 12, 30));
}

class ProcedureChangesRun : public ::testing::TestWithParam<Backend> {
 protected:
  RunSettings settings(Fixture& fx, const std::string& user, bool simulate) {
    RunSettings s;
    s.conceptCode = "RT01";
    s.from = *parseIsoDate("2026-01-01");
    s.to = *parseIsoDate("2026-06-30");
    s.user = user;
    s.outDir = fx.dir();
    s.web = true;
    s.reportAfterRun = true;
    s.simulate = simulate;
    s.record = true;
    s.dbName = fx.dbPath();
    return s;
  }
};
INSTANTIATE_TEST_SUITE_P(Backends, ProcedureChangesRun,
                         ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

const history::ProcedureMoves::Moved kRojas{"P1", "ROJAS ANA"};

TEST_P(ProcedureChangesRun, CountedAndNamedInEveryOutput) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx);

  // The simulation counts what it would change; the real run what it did.
  const RunOutcome sim = launchRun(fx.db(), settings(fx, "ana", true));
  ASSERT_TRUE(sim.ok()) << sim.failure();
  ASSERT_TRUE(sim.summary.procedures);
  EXPECT_EQ(sim.summary.procedures->to2, 1);
  EXPECT_EQ(sim.summary.procedures->to1, 0);
  EXPECT_EQ(sim.summary.procedures->listedTo2, std::vector{kRojas});
  EXPECT_EQ(fx.procedureOf("P1"), "1") << "a simulation stores nothing";

  const RunOutcome real = launchRun(fx.db(), settings(fx, "ana", false));
  ASSERT_TRUE(real.ok()) << real.failure();
  EXPECT_EQ(fx.procedureOf("P1"), "2");
  EXPECT_EQ(fx.procedureOf("P2"), "1");
  EXPECT_EQ(fx.procedureOf("E1"), "2");
  EXPECT_EQ(real.summary.procedures->to2, 1);
  EXPECT_EQ(real.summary.procedures->listedTo2, std::vector{kRojas});

  // The history keeps the counts and the employees.
  Status st;
  std::optional<history::RunRecord> stored = history::readRun(fx.db(), real.runId, st);
  ASSERT_TRUE(stored) << st.text;
  ASSERT_TRUE(stored->summary.procedures);
  EXPECT_EQ(*stored->summary.procedures, *real.summary.procedures);
  const TimeZone utc = TimeZone::utc();
  EXPECT_NE(history::runLine(*stored, Lang::english(), utc)
                .find("; procedure 1 to 2: 1, 2 to 1: 0"),
            std::string::npos)
      << history::runLine(*stored, Lang::english(), utc);
  std::vector<std::string> lines = history::summaryLines(stored->summary, false, Lang::spanish());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "cambio de procedimiento de 1 a 2: 1 (P1 ROJAS ANA); de 2 a 1: 0"),
            lines.end());

  // The workbook and the report of the run name it too.
  const auto rows = summarySheet(real.file("workbook"));
  EXPECT_EQ(valueOf(rows, "Cambio de procedimiento de 1 a 2"), "1");
  EXPECT_EQ(valueOf(rows, "    Empleados", "Cambio de procedimiento de 1 a 2"), "P1 ROJAS ANA");
  EXPECT_EQ(valueOf(rows, "Cambio de procedimiento de 2 a 1"), "0");
  if (havePdftotext()) {
    const std::string report = pdfText(real.file("report"));
    EXPECT_NE(report.find("Cambio de procedimiento de 1 a 2"), std::string::npos) << report;
    EXPECT_NE(report.find("P1 ROJAS ANA"), std::string::npos) << report;
  }

  // The undo moves P1 back: 2 to 1.
  history::UndoOutcome undone;
  ASSERT_TRUE(history::undoRun(fx.db(), fx.dbPath(), real.runId, {"luis", "cli"}, false,
                               Lang::english(), undone)
                  .ok());
  EXPECT_EQ(fx.procedureOf("P1"), "1");
  std::optional<history::RunRecord> undo = history::readRun(fx.db(), undone.undoId, st);
  ASSERT_TRUE(undo && undo->summary.procedures) << st.text;
  EXPECT_EQ(undo->summary.procedures->to1, 1);
  EXPECT_EQ(undo->summary.procedures->listedTo1, std::vector{kRojas});
  EXPECT_NE(history::runLine(*undo, Lang::english(), utc).find("; procedure 2 to 1: 1"),
            std::string::npos);

  // Nobody changes procedure: the counts say 0, in every output.
  fx.sql("UPDATE EMP SET PROCEDIMTO = '2'");
  const RunOutcome none = launchRun(fx.db(), settings(fx, "ana", true));
  ASSERT_TRUE(none.ok()) << none.failure();
  EXPECT_EQ(none.summary.procedures, history::ProcedureMoves{});
  lines = history::summaryLines(none.summary, true, Lang::english());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "procedure changed from 1 to 2: 0; from 2 to 1: 0"),
            lines.end());
  const auto noneRows = summarySheet(none.file("workbook"));
  EXPECT_EQ(valueOf(noneRows, "Cambio de procedimiento de 1 a 2"), "0");
  EXPECT_EQ(valueOf(noneRows, "Cambio de procedimiento de 2 a 1"), "0");
  EXPECT_EQ(valueOf(noneRows, "    Empleados"), "<none>");
}

TEST_P(ProcedureChangesRun, SignaturesOfASimulationAndOfItsApproval) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx);
  // Simulated on the page by ana, submitted by marta, approved by luis.
  RunSettings s = settings(fx, "ana", true);
  s.origin = "web";
  const RunOutcome sim = launchRun(fx.db(), s);
  ASSERT_TRUE(sim.ok()) << sim.failure();
  ASSERT_TRUE(history::submitSimulation(fx.db(), sim.runId, {"marta", "web"}, Lang::english()).ok());
  RunSettings a = settings(fx, "luis", false);
  a.approves = sim.runId;
  const RunOutcome approved = launchRun(fx.db(), a);
  ASSERT_TRUE(approved.ok()) << approved.failure();

  // The days as the run's own clock reads them (the report's date).
  Status st;
  std::string ignored;
  const TimeZone zone = TimeZone::fromEnvironment(ignored);
  const history::RunRecord simRun = *history::readRun(fx.db(), sim.runId, st);
  const int32_t simDay = localTimeOf(*parseUtcStamp(simRun.started), zone).day;
  const int32_t submitDay =
      localTimeOf(*parseUtcStamp(history::reviewsOf(fx.db(), sim.runId, st).at(0).at), zone).day;
  const int32_t approvalDay =
      localTimeOf(*parseUtcStamp(history::readRun(fx.db(), approved.runId, st)->started), zone)
          .day;

  // The workbooks: the simulation signed by ana alone, the approval by all three.
  const auto simRows = summarySheet(sim.file("workbook"));
  EXPECT_EQ(valueOf(simRows, "Elaboró"), "ana");
  EXPECT_EQ(valueOf(simRows, "    Fecha", "Elaboró"), sheetDay(simDay));
  EXPECT_EQ(valueOf(simRows, "Revisó"), "");
  EXPECT_EQ(valueOf(simRows, "    Fecha", "Revisó"), "");
  EXPECT_EQ(valueOf(simRows, "Aprobó"), "");
  EXPECT_EQ(valueOf(simRows, "    Fecha", "Aprobó"), "");
  const auto rows = summarySheet(approved.file("workbook"));
  EXPECT_EQ(valueOf(rows, "Elaboró"), "ana");
  EXPECT_EQ(valueOf(rows, "    Fecha", "Elaboró"), sheetDay(simDay));
  EXPECT_EQ(valueOf(rows, "Revisó"), "marta");
  EXPECT_EQ(valueOf(rows, "    Fecha", "Revisó"), sheetDay(submitDay));
  EXPECT_EQ(valueOf(rows, "Aprobó"), "luis");
  EXPECT_EQ(valueOf(rows, "    Fecha", "Aprobó"), sheetDay(approvalDay));

  // The reports' last pages.
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing";
  const Lang es = Lang::spanish();
  const std::string simReport = pdfText(sim.file("report"));
  const std::string report = pdfText(approved.file("report"));
  for (const std::string& text : {simReport, report}) {
    EXPECT_NE(text.find("Firmas"), std::string::npos) << text;
    EXPECT_NE(text.find("Elaboró"), std::string::npos) << text;
    EXPECT_NE(text.find("Revisó"), std::string::npos) << text;
    EXPECT_NE(text.find("Aprobó"), std::string::npos) << text;
  }
  // Unapproved: ana's name and day, and nobody else's.
  EXPECT_NE(simReport.find("Nombre: ana"), std::string::npos) << simReport;
  EXPECT_NE(simReport.find("Fecha: " + localDate(es, simDay)), std::string::npos) << simReport;
  EXPECT_EQ(simReport.find("marta"), std::string::npos) << simReport;
  EXPECT_EQ(simReport.find("luis"), std::string::npos) << simReport;
  // Approved: the three of them with their days.
  for (const std::string& who : {std::string("Nombre: ana"), std::string("Nombre: marta"), std::string("Nombre: luis"),
                                 "Fecha: " + localDate(es, simDay),
                                 "Fecha: " + localDate(es, approvalDay)})
    EXPECT_NE(report.find(who), std::string::npos) << who << "\n" << report;
}

}  // namespace
}  // namespace srfs4
