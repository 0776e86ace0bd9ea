// Reading the history back (see run_record.h).
#include "history/run_record.h"

#include <ctime>

#include "core/text.h"
#include "history/history_tables.h"

namespace srfs4::history {

// runOf reads the KIND column back through these words, so changing one would make rows already
// stored under it unrecognised. The return after the switch is reached only by a value outside the
// enum.
std::string kindCode(RunKind kind) {
  switch (kind) {
    case RunKind::Real:
      return "run";
    case RunKind::Simulation:
      return "simulation";
    case RunKind::Undo:
      return "undo";
  }
  return "run";
}

// Compares against kindCode instead of keeping a second table of words, so both directions agree.
// A new kind must also be added to this list, or its rows would read as unknown.
std::optional<RunKind> kindOfCode(const std::string& code) {
  for (RunKind k : {RunKind::Real, RunKind::Simulation, RunKind::Undo})
    if (kindCode(k) == clip(code)) return k;
  return std::nullopt;
}

// Zero-padded fields from year to second make the text sort in time order. It takes 19 characters
// and the terminator, well within the buffer.
std::string utcNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

namespace {

// runOf reads these by position, from R.ID at 0 to R.EXPORT_FILE at 25. A column added or moved
// here needs the same change there and in kRunColumnCount. Queries must name SRFS4_RUN as R.
constexpr const char* kRunColumns =
    "R.ID, R.KIND, R.UNDOES, R.CONCEPT, R.PERIOD_FROM, R.PERIOD_TO, R.TAX_YEAR, "
    "R.SELECTION_FILTER, R.USER_NAME, R.ORIGIN, R.STARTED, R.ENDED, R.OUTCOME, R.MESSAGE, "
    "R.READ_COUNT, R.CALCULATED, R.SKIPPED, R.UPDATED, R.WENT_UP, R.WENT_DOWN, R.STAYED, "
    "R.MEAN_BEFORE, R.MEAN_AFTER, R.MEDIAN_BEFORE, R.MEDIAN_AFTER, R.EXPORT_FILE";
// Also the index of the first column selected after the run's own: the procedure counts, an
// employee's change or the simulated percentages start at 26.
constexpr int kRunColumnCount = 26;
// The counts of procedure changes, after the run's columns where the tables
// have them (history_tables.h: procedureChangesKept).
constexpr const char* kProcedureColumns = ", R.PROCEDURE_1_TO_2, R.PROCEDURE_2_TO_1";

// The flag given here must be the one passed to runWithProcedures for the same query, since it
// decides whether columns 26 and 27 exist.
std::string runColumns(bool procedures) {
  return std::string(kRunColumns) + (procedures ? kProcedureColumns : "");
}

long long whole(const Cursor& c, int i) { return static_cast<long long>(c.real(i)); }

// Both a NULL and a text that does not parse come back as nullopt.
std::optional<Percent> percentColumn(const Cursor& c, int i) {
  if (c.isNull(i)) return std::nullopt;
  return Percent::parse(c.text(i));
}

// Fills only what the run's own row holds; the lists of skipped employees, extremes and procedure
// changes are added by readRun. A kind that is not recognised is read as a real run.
RunRecord runOf(const Cursor& c) {
  RunRecord r;
  r.id = whole(c, 0);
  r.kind = kindOfCode(c.text(1)).value_or(RunKind::Real);
  r.undoes = whole(c, 2);
  r.conceptCode = clip(c.text(3));
  r.periodFrom = c.text(4);
  r.periodTo = c.text(5);
  r.taxYear = c.text(6);
  r.filter = c.text(7);
  r.who.user = c.text(8);
  r.who.origin = c.text(9);
  r.started = c.text(10);
  r.ended = c.text(11);
  r.outcome = c.text(12);
  r.message = c.text(13);
  r.summary.read = whole(c, 14);
  r.summary.calculated = whole(c, 15);
  r.summary.skipped = whole(c, 16);
  r.summary.updated = whole(c, 17);
  r.summary.up = whole(c, 18);
  r.summary.down = whole(c, 19);
  r.summary.same = whole(c, 20);
  r.summary.meanBefore = percentColumn(c, 21);
  r.summary.meanAfter = percentColumn(c, 22);
  r.summary.medianBefore = percentColumn(c, 23);
  r.summary.medianAfter = percentColumn(c, 24);
  r.exportFile = c.text(25);
  return r;
}

// A run with its counts of procedure changes (nullopt when it has none: a
// run recorded before they were kept).
RunRecord runWithProcedures(const Cursor& c, bool procedures) {
  RunRecord r = runOf(c);
  r.summary.procedures.reset();
  // The flag is tested first because without it the query has no columns 26 and 27 to look at.
  // Both counts must be present: a row with just one of them is treated as having none.
  if (procedures && !c.isNull(kRunColumnCount) && !c.isNull(kRunColumnCount + 1)) {
    ProcedureMoves moved;
    // The 1 to 2 column comes first, so a row ending in 3, 1 gives to2 = 3 and to1 = 1.
    moved.to2 = static_cast<long>(whole(c, kRunColumnCount));
    moved.to1 = static_cast<long>(whole(c, kRunColumnCount + 1));
    r.summary.procedures = std::move(moved);
  }
  return r;
}

// changeOf reads these eleven by their offset, 0 to 10, so the order here and the offsets there
// change together.
constexpr const char* kChangeColumns =
    "C.RUN_ID, C.EMPLEADO, C.RECORD_WRITTEN, C.PERCENT_BEFORE, C.PERCENT_AFTER, "
    "C.PROCEDURE_BEFORE, C.PROCEDURE_AFTER, C.VARIABLE_WRITTEN, C.VARIABLE, C.VALUE_BEFORE, "
    "C.VALUE_AFTER";

// `at` is where the change's columns begin in the row: 0 in runChanges, and 26 in employeeHistory,
// where the employee's code is therefore column 27.
EmployeeChange changeOf(const Cursor& c, int at) {
  EmployeeChange e;
  e.runId = whole(c, at);
  e.employee = clip(c.text(at + 1));
  e.recordWritten = c.real(at + 2) != 0;
  e.percentBefore = c.real(at + 3);
  e.percentAfter = c.real(at + 4);
  e.procedureBefore = clip(c.text(at + 5));
  e.procedureAfter = clip(c.text(at + 6));
  e.variableWritten = c.real(at + 7) != 0;
  e.variable = c.text(at + 8);
  // A NULL is not copied as text, so the field keeps its initial state.
  if (!c.isNull(at + 9)) e.valueBefore = c.text(at + 9);
  if (!c.isNull(at + 10)) e.valueAfter = c.text(at + 10);
  return e;
}

}  // namespace

// Gives the runs without their lists of employees; readRun loads those for one run. The check on
// the tables comes first because it decides which columns can be selected.
std::vector<RunRecord> listRuns(Connection& db, Status& st) {
  std::vector<RunRecord> out;
  const bool procedures = procedureChangesKept(db, st);
  if (!st.ok()) return out;
  auto cur = db.select("SELECT " + runColumns(procedures) + " FROM SRFS4_RUN R ORDER BY R.ID", {},
                       st);
  while (cur && cur->next(st)) out.push_back(runWithProcedures(*cur, procedures));
  return out;
}

// Returns nullopt both for an unknown id and for a failed query; `st` tells them apart. A failure
// in one of the later queries also discards the run, so a caller never gets one with lists cut
// short.
std::optional<RunRecord> readRun(Connection& db, long long id, Status& st) {
  const bool procedures = procedureChangesKept(db, st);
  if (!st.ok()) return std::nullopt;
  auto cur = db.select("SELECT " + runColumns(procedures) + " FROM SRFS4_RUN R WHERE R.ID = ?",
                       {Param::of(id)}, st);
  if (!cur || !cur->next(st)) return std::nullopt;
  RunRecord run = runWithProcedures(*cur, procedures);
  cur.reset();

  auto skips = db.select(
      "SELECT EMPLEADO, SKIP_RULE, DETAIL FROM SRFS4_SKIP WHERE RUN_ID = ? ORDER BY EMPLEADO",
      {Param::of(id)}, st);
  while (skips && skips->next(st)) {
    // For an undo, these rows are the employees it left alone, with DETAIL kept as plain text. For
    // other kinds they are omissions grouped by rule.
    if (run.kind == RunKind::Undo) {
      run.leftAlone.emplace_back(clip(skips->text(0)), skips->text(2));
      continue;
    }
    Omission o = omissionOfCode(clip(skips->text(1))).value_or(Omission::Error);
    run.summary.skippedBy[o].push_back(clip(skips->text(0)));
  }
  if (!st.ok()) return std::nullopt;
  skips.reset();

  auto extremes = db.select(
      "SELECT DIRECTION, EMPLEADO, PERCENT_BEFORE, PERCENT_AFTER FROM SRFS4_EXTREME "
      "WHERE RUN_ID = ? ORDER BY DIRECTION, PLACE",
      {Param::of(id)}, st);
  while (extremes && extremes->next(st)) {
    // A percentage that does not parse becomes a default Percent, so the employee stays in the
    // list.
    PercentChange c{clip(extremes->text(1)), Percent::parse(extremes->text(2)).value_or(Percent{}),
                    Percent::parse(extremes->text(3)).value_or(Percent{})};
    (extremes->text(0) == "rise" ? run.summary.rises : run.summary.falls).push_back(c);
  }
  if (!st.ok()) return std::nullopt;
  extremes.reset();

  // The lists hang from the optional that runWithProcedures sets when the row has its counts, so a
  // run without them skips this query and has nowhere to put its rows.
  if (run.summary.procedures) {
    auto moved = db.select(
        "SELECT DIRECTION, EMPLEADO, NOMBRE FROM SRFS4_PROCEDURE_CHANGE WHERE RUN_ID = ? "
        "ORDER BY DIRECTION, PLACE",
        {Param::of(id)}, st);
    while (moved && moved->next(st)) {
      // Direction "2-1" goes to listedTo1 and any other value to listedTo2; the ordering by PLACE
      // keeps the stored order within each list.
      ProcedureMoves::Moved m{clip(moved->text(1)), moved->text(2)};
      (moved->text(0) == "2-1" ? run.summary.procedures->listedTo1
                               : run.summary.procedures->listedTo2)
          .push_back(std::move(m));
    }
    if (!st.ok()) return std::nullopt;
  }
  return run;
}

// An unknown run and a run that changed nobody both give an empty list.
std::vector<EmployeeChange> runChanges(Connection& db, long long id, Status& st) {
  std::vector<EmployeeChange> out;
  auto cur = db.select(std::string("SELECT ") + kChangeColumns +
                           " FROM SRFS4_CHANGE C WHERE C.RUN_ID = ? ORDER BY C.EMPLEADO",
                       {Param::of(id)}, st);
  while (cur && cur->next(st)) out.push_back(changeOf(*cur, 0));
  return out;
}

// Each row carries the run's 26 columns and then the change's, split by the two readers. The runs
// come through runOf, so they have neither procedure counts nor lists.
std::vector<std::pair<RunRecord, EmployeeChange>> employeeHistory(Connection& db,
                                                                  const std::string& employee,
                                                                  Status& st) {
  std::vector<std::pair<RunRecord, EmployeeChange>> out;
  auto cur = db.select(std::string("SELECT ") + kRunColumns + ", " + kChangeColumns +
                           " FROM SRFS4_CHANGE C JOIN SRFS4_RUN R ON R.ID = C.RUN_ID "
                           "WHERE C.EMPLEADO = ? ORDER BY " +
                           changeOrder(db),
                       {Param::of(clip(employee))}, st);
  while (cur && cur->next(st)) out.emplace_back(runOf(*cur), changeOf(*cur, kRunColumnCount));
  return out;
}

std::vector<std::pair<RunRecord, PercentChange>> employeeSimulated(Connection& db,
                                                                   const std::string& employee,
                                                                   Status& st) {
  std::vector<std::pair<RunRecord, PercentChange>> out;
  auto cur = db.select(std::string("SELECT ") + kRunColumns +
                           ", S.PERCENT_BEFORE, S.PERCENT_AFTER FROM SRFS4_SIMULATED S "
                           "JOIN SRFS4_RUN R ON R.ID = S.RUN_ID WHERE S.EMPLEADO = ? ORDER BY R.ID",
                       {Param::of(clip(employee))}, st);
  while (cur && cur->next(st)) {
    // The employee is not among the selected columns, so the code comes from the argument, clipped
    // as in the query. The percentages sit at 26 and 27, just after the run's columns.
    PercentChange c{clip(employee),
                    Percent::parse(cur->text(kRunColumnCount)).value_or(Percent{}),
                    Percent::parse(cur->text(kRunColumnCount + 1)).value_or(Percent{})};
    out.emplace_back(runOf(*cur), std::move(c));
  }
  return out;
}

}  // namespace srfs4::history
