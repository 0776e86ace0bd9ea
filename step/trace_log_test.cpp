// The trace log's writer: lines cut at 1,500 characters, a failed add in a
// web run replaced by the error line, the stop message of an interactive run
// (continue or end), direct adds whose failure is ignored, progress in RRUI.
#include "step/trace_log.h"

#include <gtest/gtest.h>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "run/run_test_support.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using srfs4::testing::FailingConnection;
using srfs4::testing::TempDatabase;

// Fails every add to RRU whose line holds the marker.
void failLinesWith(FailingConnection& c, const std::string& marker) {
  c.failExecute = [marker](const std::string& sql, const std::vector<Param>& params) {
    if (sql.find("RRU") == std::string::npos) return false;
    for (const Param& p : params)
      if (p.text.find(marker) != std::string::npos) return true;
    return false;
  };
}

TEST(TraceLog, LineOverFifteenHundredCharactersIsCut) {
  TempDatabase t;
  srfs4::Run r;
  r.db = &t.db();
  attachHost(r);
  std::string longLine = std::string(1499, 'x') + "ÑABC";
  writeLine(r, longLine);
  addLineDirect(r, std::string(2000, 'y'));
  progress(r, std::string(1600, 'z'));
  finishWrites(r);
  auto rru = t.lines("RRU");
  ASSERT_EQ(rru.size(), 2u);
  EXPECT_EQ(rru[0], std::string(1499, 'x') + "Ñ");
  EXPECT_EQ(rru[1], std::string(1500, 'y'));
  auto rrui = t.lines("RRUI");
  ASSERT_EQ(rrui.size(), 1u);
  EXPECT_EQ(rrui[0], std::string(1500, 'z'));
}

TEST(TraceLog, TraceFollowsTheFlagAlwaysDoesNot) {
  TempDatabase t;
  srfs4::Run r;
  r.db = &t.db();
  attachHost(r);
  r.traceFlag = 0;
  trace(r, " oculta ", 1);
  traceDirect(r, " oculta directa");
  always(r, " siempre ", 2.5);
  direct(r, " directa ", -3);
  r.traceFlag = 1;
  trace(r, " visible ", 4);
  traceDirect(r, " visible directa");
  finishWrites(r);
  EXPECT_EQ(t.lines("RRU"), (std::vector<std::string>{" siempre 2.5", " directa -3", " visible 4",
                                                      " visible directa"}));
}

// Lines are built in a buffer the run keeps from line to line: a short line
// after a long one holds only its own text, and so do lines written while
// another is being added (here by the stop message of its failure).
TEST(TraceLog, EachLineHoldsOnlyItsOwnText) {
  TempDatabase t;
  FailingConnection failing(t.db());
  failLinesWith(failing, "FALLA");
  srfs4::Run r;
  r.db = &failing;
  attachHost(r);
  struct WritingUi : srfs4::testing::ScriptedUi {
    srfs4::Run* run = nullptr;
    bool stop(const std::string& text) override {
      always(*run, " dentro ", 7);
      return ScriptedUi::stop(text);
    }
  } ui;
  ui.run = &r;
  r.ui = &ui;
  r.traceFlag = 1;
  const std::string x(300, 'x');
  trace(r, " largo ", x, " ", 123456.5, " ", D6(dayNumber(2026, 6, 30)));
  trace(r, " corto ", 1);
  always(r, " esta FALLA ", std::string(200, 'y'));
  traceDirect(r, " despues");
  finishWrites(r);
  EXPECT_EQ(t.lines("RRU"), (std::vector<std::string>{" largo " + x + " 123456.5 30.06.2026",
                                                      " corto 1", " dentro 7", " despues"}));
  EXPECT_EQ(ui.stops.size(), 1u);
}

TEST(TraceLog, FailedAddInAWebRunStoresTheErrorLine) {
  TempDatabase t;
  FailingConnection failing(t.db());
  failLinesWith(failing, "FALLA");
  srfs4::Run r;
  r.db = &failing;
  attachHost(r);
  r.SYF.PROCESO_WEB = "zarn.EXE  ";
  srfs4::testing::ScriptedUi ui;
  r.ui = &ui;
  writeLine(r, "antes");
  writeLine(r, "esta FALLA");
  writeLine(r, "despues");
  finishWrites(r);
  auto rru = t.lines("RRU");
  ASSERT_EQ(rru.size(), 3u);
  EXPECT_EQ(rru[0], "antes");
  EXPECT_EQ(rru[1].find("disco lleno RRU "), 0u) << rru[1];
  EXPECT_EQ(rru[2], "despues");
  EXPECT_TRUE(ui.stops.empty());
}

TEST(TraceLog, FailedErrorLineInAWebRunIsNotChecked) {
  TempDatabase t;
  FailingConnection failing(t.db());
  failing.failExecute = [](const std::string& sql, const std::vector<Param>&) {
    return sql.find("RRU") != std::string::npos;
  };
  srfs4::Run r;
  r.db = &failing;
  attachHost(r);
  r.SYF.PROCESO_WEB = "Zarn.exe";
  writeLine(r, "se pierde");
  EXPECT_FALSE(r.endRequested);
  finishWrites(r);
  EXPECT_TRUE(t.lines("RRU").empty());
}

TEST(TraceLog, FailedAddInAnInteractiveRunStopsToContinueOrEnd) {
  struct Case {
    bool goOn;
    std::vector<std::string> expected;
  } cases[] = {
      {true, {"antes", "despues"}},  // continue: the line is lost, the run goes on
      {false, {"antes"}},            // end: nothing more is written
  };
  for (const Case& c : cases) {
    TempDatabase t;
    FailingConnection failing(t.db());
    failLinesWith(failing, "FALLA");
    srfs4::Run r;
    r.db = &failing;
    attachHost(r);
    srfs4::testing::ScriptedUi ui;
    ui.stopAnswers = {c.goOn};
    r.ui = &ui;
    writeLine(r, "antes");
    writeLine(r, "esta FALLA");
    writeLine(r, "despues");
    addLineDirect(r, "despues directa");
    EXPECT_EQ(r.endRequested, !c.goOn);
    finishWrites(r);
    std::vector<std::string> expected = c.expected;
    if (c.goOn) expected.push_back("despues directa");
    EXPECT_EQ(t.lines("RRU"), expected) << c.goOn;
    ASSERT_EQ(ui.stops.size(), 1u);
    EXPECT_EQ(ui.stops[0].find("disco lleno RRU "), 0u) << ui.stops[0];
  }
}

TEST(TraceLog, FailedDirectAddIsIgnored) {
  TempDatabase t;
  FailingConnection failing(t.db());
  failLinesWith(failing, "FALLA");
  srfs4::Run r;
  r.db = &failing;
  attachHost(r);
  srfs4::testing::ScriptedUi ui;
  r.ui = &ui;
  addLineDirect(r, "directa FALLA");
  addLineDirect(r, "otra");
  finishWrites(r);
  EXPECT_EQ(t.lines("RRU"), (std::vector<std::string>{"otra"}));
  EXPECT_TRUE(ui.stops.empty());
  EXPECT_FALSE(r.endRequested);
}

}  // namespace
}  // namespace srfs4
