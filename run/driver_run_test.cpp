// Whole runs of SRFS4 over a fixture database: both kinds of run, the four
// destinations, the cancel path, the timing line, two runs at once.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "run/driver.h"
#include "run/run_settings.h"
#include "run/run_test_support.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4 {
namespace {

namespace fs = std::filesystem;
using srfs4::testing::Fixture;
using srfs4::testing::hasLineStarting;
using srfs4::testing::linesStarting;
using srfs4::testing::ScriptedUi;

// The 25 titles that writeExportHeader writes, each closed by "|", and the CR LF of the line. The
// blank in "BASE |" stays because clipping takes trailing blanks, and the "|" follows it.
// Comparisons with a prefix use sizeof(kHeader) - 1, which leaves out the terminating NUL.
const char kHeader[] =
    "EMPLEADO|NOMBRE|PRO ANTERIOR|PRO ACTUAL|PORC ANTERIOR|PORC ACTUAL|BASE TOTAL DEV|"
    "DED. SIN TOPE|DED. CON TOPE|SALUD OBLIGATORIA|DED INVESTIGACION|DED. VIVIENDA|"
    "DED. SALUD|DED. DEPENDIENTE|DED. ICETEX|BASE |SAL EXCENTO|TOTAL DEDUCCIONES|"
    "TOPE DEDUCCIONES|TOTAL DED. FINAL|BASE GRAVABLE|BASE MES|BASE UVT|F. ANTIGUEDAD|"
    "DIV DEV|\r\n";

using srfs4::testing::readFile;

// One run with its state kept for inspection.
struct Outcome {
  std::string destino, tmpfile, exportPath, reportPath, printer;
  int emrOpened = -1;
  int previewPrint = 0;
  std::size_t halfWritten = 0;  // temporary files of outputs left behind (".NAME.XXXXXX")
  int32_t httl = 0;
};

Outcome runOnce(Fixture& f, const std::string& outDir, bool web, Ui* ui,
                const std::string& user = "tester", const std::string& printer = "",
                Connection* db = nullptr, const std::string& filter = "") {
  fs::create_directories(outDir);
  srfs4::Run r;
  r.db = db != nullptr ? db : &f.db();
  r.ui = ui;
  attachHost(r);
  RunSettings s;
  s.conceptCode = "RT01";
  s.from = dayNumber(2026, 1, 1);
  s.to = dayNumber(2026, 6, 30);
  s.user = user;
  s.outDir = outDir;
  s.web = web;
  s.printer = printer;
  s.filter = filter;
  Status st = applySettings(r, s);
  EXPECT_TRUE(st.ok()) << st.text;
  SRFS4(r);
  Outcome o;
  o.destino = r.SYF.DESTINO;
  o.tmpfile = r.SYF.TMPFILE;
  o.exportPath = r.exportPath;
  o.reportPath = r.reportPath;
  o.printer = r.SYF.PRINTER;
  o.emrOpened = r.EMR_opened;
  o.previewPrint = r.previewPrint;
  // Every output is closed by the end of the run: put in place or removed.
  for (const auto& entry : fs::directory_iterator(outDir))
    if (entry.path().filename().string().rfind(".", 0) == 0) ++o.halfWritten;
  o.httl = r.LOC.HTTL;
  return o;
}

class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override { f.basicPolicy(); }
  // The closing slash matters: tests and settings join file names straight onto this string.
  std::string out(const std::string& name) { return f.dir() + "/" + name + "/"; }
  Fixture f;
};

TEST_F(DriverRun, WebRunWritesTheExportFileAndTheStartLineInBothTables) {
  Outcome o = runOnce(f, out("web"), true, nullptr);
  EXPECT_EQ(o.destino, "ARCHIVO");
  EXPECT_EQ(o.tmpfile, out("web") + "SRFS4tester.txt");  // no second ".txt"
  EXPECT_EQ(o.exportPath, o.tmpfile);
  EXPECT_TRUE(o.reportPath.empty());  // no report in a web run
  EXPECT_FALSE(fs::exists(out("web") + "SRFS4tester.pdf"));
  EXPECT_EQ(o.emrOpened, 0);
  EXPECT_EQ(o.halfWritten, 0u);
  std::string start = "  iniciando SRFS4                    syf:tmpfile " + o.tmpfile;
  auto rru = f.logLines("RRU");
  auto rrui = f.logLines("RRUI");
  ASSERT_FALSE(rru.empty());
  EXPECT_EQ(rru.front(), start);
  EXPECT_EQ(linesStarting(rru, "  iniciando ").size(), 1u);
  ASSERT_FALSE(rrui.empty());
  EXPECT_EQ(rrui.front(), start);
  EXPECT_EQ(linesStarting(rrui, "  iniciando ").size(), 1u);
  EXPECT_EQ(linesStarting(rru, " Concepto ").size(), 1u);  // the timing line
  std::string text = readFile(o.exportPath);
  EXPECT_EQ(text.substr(0, sizeof(kHeader) - 1), kHeader);
}

TEST_F(DriverRun, InteractiveDestinations) {
  struct Case {
    const char* dest;
    bool print;
    bool exportFile;    // TMPFILE ".txt" written
    bool pageCopies;    // TMPFILE 001.wmf and .wsy
    bool printedFile;   // the PDF went into TMPFILE
    bool printMessage;  // lp could not print: the user is told
  } cases[] = {
      {"Archivo", false, true, false, false, false},
      {"archivo", false, true, false, false, false},
      {"MetaFile", false, false, true, false, false},
      {"METAFILE", false, false, true, false, false},
      {"Disco", true, false, false, true, false},
      {"Disco", false, false, false, false, false},
      {"disco", false, false, false, false, false},  // not "Disco": the printer
      {"Impresora", false, false, false, false, false},
      {"Impresora", true, false, false, false, true},  // no such printer here
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string dir = out("i" + std::to_string(++n));
    ScriptedUi ui;
    ui.destination = c.dest;
    ui.tmpfile = dir + "SALIDA";
    ui.printAnswer = c.print;
    Outcome o = runOnce(f, dir, false, &ui, "tester", "srfs4-no-such-printer");
    std::string id = std::string(c.dest) + (c.print ? " print" : "");
    EXPECT_EQ(ui.previews, 1) << id;  // the report is previewed in every interactive run
    EXPECT_TRUE(fs::exists(dir + "SRFS4tester.pdf")) << id;
    EXPECT_EQ(fs::exists(dir + "SALIDA.txt"), c.exportFile) << id;
    if (c.exportFile) {
      EXPECT_EQ(o.exportPath, dir + "SALIDA.txt") << id;
      EXPECT_EQ(readFile(dir + "SALIDA.txt"), kHeader) << id;  // nobody calculated
    }
    EXPECT_EQ(fs::exists(dir + "SALIDA001.wmf"), c.pageCopies) << id;
    EXPECT_EQ(fs::exists(dir + "SALIDA.wsy"), c.pageCopies) << id;
    EXPECT_EQ(fs::exists(dir + "SALIDA"), c.printedFile) << id;
    if (c.printedFile) {
      EXPECT_EQ(readFile(dir + "SALIDA").substr(0, 5), "%PDF-") << id;
    }
    EXPECT_EQ(!ui.messages.empty() && ui.messages.back().find("lp") != std::string::npos,
              c.printMessage)
        << id;
    EXPECT_EQ(o.printer, "srfs4-no-such-printer") << id;  // restored after "Disco"
    EXPECT_EQ(o.emrOpened, 0) << id;
    EXPECT_EQ(o.halfWritten, 0u) << id;
    // Page pictures are temporary: only the PDF and the copies remain.
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_NE(e.path().extension(), ".png") << id << " " << e.path();
  }
  // Every interactive run wrote its timing line, and none a start line.
  auto rru = f.logLines("RRU");
  EXPECT_EQ(linesStarting(rru, " Concepto ").size(), std::size(cases));
  EXPECT_FALSE(hasLineStarting(rru, "  iniciando "));
  EXPECT_TRUE(f.logLines("RRUI").empty());
}

// The report of a run at the terminal says how far it got: each page as it
// is drawn, in order, up to the pages the preview shows.
TEST_F(DriverRun, TheReportTellsTheTerminalEachPageDrawn) {
  for (int i = 1; i <= 120; ++i) {
    Fixture::Employee e;
    e.code = "E" + std::to_string(1000 + i);
    f.employee(e);
    f.acu(e.code, "001", "2026-03-15", 3000000 + 10000 * i);
  }
  ScriptedUi ui;
  ui.destination = "Disco";
  runOnce(f, out("pages"), false, &ui);
  ASSERT_EQ(ui.previews, 1);
  ASSERT_GT(ui.previewPages, 1) << "enough employees for a report of several pages";
  std::vector<std::pair<int, int>> expected;
  for (int page = 1; page <= ui.previewPages; ++page) expected.emplace_back(page, ui.previewPages);
  EXPECT_EQ(ui.reportPages, expected);
}

TEST_F(DriverRun, CancelledDeviceDialogLeavesNothingAndClosesEMR) {
  ScriptedUi ui;
  ui.destination = "";  // cancel
  Outcome o = runOnce(f, out("cancel"), false, &ui);
  EXPECT_EQ(o.emrOpened, 0);
  EXPECT_EQ(ui.previews, 0);
  EXPECT_TRUE(f.logLines("RRU").empty());  // no timing line
  EXPECT_TRUE(fs::is_empty(out("cancel")));
  EXPECT_EQ(o.halfWritten, 0u);
}

TEST_F(DriverRun, TimingLineHasItsPieces) {
  runOnce(f, out("t"), true, nullptr);
  auto timing = linesStarting(f.logLines("RRU"), " Concepto ");
  ASSERT_EQ(timing.size(), 1u);
  const std::string& t = timing[0];
  std::size_t p = t.find(" POLITICA SFRS4  LOC:HINI ");
  ASSERT_NE(p, std::string::npos) << t;
  // " Concepto " has 10 characters and the code 4, so the next piece must start at position 14.
  EXPECT_EQ(p, std::string(" Concepto ").size() + 4) << t;  // characters 6 to 9 of GLO:TAB_C
  std::size_t hfnl = t.find(" LOC:HFNL ");
  std::size_t httl = t.find(" LOC:HTTL ");
  ASSERT_NE(hfnl, std::string::npos);
  ASSERT_NE(httl, std::string::npos);
  // The searched piece is 26 characters long, so with p = 14 the start time begins at 40 and "
  // LOC:HFNL " must follow at 48.
  EXPECT_EQ(hfnl - (p + 26), 8u) << t;  // hh:mm:ss
  // " LOC:HTTL " takes 10 characters; the 8 left are the elapsed time, with nothing after it on
  // the line.
  EXPECT_EQ(t.size() - (httl + 10), 8u) << t;
  EXPECT_EQ(t.substr(httl + 10, 2), "00") << t;  // a short run
}

TEST_F(DriverRun, TwoRunsAtOnceKeepTheirLinesAndFilesApart) {
  const int kEmployees = 40;  // 20 for each run
  for (int i = 1; i <= kEmployees; ++i) {
    Fixture::Employee e;
    // Odd numbers give A101, A103 and so on, even ones B102, B104: the first letter tells which
    // run an employee belongs to, and the filters below select by it.
    e.code = (i % 2 ? "A" : "B") + std::to_string(100 + i);
    f.employee(e);
    for (int m = 1; m <= 6; ++m)
      f.acu(e.code, "001", "2026-0" + std::to_string(m) + "-15", 3000000 + 100000 * i);
  }
  // Each run has its own connection to the one database, as each host
  // thread has its own instance.
  Status st;
  auto dbA = openDatabase(f.dbPath(), false, st);
  auto dbB = openDatabase(f.dbPath(), false, st);
  ASSERT_TRUE(dbA && dbB) << st.text;
  // Declared outside the threads: each thread fills its own Outcome, and neither is read before
  // both joins.
  Outcome a, b;
  std::thread ta([&] {
    // The runs differ in user, directory, connection and filter. The user is part of the export's
    // file name, which the start line also shows.
    a = runOnce(f, out("a"), true, nullptr, "ana", "", dbA.get(), "EMP.EMPLEADO LIKE 'A%'");
  });
  std::thread tb([&] {
    b = runOnce(f, out("b"), true, nullptr, "beto", "", dbB.get(), "EMP.EMPLEADO LIKE 'B%'");
  });
  ta.join();
  tb.join();
  EXPECT_EQ(a.exportPath, out("a") + "SRFS4ana.txt");
  EXPECT_EQ(b.exportPath, out("b") + "SRFS4beto.txt");
  for (const auto& [path, letter] : {std::pair{a.exportPath, 'A'}, std::pair{b.exportPath, 'B'}}) {
    std::string text = readFile(path);
    ASSERT_EQ(text.substr(0, sizeof(kHeader) - 1), kHeader);
    // Skips the header already compared, so what is read from here on is employee lines.
    std::istringstream lines(text.substr(sizeof(kHeader) - 1));
    int count = 0;
    for (std::string l; std::getline(lines, l); ++count) {
      // The employee code is the first column, so the first character of a line shows whose run
      // wrote it.
      EXPECT_EQ(l[0], letter) << path << ": " << l;
      // getline takes away the LF and leaves the CR, which must still end the line.
      EXPECT_EQ(l.back(), '\r');
    }
    EXPECT_EQ(count, kEmployees / 2) << path;
  }
  auto rru = f.logLines("RRU");
  auto starts = linesStarting(rru, "  iniciando ");
  ASSERT_EQ(starts.size(), 2u);
  // Each find adds 0 or 1. Two start lines with one match for each name mean that neither run
  // wrote the other's path.
  int seenA = 0, seenB = 0;
  for (const auto& s : starts) {
    seenA += s.find("SRFS4ana.txt") != std::string::npos;
    seenB += s.find("SRFS4beto.txt") != std::string::npos;
  }
  EXPECT_EQ(seenA, 1);
  EXPECT_EQ(seenB, 1);
  EXPECT_EQ(linesStarting(rru, " Concepto ").size(), 2u);
  // Both runs log to the same table, so it must hold 40 lines, one for each employee of either
  // run.
  EXPECT_EQ(linesStarting(rru, "DEVENGADOS AL FINAL ").size(), std::size_t(kEmployees));
  auto rrui = f.logLines("RRUI");
  EXPECT_EQ(linesStarting(rrui, "  iniciando ").size(), 2u);
  EXPECT_EQ(linesStarting(rrui, " Procesando el Empleado A").size(), std::size_t(kEmployees / 2));
  EXPECT_EQ(linesStarting(rrui, " Procesando el Empleado B").size(), std::size_t(kEmployees / 2));
}

TEST_F(DriverRun, EndAtAStopMessageClosesTheRunCleanly) {
  for (const char* code : {"E001", "E002", "E003"}) {
    Fixture::Employee e;
    e.code = code;
    f.employee(e);
    for (int m = 1; m <= 6; ++m) f.acu(code, "001", "2026-0" + std::to_string(m) + "-15", 5e6);
  }
  // The log cannot take the line of the second employee; the user ends the run.
  srfs4::testing::FailingConnection failing(f.db());
  int adds = 0;
  failing.failExecute = [&adds](const std::string& sql, const std::vector<Param>& params) {
    if (sql.find("INSERT INTO RRU ") == std::string::npos) return false;
    for (const Param& p : params)
      if (p.text.rfind("DEVENGADOS AL FINAL ", 0) == 0 && ++adds == 2) return true;
    return false;
  };
  ScriptedUi ui;
  ui.destination = "Archivo";
  ui.tmpfile = out("end") + "SALIDA";
  ui.stopAnswers = {false};
  Outcome o = runOnce(f, out("end"), false, &ui, "tester", "", &failing);
  ASSERT_EQ(ui.stops.size(), 1u);
  EXPECT_EQ(ui.stops[0].rfind("disco lleno RRU ", 0), 0u) << ui.stops[0];
  EXPECT_EQ(ui.previews, 0);  // the run ends: no preview
  EXPECT_EQ(o.emrOpened, 0);
  EXPECT_EQ(o.halfWritten, 0u);
  auto rru = f.logLines("RRU");
  EXPECT_FALSE(hasLineStarting(rru, " Concepto "));  // no timing line
  EXPECT_EQ(linesStarting(rru, "DEVENGADOS AL FINAL ").size(), 1u);
  // The export holds what was done before the end: the header and at most
  // the employee whose line was lost.
  std::string text = readFile(out("end") + "SALIDA.txt");
  EXPECT_EQ(text.substr(0, sizeof(kHeader) - 1), kHeader);
  EXPECT_EQ(text.find("E003"), std::string::npos) << text;
}

TEST_F(DriverRun, ExplanationRunLeavesNoExport) {
  srfs4::testing::Fixture::Options opt;
  opt.explain = true;
  auto res = f.run(opt);
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  // The path must be set, or the check that no file exists there would say nothing about the
  // export.
  EXPECT_FALSE(res.exportPath.empty());
  EXPECT_FALSE(fs::exists(res.exportPath));
}

}  // namespace
}  // namespace srfs4
