// The employment history window over a real database: which earlier periods
// count, for how many days, and what the step writes to the log.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "core/daynum.h"
#include "core/run.h"
#include "core/text.h"
#include "host/host.h"
#include "periods/periods.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

// Text that is not a date becomes day 0, so a mistyped date does not stop the test by itself.
int32_t iso(const std::string& text) { return parseIsoDate(text).value_or(0); }

// A run over the fixture's database, ready for the step: host attached, EMR
// open, employee E1, window 2026.
void attach(srfs4::Run& r, testing::Fixture& fx) {
  // The database must be in place before attachHost, and the host before openEMR, which opens the
  // history table that VerEMR reads.
  r.db = &fx.db();
  attachHost(r);
  openEMR(r);
  // Makes this a web run, so a refused statement is logged and needs no user interface. The
  // interactive test replaces it after calling attach.
  r.SYF.PROCESO_WEB = "Zarn.exe";
  r.traceFlag = 0;
  // The code is padded as in the employee record; VerEMR has to clip it to match the table.
  r.EMP.EMPLEADO = padded("E1", 20);
  // VerEMR prints this switch in its closing trace line but does not test it.
  r.Ret_VerEMR = "S   ";
  r.Prf_TipCld = " ";
}

// Rows come in ascending hire date. One that ended before F_I$ is skipped and reading goes on; one
// hired on or after the current hire date or F_F$ ends the loop. Retiring on F_I$ itself still
// counts one day, since the comparison is strict.
TEST(VerEMRRun, CountsEarlierPeriodsInsideTheWindow) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* id;
    // Exactly "C" uses the 360-day count, any other value actual days. 15 January to 14 March is 2
    // * 30 + 14 - 15 + 1 = 60 days under "C", but 17 + 28 + 14 = 59 under "c", "J" or blank.
    std::string calendar;
    std::string from, to, hired;  // F_I$, F_F$, EMP:F_ANTIGUEDAD
    Rows rows;                    // hire and retirement dates of E1's periods
    // The start is cut to the window but the end is not: 1 May to 31 August gives 31 + 30 + 31 +
    // 31 = 123 days although the window closes on 30 June. Several periods add up, as 22 days in
    // January and 61 in March and April do.
    double days;
    // The first day counted in the last period that was added: its hire date, or F_I$ when it
    // began earlier. Skipped rows do not touch it.
    std::string lastCounted;  // LOC:FECHAMRET ("" = not checked)
  } cases[] = {
      {"no history", " ", "2026-01-01", "2026-12-31", "2026-09-01", {}, 0, ""},
      {"only the current period",
       " ",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-09-01", ""}},
       0,
       ""},
      {"retired the day before the window, next row still read",
       " ",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2025-03-01", "2025-12-31"}, {"2026-02-01", "2026-02-28"}},
       28,
       "2026-02-01"},
      {"retired on the first day",
       " ",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2025-03-01", "2026-01-01"}},
       1,
       "2026-01-01"},
      {"hired before the window, counted from its start",
       " ",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2025-06-01", "2026-03-31"}},
       90,
       "2026-01-01"},
      {"two earlier periods",
       " ",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-01-10", "2026-01-31"}, {"2026-03-01", "2026-04-30"}, {"2026-09-01", ""}},
       22 + 61,
       "2026-03-01"},
      {"a period hired on F_F$ ends the count",
       " ",
       "2026-01-01",
       "2026-06-30",
       "2026-09-01",
       {{"2026-02-01", "2026-02-10"}, {"2026-06-30", "2026-07-15"}},
       10,
       "2026-02-01"},
      {"retirement after the window is not cut",
       " ",
       "2026-01-01",
       "2026-06-30",
       "2026-09-01",
       {{"2026-05-01", "2026-08-31"}},
       123,
       "2026-05-01"},
      {"C: the 1st to the 31st",
       "C",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-03-01", "2026-03-31"}},
       31,
       ""},
      {"C: February",
       "C",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-02-01", "2026-02-28"}},
       28,
       ""},
      {"C: 15 January to 14 March",
       "C",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-01-15", "2026-03-14"}},
       60,
       ""},
      {"c lower case: actual days",
       "c",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-01-15", "2026-03-14"}},
       59,
       ""},
      {"J: actual days",
       "J",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-01-15", "2026-03-14"}},
       59,
       ""},
      {"blank: actual days, the 31st",
       " ",
       "2026-01-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-03-01", "2026-03-31"}},
       31,
       ""},
      // Called by the employee pass the window starts at the current hire date.
      {"pass: period ended before the hire date",
       " ",
       "2026-09-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-01-10", "2026-03-31"}, {"2026-09-01", ""}},
       0,
       ""},
      {"pass: period overlapping the hire date",
       " ",
       "2026-09-01",
       "2026-12-31",
       "2026-09-01",
       {{"2026-05-01", "2026-09-10"}, {"2026-09-01", ""}},
       10,
       "2026-09-01"},
  };
  for (const auto& c : cases) {
    testing::Fixture fx;
    for (const auto& [hired, retired] : c.rows) fx.history("E1", hired, retired);
    // Its 120 days would show in the totals if the statement lost its condition on the employee.
    fx.history("E2", "2026-02-01", "2026-05-31");  // another employee's period
    srfs4::Run r;
    attach(r, fx);
    r.Prf_TipCld = c.calendar;
    r.wb.F_I = iso(c.from);
    r.wb.F_F = iso(c.to);
    r.EMP.F_ANTIGUEDAD = iso(c.hired);
    // With no history nothing is added, so this 500 would come back unchanged if VerEMR did not
    // restart the count at 0.
    r.wb.DiaMulR = 500;  // the previous employee's count
    VerEMR(r);
    EXPECT_DOUBLE_EQ(r.wb.DiaMulR, c.days) << c.id;
    if (!c.lastCounted.empty()) {
      EXPECT_EQ(r.LOC.FECHAMRET, iso(c.lastCounted)) << c.id;
    }
    // The cut start goes to LOC:FECHAMRET; F_I$ must stay, as the denominators are computed from
    // it afterwards.
    EXPECT_DOUBLE_EQ(r.wb.F_I, iso(c.from)) << c.id;
    EXPECT_TRUE(fx.logLines().empty()) << c.id;  // trace off: nothing written
  }
}

// The row trace is written before the row is tested, so the skipped period of 2025 and the row
// that ends the loop both appear; the line with the running total follows just the counted one.
TEST(VerEMRRun, TracesEveryRowDirectlyAndKeepsTheStatement) {
  testing::Fixture fx;
  fx.history("E1", "2025-03-01", "2025-12-31");
  fx.history("E1", "2026-02-01", "2026-02-28");
  fx.history("E1", "2026-09-01", "");
  srfs4::Run r;
  attach(r, fx);
  r.traceFlag = 1;
  r.wb.F_I = iso("2026-01-01");
  r.wb.F_F = iso("2026-12-31");
  r.EMP.F_ANTIGUEDAD = iso("2026-09-01");
  VerEMR(r);
  // The statement stays in the shared buffer after the call. Its ORDER BY is essential: VerEMR
  // stops at the first row that is too late, so unsorted rows could hide earlier periods.
  EXPECT_EQ(r.sqlShared, "SELECT * FROM EMR  WHERE  EMR.EMPLEADO = 'E1' ORDER BY EMR.F_ANTIGUEDAD");
  // An open retirement date and a blank calendar leave nothing after their labels, and the lines
  // end there without trailing blanks.
  const std::vector<std::string> expected = {
      " VerEMR_ F_I$ 01.01.2026 F_F$ 31.12.2026",
      " VerEMR F_I$ 01.01.2026 F_F$ 31.12.2026 EMR:F_Antiguedad 01.03.2025 EMP:F_Antiguedad "
      "01.09.2026 EMR:F_Retiro 31.12.2025",
      " VerEMR F_I$ 01.01.2026 F_F$ 31.12.2026 EMR:F_Antiguedad 01.02.2026 EMP:F_Antiguedad "
      "01.09.2026 EMR:F_Retiro 28.02.2026",
      " Dias Multiples Retiros 28 EMR:F_Retiro 28.02.2026 LOC:FECHAMRET 01.02.2026 Prf:TipCld",
      " VerEMR F_I$ 01.01.2026 F_F$ 31.12.2026 EMR:F_Antiguedad 01.09.2026 EMP:F_Antiguedad "
      "01.09.2026 EMR:F_Retiro",
      " Dias Multiples Retiros TOTALES 28 RET:VerEMR S",
  };
  // Compares the whole log, so an extra or misplaced line fails as well as a missing one.
  EXPECT_EQ(fx.logLines(), expected);
}

// The loop body is never entered, yet the closing line still reports the total, 0.
TEST(VerEMRRun, NoHistoryWritesTheFirstAndLastLinesOnly) {
  testing::Fixture fx;
  srfs4::Run r;
  attach(r, fx);
  r.traceFlag = 1;
  r.wb.F_I = iso("2026-07-01");
  r.wb.F_F = iso("2026-12-31");
  r.EMP.F_ANTIGUEDAD = iso("2026-07-01");
  VerEMR(r);
  const std::vector<std::string> expected = {
      " VerEMR_ F_I$ 01.07.2026 F_F$ 31.12.2026",
      " Dias Multiples Retiros TOTALES 0 RET:VerEMR S",
  };
  EXPECT_EQ(fx.logLines(), expected);
}

// An apostrophe taken over as it is would end the SQL literal after the O. The 10 days from 1 to
// 10 February show that the row was found.
TEST(VerEMRRun, QuotesTheEmployeeCode) {
  testing::Fixture fx;
  fx.history("O'NEIL", "2026-02-01", "2026-02-10");
  srfs4::Run r;
  attach(r, fx);
  r.EMP.EMPLEADO = padded("O'NEIL", 20);
  r.wb.F_I = iso("2026-01-01");
  r.wb.F_F = iso("2026-12-31");
  r.EMP.F_ANTIGUEDAD = iso("2026-09-01");
  VerEMR(r);
  EXPECT_DOUBLE_EQ(r.wb.DiaMulR, 10);
}

TEST(VerEMRRun, RefusedStatement) {
  // Web run: the error goes to the log and the step ends with nothing counted.
  {
    testing::Fixture fx;
    srfs4::Run r;
    attach(r, fx);
    // Dropped after attach has opened the table, so it is the history statement inside VerEMR that
    // fails and not the opening.
    fx.sql("DROP TABLE EMR");
    r.wb.F_I = iso("2026-01-01");
    r.wb.F_F = iso("2026-12-31");
    r.EMP.F_ANTIGUEDAD = iso("2026-09-01");
    // Must be gone although no row is read: the count restarts before the statement is sent.
    r.wb.DiaMulR = 40;
    VerEMR(r);
    EXPECT_DOUBLE_EQ(r.wb.DiaMulR, 0);
    // The trace is off, so this one line is the error message itself, which is written regardless
    // of the trace flag.
    EXPECT_EQ(fx.logLines().size(), 1u);
    EXPECT_FALSE(r.endRequested);
  }
  // Interactive run: a stop message; ending it marks the run.
  for (bool goOn : {true, false}) {
    testing::Fixture fx;
    testing::ScriptedUi ui;
    // The answer to the stop message: true goes on, false ends the run.
    ui.stopAnswers = {goOn};
    srfs4::Run r;
    attach(r, fx);
    r.SYF.PROCESO_WEB = "";
    // Needed to reach the stop message: without a user interface VerEMR simply goes on and
    // endRequested is never set.
    r.ui = &ui;
    fx.sql("DROP TABLE EMR");
    r.wb.F_I = iso("2026-01-01");
    r.wb.F_F = iso("2026-12-31");
    r.EMP.F_ANTIGUEDAD = iso("2026-09-01");
    VerEMR(r);
    EXPECT_EQ(ui.stops.size(), 1u) << goOn;
    // Ending marks the run and returns before the fetch loop; the driver then closes it.
    EXPECT_EQ(r.endRequested, !goOn) << goOn;
    // Going on enters the fetch loop, but the dropped table delivers no rows, so the count is 0
    // with either answer.
    EXPECT_DOUBLE_EQ(r.wb.DiaMulR, 0) << goOn;
  }
}

}  // namespace
}  // namespace srfs4
