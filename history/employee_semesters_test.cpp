// One employee's semesters from its changes, simulations and figures: which
// run each row shows and what became of it, across runs, simulations,
// undos and two semesters.
#include "history/employee_semesters.h"

#include <gtest/gtest.h>

#include "history/semester_text.h"

namespace srfs4::history {
namespace {

// Counted from zero: in "E1|PEREZ|201|" column 0 is the code, 1 the name and 2 the base, which the
// rows give back as baseUvt.
constexpr std::size_t kBaseColumn = 2;  // of the test's export lines "E1|name|base|"

// Undos are signed by "luis" and every other kind by "ana", so a text that names the wrong run's
// author fails.
RunRecord runOf(long long id, RunKind kind, const char* from, const char* to,
                long long undoes = 0) {
  RunRecord r;
  r.id = id;
  r.kind = kind;
  r.undoes = undoes;
  r.conceptCode = "RT01";
  r.periodFrom = from;
  r.periodTo = to;
  r.who = {kind == RunKind::Undo ? "luis" : "ana", "cli"};
  // The id doubles as the day, which keeps the dates in the order of the ids: run 2 starts and
  // ends on 2026-07-02 at 13:00. It must stay between 1 and 9, because 10 would give the day
  // "010".
  r.started = r.ended = "2026-07-0" + std::to_string(id) + " 13:00:00";
  r.outcome = kDone;
  return r;
}

const char* const kJanuary = "2026-01-01";
const char* const kJune = "2026-06-30";
const char* const kJuly = "2026-07-01";
const char* const kDecember = "2026-12-31";

// Builds an employee's record change by change, in the order they were made.
struct Record {
  EmployeeRecord r;
  // Takes percentages in points (12.34), while simulation() and Expected count hundredths (1234).
  // The record is marked as written; a test that needs a kept record clears that flag afterwards.
  Record& real(long long id, double before, double after, const char* from = kJanuary,
               const char* to = kJune) {
    EmployeeChange c;
    c.runId = id;
    c.employee = "E1";
    c.recordWritten = true;
    c.percentBefore = before;
    c.percentAfter = after;
    c.procedureBefore = "2";
    c.procedureAfter = "2";
    r.changes.emplace_back(runOf(id, RunKind::Real, from, to), c);
    // The base is 200 plus the run's id, so the number in a row shows which run its figures came
    // from: 202 can only be run 2's.
    r.figures[id] = "E1|PEREZ|" + std::to_string(200 + id) + "|";
    return *this;
  }
  // The run undone must already be in the record, since its period is copied from there. No
  // figures line is added for the undo itself.
  Record& undo(long long id, long long of, double before, double after) {
    const RunRecord* undone = nullptr;
    for (const auto& [run, c] : r.changes)
      if (run.id == of) undone = &run;
    EmployeeChange c;
    c.runId = id;
    c.employee = "E1";
    c.recordWritten = true;
    c.percentBefore = before;
    c.percentAfter = after;
    // `undone` points into the vector that grows here. That works because the new run, with its
    // own copies of the period, is built before emplace_back can move the elements.
    r.changes.emplace_back(
        runOf(id, RunKind::Undo, undone->periodFrom.c_str(), undone->periodTo.c_str(), of), c);
    return *this;
  }
  // Goes to `simulated` and not to `changes`, with no figures line, which is why a row that shows
  // a simulation expects no base.
  Record& simulation(long long id, int64_t before, int64_t after, const char* from = kJanuary,
                     const char* to = kJune, bool submitted = false) {
    r.simulated.emplace_back(runOf(id, RunKind::Simulation, from, to),
                             PercentChange{"E1", Percent{before}, Percent{after}});
    if (submitted) {
      Review review;
      review.runId = id;
      review.action = ReviewAction::Submitted;
      review.who = {"ana", "cli"};
      r.reviews[id].push_back(review);
    }
    return *this;
  }
};

// Percentages are in hundredths. Cases leave out the trailing fields that keep their defaults.
struct Expected {
  long long run;
  SemesterState state;
  // 0 stands for no run: nobody undid the row's run, or no later semester's run replaced its
  // value.
  long long undoneBy = 0, heldBy = 0;
  int64_t before = 0;
  std::optional<int64_t> after{};
  std::optional<int64_t> baseUvt{};
  std::string others{};  // otherRunsText in English
  std::string review{};  // a simulation's state
};

// Each case plays a record through and lists its rows in the order of the semesters. For example,
// run 1 stores 15.20 for January to June and run 2 stores 9.50 for July to December, so row 1 is
// Replaced with heldBy 2. Once run 3 undoes run 2, row 1 is InEffect again with heldBy 0, and row
// 2 stays listed as Undone with undoneBy 3. Where one semester has several runs, a run still in
// effect is shown ahead of a later undone one.
TEST(EmployeeSemesters, OneRowASemesterTellsWhatBecameOfItsRun) {
  struct Case {
    const char* name;
    Record record;
    std::vector<Expected> rows;
  } cases[] = {
      {"one run", Record().real(1, 12.34, 15.2),
       {{1, SemesterState::InEffect, 0, 0, 1234, 1520, 201}}},
      {"a run undone", Record().real(1, 12.34, 15.2).undo(2, 1, 15.2, 12.34),
       {{1, SemesterState::Undone, 2, 0, 1234, 1520, 201}}},
      {"a simulation only, submitted", Record().simulation(1, 1234, 1400, kJanuary, kJune, true),
       {{1, SemesterState::Simulated, 0, 0, 1234, 1400, std::nullopt, "", "submitted"}}},
      {"a simulation then its run",
       Record().simulation(1, 1234, 1520).real(2, 12.34, 15.2),
       {{2, SemesterState::InEffect, 0, 0, 1234, 1520, 202, "simulation 1 (simulated)"}}},
      {"two semesters: the first replaced by the second",
       Record().real(1, 12.34, 15.2).real(2, 15.2, 9.5, kJuly, kDecember),
       {{1, SemesterState::Replaced, 0, 2, 1234, 1520, 201},
        {2, SemesterState::InEffect, 0, 0, 1520, 950, 202}}},
      {"the second semester undone: the first holds again",
       Record().real(1, 12.34, 15.2).real(2, 15.2, 9.5, kJuly, kDecember).undo(3, 2, 9.5, 15.2),
       {{1, SemesterState::InEffect, 0, 0, 1234, 1520, 201},
        {2, SemesterState::Undone, 3, 0, 1520, 950, 202}}},
      {"a semester run again, the second time undone",
       Record().real(1, 12.34, 15.2).real(2, 15.2, 15.3).undo(3, 2, 15.3, 15.2),
       {{1, SemesterState::InEffect, 0, 0, 1234, 1520, 201, "run 2 undone by run 3"}}},
      {"a semester run twice, both undone: the latest shown",
       Record().real(1, 12.34, 15.2).undo(2, 1, 15.2, 12.34).real(3, 12.34, 15.3).undo(4, 3, 15.3,
                                                                                       12.34),
       {{3, SemesterState::Undone, 4, 0, 1234, 1530, 203, "run 1 undone by run 2"}}},
      {"an undo of an older run does not cancel a later run's change",
       Record().real(1, 12.34, 15.2).real(2, 15.2, 9.5, kJuly, kDecember).undo(3, 1, 9.5, 12.34),
       {{1, SemesterState::Undone, 3, 0, 1234, 1520, 201},
        {2, SemesterState::InEffect, 0, 0, 1520, 950, 202}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SemesterRow> rows = employeeSemesters(c.record.r, kBaseColumn);
    // Has to stop the test on a mismatch, because the loop indexes both vectors with the same i.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const SemesterRow& got = rows[i];
      const Expected& want = c.rows[i];
      EXPECT_EQ(got.run.id, want.run);
      EXPECT_EQ(got.state, want.state);
      EXPECT_EQ(got.undoneBy, want.undoneBy);
      EXPECT_EQ(got.heldBy, want.heldBy);
      EXPECT_EQ(got.before.hundredths, want.before);
      // Compared as optionals, so that a row without a new percentage is not taken for one of
      // 0.00.
      EXPECT_EQ(got.after ? std::optional<int64_t>(got.after->hundredths) : std::nullopt,
                want.after);
      EXPECT_EQ(got.baseUvt, want.baseUvt);
      EXPECT_EQ(otherRunsText(got, Lang::english()), want.others);
      EXPECT_EQ(got.reviewState, want.review);
      EXPECT_EQ(got.periodFrom, got.run.periodFrom);
    }
  }
}

// The undo of a row's run is named with who made it and when; the semester
// by the month its recalculation is made in.
TEST(EmployeeSemesters, TheUndoIsNamedWithWhoMadeItAndWhen) {
  Record rec;
  rec.real(1, 12.34, 15.2).undo(2, 1, 15.2, 12.34);
  const auto rows = employeeSemesters(rec.r, kBaseColumn);
  ASSERT_EQ(rows.size(), 1u);
  // The name and time are those of the undo, run 2, and not of run 1 shown in the row. A fixed UTC
  // zone keeps 13:00 as stored on any machine.
  EXPECT_EQ(rowStateText(rows[0], Lang::english(), TimeZone::utc()),
            "undone by run 2 (luis, 2026-07-02 13:00)");
  EXPECT_EQ(rowStateText(rows[0], Lang::spanish(), TimeZone::utc()),
            "revertido por el cálculo 2 (luis, 02/07/2026 13:00)");
  // A run that failed part way committed this employee's change.
  Record failed;
  failed.real(1, 12.34, 15.2);
  // Only the run's outcome changes; its committed change stays, so the row is still in effect and
  // the text merely adds the failure.
  failed.r.changes[0].first.outcome = kFailed;
  EXPECT_EQ(rowStateText(employeeSemesters(failed.r, kBaseColumn)[0], Lang::english(),
                         TimeZone::utc()),
            "in effect (the run failed part way)");
  // The label is the month after the period's end: 2026-06-30 gives July, and the two ends below
  // give June and December.
  EXPECT_EQ(semesterLabel(rows[0].periodTo, Lang::english()), "July 2026");
  EXPECT_EQ(semesterLabel("2026-05-31", Lang::spanish()), "junio 2026");
  EXPECT_EQ(semesterLabel("2026-11-30", Lang::spanish()), "diciembre 2026");
}

// A change that kept the employee's record (only its health variable
// written) shows no new percentage; the variable in whole pesos.
TEST(EmployeeSemesters, AKeptRecordAndTheHealthVariable) {
  Record rec;
  rec.real(1, 12.34, 0);
  // A reference into the record, so edits made through it, also the reset further down, are seen
  // by the next employeeSemesters call.
  EmployeeChange& c = rec.r.changes[0].second;
  c.recordWritten = false;
  c.variableWritten = true;
  c.variable = "SALUD_OBLIGATORIA";
  c.valueBefore = "1000000";
  c.valueAfter = "861817.5";
  const auto rows = employeeSemesters(rec.r, kBaseColumn);
  ASSERT_EQ(rows.size(), 1u);
  // The change carries a percentAfter of 0, which must not surface as a new percentage of 0.00
  // when the record was not written.
  EXPECT_FALSE(rows[0].after.has_value());
  EXPECT_EQ(rows[0].procedureAfter, "2");
  // 861817.5 is rounded up to 861818; Spanish groups the thousands with dots and English with
  // commas.
  EXPECT_EQ(variableText(rows[0], Lang::spanish()), "SALUD_OBLIGATORIA 1.000.000 -> 861.818");
  // Without an earlier value the text says "(none)" in place of a number. The rows are asked for
  // again because the record has changed.
  c.valueBefore.reset();
  EXPECT_EQ(variableText(employeeSemesters(rec.r, kBaseColumn)[0], Lang::english()),
            "SALUD_OBLIGATORIA (none) -> 861,818");
}

}  // namespace
}  // namespace srfs4::history
