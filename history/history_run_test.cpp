// Whole runs recorded in the history, on every backend: a simulation stores
// nothing and exports what the real run exports; every employee a real run
// updates has its line, written with the update; the summary's counts; an
// undo puts back what is still the run's and leaves the rest; the refusals;
// a failed history write; two runs at once.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/text.h"
#include "history/history_tables.h"
#include "history/run_lock.h"
#include "history/run_record.h"
#include "history/undo.h"
#include "tests/fixture.h"

namespace srfs4::history {
namespace {

using testing::Backend;
using testing::Fixture;

// Must stay equal to the 'SALUD OBLIGATORIA' written out in the tests' own inserts into EMV.
// Otherwise the runs would add a second variable instead of updating the one set up.
constexpr const char* kVariable = "SALUD OBLIGATORIA";

// Employees E01.. with salaries that give different percentages, a health
// contribution stored as the variable, and a sentinel percentage 99.50 that
// every run replaces.
void company(Fixture& fx, int count) {
  fx.basicPolicy();
  // Three settings work together: group SALO holds concept 101, the first parameter names that
  // group, and the second names the variable the result is stored under.
  fx.param("PrfAgrup_Cpt_Sl", "SALO");
  fx.param("Prf:VaribSldObl", kVariable);
  fx.group("SALO", "101");
  for (int i = 1; i <= count; ++i) {
    Fixture::Employee e;
    // Two digits make the text order follow the numbers (E09 before E10), which the filters by
    // employee code and the expected batches rely on.
    e.code = (i < 10 ? "E0" : "E") + std::to_string(i);
    // 99.5 is exact in binary, so the tests can compare it with EXPECT_EQ and no tolerance.
    e.percent = 99.5;
    fx.employee(e);
    for (const char* month : {"01", "02", "03", "04", "05", "06"}) {
      // Income grows with the employee's number: E01 gets 5,250,000.37 a month and E06
      // 11,500,002.22.
      fx.acu(e.code, "001", std::string("2026-") + month + "-15", 4'000'000.0 + 1'250'000.37 * i);
      fx.acu(e.code, "101", std::string("2026-") + month + "-15", 160'000.0 + 50'000 * i);
    }
  }
}

// Everything a run may store: each employee's percentage and procedure, and
// the employee variables.
std::vector<std::string> stored(Connection& db) {
  // Each value becomes one line of text, so two states of the database compare with a plain == and
  // a mismatch prints readably.
  std::vector<std::string> out;
  Status st;
  auto emp = db.select("SELECT EMPLEADO, PORC_RET, PROCEDIMTO FROM EMP", {}, st);
  while (emp && emp->next(st))
    out.push_back(clip(emp->text(0)) + " " + std::to_string(emp->real(1)) + " " +
                  clip(emp->text(2)));
  auto emv = db.select("SELECT EMPLEADO, VARIABLE, VALOR FROM EMV", {}, st);
  while (emv && emv->next(st))
    out.push_back(clip(emv->text(0)) + " " + clip(emv->text(1)) + "=" + clip(emv->text(2)));
  EXPECT_TRUE(st.ok()) << st.text;
  // Neither query has an ORDER BY, so the rows may come in another order after an update or on
  // another backend; sorting makes snapshots comparable.
  std::sort(out.begin(), out.end());
  return out;
}

// The export's lines after its header.
std::vector<std::string> exportLines(const std::string& text) {
  // Leaves the first line out of the comparison, whatever it holds. An empty text gives no lines,
  // so a test that compares two exports should also check how many there are.
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  std::getline(in, l);
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// A set drops order and repeats: it tells which employees have a change, not how many each has.
std::set<std::string> employeesOf(const std::vector<EmployeeChange>& changes) {
  std::set<std::string> out;
  for (const EmployeeChange& c : changes) out.insert(c.employee);
  return out;
}

// Recording is switched on explicitly here; the tests read the run back from the history by the id
// in its result.
Fixture::Options recorded(bool simulate = false) {
  Fixture::Options o;
  o.record = true;
  o.simulate = simulate;
  return o;
}

// Holds no state. Each test builds its own Fixture, so the tests share no employees or runs
// through this class.
class HistoryRun : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, HistoryRun, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           // Puts the backend's name in the test's name, so a failure on one of
                           // them can be told apart and run alone.
                           return testing::backendName(info.param);
                         });

// The order matters: the simulation goes first, so both runs start from the same EMP and EMV.
// After a real run the percentages before would no longer be the 99.50 the simulation saw.
TEST_P(HistoryRun, SimulationStoresNothingAndExportsTheLinesOfTheRealRun) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 6);
  // One variable exists before, so that the real run both creates and updates.
  fx.sql(
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES ('E02', 'SALUD OBLIGATORIA', "
      "'1', '')");
  // Taken after the insert for E02, so that the variable set up by the test itself does not count
  // as a difference.
  const std::vector<std::string> before = stored(fx.db());

  Fixture::Result sim = fx.run(recorded(true));
  ASSERT_TRUE(sim.setup.ok()) << sim.setup.text;
  ASSERT_EQ(sim.failure, "");
  EXPECT_EQ(stored(fx.db()), before) << "a simulation stores nothing in EMP or EMV";
  // rfind with position 0 looks only at the start of the name, so this checks a prefix.
  EXPECT_EQ(std::filesystem::path(sim.exportPath).filename().string().rfind("SIMULACION-", 0), 0u)
      << sim.exportPath;
  EXPECT_TRUE(testing::hasLineStarting(sim.rru, " Concepto ")) << "its log lines are written";
  EXPECT_TRUE(testing::hasLineStarting(sim.rrui, " Procesando el Empleado E01"));

  Fixture::Result real = fx.run(recorded());
  ASSERT_EQ(real.failure, "");
  // Shows that the snapshot does notice what a run stores; without it the equality after the
  // simulation would prove little.
  EXPECT_NE(stored(fx.db()), before);
  EXPECT_EQ(exportLines(sim.exportText), exportLines(real.exportText));
  // Guards the comparison above, which two empty exports would also pass.
  EXPECT_EQ(exportLines(real.exportText).size(), 6u);
  EXPECT_NE(sim.exportPath, real.exportPath) << "the simulation leaves the real export alone";

  // The same summary; the simulation is recorded as one, without lines to undo.
  EXPECT_EQ(sim.summary.calculated, real.summary.calculated);
  // A simulation counts the employees it would have updated, so its figure equals the real run's
  // although it has no change lines, as checked at the end.
  EXPECT_EQ(sim.summary.updated, real.summary.updated);
  EXPECT_EQ(sim.summary.up + sim.summary.down, real.summary.up + real.summary.down);
  EXPECT_EQ(sim.summary.meanAfter, real.summary.meanAfter);
  Status st;
  auto simRun = readRun(fx.db(), sim.runId, st);
  auto realRun = readRun(fx.db(), real.runId, st);
  // Both are optionals that the checks below dereference, so a run that cannot be read must stop
  // the test here.
  ASSERT_TRUE(simRun && realRun) << st.text;
  EXPECT_EQ(simRun->kind, RunKind::Simulation);
  EXPECT_EQ(realRun->kind, RunKind::Real);
  EXPECT_EQ(simRun->outcome, kDone);
  EXPECT_EQ(simRun->who.user, "tester");
  EXPECT_EQ(simRun->periodFrom, "2026-01-01");
  EXPECT_EQ(simRun->summary.falls.size(), realRun->summary.falls.size());
  EXPECT_TRUE(runChanges(fx.db(), sim.runId, st).empty());
  EXPECT_EQ(runChanges(fx.db(), real.runId, st).size(), 6u);
}

// Two runs in a row: the first has the sentinel as its before, the second must have what the first
// one stored.
TEST_P(HistoryRun, EveryUpdatedEmployeeHasItsLineWithBeforeAndAfter) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 3);
  Fixture::Result first = fx.run(recorded());
  ASSERT_EQ(first.failure, "");
  Status st;
  std::vector<EmployeeChange> changes = runChanges(fx.db(), first.runId, st);
  ASSERT_TRUE(st.ok()) << st.text;
  ASSERT_EQ(employeesOf(changes), (std::set<std::string>{"E01", "E02", "E03"}));
  for (const EmployeeChange& c : changes) {
    SCOPED_TRACE(c.employee);
    EXPECT_TRUE(c.recordWritten);
    EXPECT_EQ(c.percentBefore, 99.5);
    // The after in the history is compared with what the employee's record now holds, not with a
    // figure worked out here, so the line and the update must agree.
    EXPECT_EQ(c.percentAfter, fx.percentOf(c.employee));
    EXPECT_EQ(c.procedureBefore, "2");
    EXPECT_EQ(c.procedureAfter, fx.procedureOf(c.employee));
    EXPECT_TRUE(c.variableWritten);
    EXPECT_EQ(c.variable, kVariable);
    EXPECT_FALSE(c.valueBefore.has_value()) << "the run created the variable";
    EXPECT_EQ(c.valueAfter, fx.variableOf(c.employee, kVariable));
  }

  // The next semester's run finds the first one's values.
  const double firstPercent = fx.percentOf("E02");
  // Kept in variables now, because the second run overwrites both values in the database.
  const std::optional<std::string> firstValue = fx.variableOf("E02", kVariable);
  // One large June income moves E02 to another percentage. With unchanged payroll the second run
  // would store the same figure and the last check of this test would fail.
  fx.acu("E02", "001", "2026-06-20", 30'000'000);
  fx.acu("E02", "101", "2026-06-20", 900'000);
  Fixture::Result second = fx.run(recorded());
  auto history = employeeHistory(fx.db(), "E02", st);
  // The history comes oldest first: index 0 is the first run, index 1 the second. The size is
  // asserted because both are indexed below.
  ASSERT_EQ(history.size(), 2u) << st.text;
  EXPECT_EQ(history[0].first.id, first.runId);
  EXPECT_EQ(history[1].first.id, second.runId);
  EXPECT_EQ(history[1].second.percentBefore, firstPercent);
  EXPECT_EQ(history[1].second.valueBefore, firstValue);
  EXPECT_EQ(history[1].second.percentAfter, fx.percentOf("E02"));
  EXPECT_NE(history[1].second.percentAfter, firstPercent);
}

// Four employees are calculated and five are skipped under four different rules, then the summary
// is checked twice: as the run returned it and as the history gives it back.
TEST_P(HistoryRun, SummaryGroupsTheSkippedByRuleAndCountsTheChanges) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 4);
  // With "S" an employee in procedure 1 is skipped; the test of the failed history write uses "A",
  // under which such employees move to procedure 2.
  fx.param("RetSemPm1Ps4", "S");
  fx.param("RteTopDias", "90");
  // Previous percentages against the new ones (0.00, 0.00, 2.06, 4.41):
  // E01 goes down, E02 stays, E03 and E04 go up.
  fx.sql("UPDATE EMP SET PORC_RET = 0 WHERE EMPLEADO IN ('E02', 'E03')");
  fx.sql("UPDATE EMP SET PORC_RET = 1 WHERE EMPLEADO = 'E04'");
  // Adds an employee meant to be skipped. Those with another reason get an income all the same, so
  // that the lack of one cannot be what skips them.
  auto skip = [&](const std::string& code, const std::string& hired, const std::string& procedure,
                  bool income) {
    Fixture::Employee e;
    e.code = code;
    e.hired = hired;
    e.procedure = procedure;
    fx.employee(e);
    if (income) fx.acu(code, "001", "2026-06-15", 5'000'000);
  };
  skip("H1", "2026-06-30", "2", true);   // hired on the last day of the period
  skip("P1", "2020-01-01", "1", true);   // procedure 1, "RetSemPm1Ps4" "S"
  skip("D1", "2026-05-20", "2", true);   // 41 days against "RteTopDias" 90
  skip("N1", "2020-01-01", "2", false);  // no income
  skip("N2", "2020-01-01", "2", false);

  Fixture::Result res = fx.run(recorded());
  ASSERT_EQ(res.failure, "");
  const Summary& s = res.summary;
  // Every employee read is either calculated or skipped: 9 = 4 + 5.
  EXPECT_EQ(s.read, 9);
  EXPECT_EQ(s.calculated, 4);
  EXPECT_EQ(s.skipped, 5);
  using Codes = std::vector<std::string>;
  std::map<Omission, Codes> expected = {{Omission::HiredAfterPeriod, Codes{"H1"}},
                                        {Omission::Procedure1, Codes{"P1"}},
                                        {Omission::TooFewDays, Codes{"D1"}},
                                        {Omission::NoIncome, Codes{"N1", "N2"}}};
  // The map must match whole: a further rule, a missing one or a code under the wrong rule fails.
  // N1 and N2 share a rule, and their order counts too.
  EXPECT_EQ(s.skippedBy, expected);
  // By the sign of after minus before: E03 (0 to 2.06) and E04 (1.00 to 4.41) rise, E01 (99.50 to
  // 0) falls, and E02 stays at 0.
  EXPECT_EQ(s.up, 2);
  EXPECT_EQ(s.down, 1);
  EXPECT_EQ(s.same, 1);
  // E02 did not move, so it is in neither list; the two lists hold three of the four calculated.
  ASSERT_EQ(s.rises.size(), 2u);
  ASSERT_EQ(s.falls.size(), 1u);
  // The largest move comes first: 4.41 - 1.00 = 3.41 puts E04 ahead of E03, although E03 has the
  // lower code.
  EXPECT_EQ(s.rises[0].employee, "E04");  // +3.41
  EXPECT_EQ(s.rises[1].employee, "E03");  // +2.06
  EXPECT_EQ(pointsText(s.rises[0].points()), "+3.41");
  EXPECT_EQ(s.falls[0].employee, "E01");
  EXPECT_EQ(pointsText(s.falls[0].points()), "-99.50");
  // (99.50 + 0 + 0 + 1.00) / 4 = 25.125; (0 + 0 + 2.06 + 4.41) / 4 = 1.6175;
  // medians of an even count: (0 + 1.00) / 2 and (0 + 2.06) / 2.
  EXPECT_EQ(s.meanBefore->text(), "25.13");
  EXPECT_EQ(s.meanAfter->text(), "1.62");
  EXPECT_EQ(s.medianBefore->text(), "0.50");
  EXPECT_EQ(s.medianAfter->text(), "1.03");

  // What the history keeps of it reads back the same.
  Status st;
  // From here on the values come from the database, so a figure lost or rounded differently on its
  // way there would show.
  auto run = readRun(fx.db(), res.runId, st);
  ASSERT_TRUE(run) << st.text;
  EXPECT_EQ(run->summary.skippedBy, expected);
  EXPECT_EQ(run->summary.rises.size(), 2u);
  EXPECT_EQ(run->summary.rises[0].employee, s.rises[0].employee);
  EXPECT_EQ(run->summary.rises[0].after, s.rises[0].after);
  // Compares the optionals themselves, so a mean stored as absent would differ from one that has a
  // value.
  EXPECT_EQ(run->summary.meanBefore, s.meanBefore);
  EXPECT_EQ(run->summary.medianAfter, s.medianAfter);
  EXPECT_EQ(run->summary.read, 9);
  EXPECT_EQ(run->summary.updated, 4);
}

TEST_P(HistoryRun, ParameterNpagSkipsEveryEmployeeUnderItsRule) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 2);
  fx.param("PRf:NPAG", "S");
  Fixture::Result res = fx.run(recorded());
  ASSERT_EQ(res.failure, "");
  EXPECT_EQ(res.summary.calculated, 0);
  // at() throws when nobody was skipped under this rule, which fails the test just as a wrong list
  // does.
  EXPECT_EQ(res.summary.skippedBy.at(Omission::NPag), (std::vector<std::string>{"E01", "E02"}));
  // With nobody calculated there is nothing to average, so the mean is absent rather than 0.00.
  EXPECT_FALSE(res.summary.meanBefore.has_value());
}

// A connection whose insert of one employee's history line fails.
class FailingHistory : public ForwardingConnection {
 public:
  FailingHistory(Connection& inner, std::string employee)
      : ForwardingConnection(inner), employee_(std::move(employee)) {}
  // Picks the statement by its text and the employee by the second parameter, whose presence is
  // checked before it is read. The error is returned without calling the inner connection; every
  // other statement passes through, so the run can still store its own end.
  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    if (sql.find("INSERT INTO SRFS4_CHANGE") != std::string::npos && params.size() > 1 &&
        params[1].text == employee_)
      return Status::error("disk full (test)");
    return inner().execute(sql, params);
  }

 private:
  std::string employee_;
};

// With a commit every two employees the batches are E01 and E02, E03 and E04, E05 and E06. The
// failure at E03 therefore comes after one good commit and must take the whole second batch with
// it.
TEST_P(HistoryRun, AnUpdateWhoseHistoryCannotBeStoredIsNotKept) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 6);
  // E01 and E04 move from procedure 1 to 2: only E01's move is committed.
  fx.param("RetSemPm1Ps4", "A");
  // One mover in the batch that is kept and one in the batch that is lost, so a count taken before
  // the commit would show 2 instead of 1.
  fx.sql("UPDATE EMP SET PROCEDIMTO = '1' WHERE EMPLEADO IN ('E01', 'E04')");
  // Declared before the wrapper that refers to it, so it is destroyed after it.
  std::unique_ptr<Connection> own = fx.connect();
  FailingHistory failing(*own, "E03");
  Fixture::Options o = recorded();
  o.connection = &failing;
  o.perCommit = 2;
  // The run is expected to fail; its message then arrives in res.failure, where the test can read
  // it.
  o.catchFailure = true;
  Fixture::Result res = fx.run(o);
  EXPECT_NE(res.failure.find("history of employee E03"), std::string::npos) << res.failure;

  // The first batch (E01, E02) is stored with its lines; E03 and E04 shared
  // the failed batch and are untouched, and so are the employees after it.
  Status st;
  // The failed run keeps its id and its row, so the changes it did commit can still be found under
  // it.
  EXPECT_EQ(employeesOf(runChanges(fx.db(), res.runId, st)), (std::set<std::string>{"E01", "E02"}));
  for (const char* code : {"E03", "E04", "E05", "E06"}) {
    EXPECT_EQ(fx.percentOf(code), 99.5) << code;
    EXPECT_FALSE(fx.variableOf(code, kVariable).has_value()) << code;
  }
  // The first batch really reached EMP; otherwise the untouched employees above could also come
  // from a run that stored nothing.
  EXPECT_NE(fx.percentOf("E01"), 99.5);
  auto run = readRun(fx.db(), res.runId, st);
  ASSERT_TRUE(run) << st.text;
  EXPECT_EQ(run->outcome, kFailed);
  EXPECT_NE(run->message.find("E03"), std::string::npos);
  // The procedure moves are optional in a summary, so their presence is asserted before they are
  // dereferenced.
  ASSERT_TRUE(run->summary.procedures);
  EXPECT_EQ(run->summary.procedures->to2, 1);
  EXPECT_EQ(run->summary.procedures->listedTo2,
            (std::vector<ProcedureMoves::Moved>{{"E01", "PEREZ GOMEZ ANA"}}));
  // Agrees with the count above: E04's move belonged to the failed batch, so its record is still
  // in procedure 1.
  EXPECT_EQ(fx.procedureOf("E04"), "1");
}

// The two runs work on separate halves of the employees, so nothing has to be settled between
// them: each must finish and have only its own changes under its id.
TEST_P(HistoryRun, TwoRunsAtOnceEachKeepItsOwnEmployees) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 12);
  // One connection for each thread, so that each run has its own transactions; fx.db() is used
  // only before the threads start and after they end.
  std::unique_ptr<Connection> first = fx.connect(), second = fx.connect();
  ASSERT_TRUE(first && second);
  Fixture::Options a = recorded(), b = recorded();
  a.connection = first.get();
  b.connection = second.get();
  // Small batches give each run several commits for its six employees, and so more chances to
  // interleave with the other.
  a.perCommit = b.perCommit = 2;
  a.catchFailure = b.catchFailure = true;
  a.user = "ana";
  b.user = "luis";
  // The filters split at E06 with <= and >, so no employee is in both runs and none is left out.
  a.filter = "EMP.EMPLEADO <= 'E06'";
  b.filter = "EMP.EMPLEADO > 'E06'";
  Fixture::Result ra, rb;
  // Each thread writes only its own result, and the results are read only after both joins, so
  // they need no lock.
  std::thread ta([&] { ra = fx.run(a); });
  std::thread tb([&] { rb = fx.run(b); });
  ta.join();
  tb.join();
  ASSERT_TRUE(ra.setup.ok() && rb.setup.ok()) << ra.setup.text << rb.setup.text;
  // Joined into one string: it is empty only if neither run failed, and a failure prints its
  // message.
  ASSERT_EQ(ra.failure + rb.failure, "");
  ASSERT_NE(ra.runId, rb.runId);

  Status st;
  EXPECT_EQ(employeesOf(runChanges(fx.db(), ra.runId, st)),
            (std::set<std::string>{"E01", "E02", "E03", "E04", "E05", "E06"}));
  EXPECT_EQ(employeesOf(runChanges(fx.db(), rb.runId, st)),
            (std::set<std::string>{"E07", "E08", "E09", "E10", "E11", "E12"}));
  auto runA = readRun(fx.db(), ra.runId, st);
  auto runB = readRun(fx.db(), rb.runId, st);
  ASSERT_TRUE(runA && runB) << st.text;
  // Each run's row must have its own user and count, which would be swapped or mixed if the two
  // had shared a row.
  EXPECT_EQ(runA->who.user, "ana");
  EXPECT_EQ(runB->who.user, "luis");
  EXPECT_EQ(runA->summary.calculated, 6);
  EXPECT_EQ(runB->summary.calculated, 6);
}

TEST_P(HistoryRun, AnExistingDatabaseGetsTheTablesOnFirstUse) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 1);
  auto has = [&](const char* table) {
    Status st;
    std::vector<std::string> tables = fx.db().tables(st);
    return std::find(tables.begin(), tables.end(), table) != tables.end();
  };
  // The starting point of the test: if the fixture already made the history tables, their creation
  // by the run would go untested.
  ASSERT_FALSE(has("SRFS4_RUN")) << "the host's tables only";
  Fixture::Result res = fx.run(recorded());
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  for (const char* table : {"SRFS4_RUN", "SRFS4_CHANGE", "SRFS4_SKIP", "SRFS4_EXTREME"})
    EXPECT_TRUE(has(table)) << table;
  EXPECT_TRUE(ensureHistoryTables(fx.db(), Lang::english()).ok()) << "again: nothing to do";
  Status st;
  // The second call must neither fail on the existing tables nor empty them: the run recorded
  // before it is still listed.
  EXPECT_EQ(listRuns(fx.db(), st).size(), 1u);
}

// ---------------------------------------------------------------------------
// Undo

class HistoryUndo : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, HistoryUndo, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

// Four employees cover the outcomes: E01 has an earlier variable to put back, E04 an earlier
// procedure and no variable, E02 gets a new percentage by hand and E03 a new variable.
TEST_P(HistoryUndo, PutsBackWhatIsStillTheRunsAndLeavesTheRestAlone) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 4);
  fx.sql(
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES ('E01', 'SALUD OBLIGATORIA', "
      "'7', '')");
  // Gives the undo a procedure to put back; the other employees are in procedure 2 before and
  // after.
  fx.sql("UPDATE EMP SET PROCEDIMTO = '1' WHERE EMPLEADO = 'E04'");
  const std::vector<std::string> before = stored(fx.db());
  Fixture::Result run = fx.run(recorded());
  ASSERT_EQ(run.failure, "");
  // After the run someone corrects E02 by hand, and E03's variable.
  fx.sql("UPDATE EMP SET PORC_RET = 1.23 WHERE EMPLEADO = 'E02'");
  // One value changed by hand is enough: E03's percentage is still the run's, yet the employee as
  // a whole is left alone.
  fx.sql("UPDATE EMV SET VALOR = '5' WHERE EMPLEADO = 'E03'");

  UndoOutcome out;
  // Changes by hand do not call for a partial undo: with partial false it succeeds and reports
  // those employees in leftAlone.
  Status st = undoRun(fx.db(), fx.dbPath(), run.runId, Who{"carla", "cli"}, false, Lang::english(), out);
  ASSERT_TRUE(st.ok()) << st.text;
  // The undo is recorded as a run of its own, with a later id than the run it undoes.
  EXPECT_GT(out.undoId, run.runId);
  EXPECT_EQ(out.restored, (std::vector<std::string>{"E01", "E04"}));
  ASSERT_EQ(out.leftAlone.size(), 2u);
  EXPECT_EQ(out.leftAlone[0].first, "E02");
  // The reason given quotes the value found in the record, here the 1.23 set by hand.
  EXPECT_NE(out.leftAlone[0].second.find("1.23"), std::string::npos) << out.leftAlone[0].second;
  EXPECT_EQ(out.leftAlone[1].first, "E03");

  // E01 and E04 as before the run (E01's variable back to 7, E04 back in
  // procedure 1); E02 and E03 keep the hand corrections.
  EXPECT_EQ(fx.percentOf("E01"), 99.5);
  EXPECT_EQ(fx.variableOf("E01", kVariable), "7");
  EXPECT_EQ(fx.percentOf("E04"), 99.5);
  EXPECT_EQ(fx.procedureOf("E04"), "1");
  EXPECT_FALSE(fx.variableOf("E04", kVariable).has_value()) << "the run had created it";
  EXPECT_EQ(fx.percentOf("E02"), 1.23);
  EXPECT_EQ(fx.variableOf("E03", kVariable), "5");

  // The undo is in the history, with who did it and its lines.
  auto undo = readRun(fx.db(), out.undoId, st);
  ASSERT_TRUE(undo) << st.text;
  EXPECT_EQ(undo->kind, RunKind::Undo);
  EXPECT_EQ(undo->undoes, run.runId);
  EXPECT_EQ(undo->who.user, "carla");
  // For an undo this counts the employees put back, E01 and E04; the two left alone are kept apart
  // and have no change line.
  EXPECT_EQ(undo->summary.updated, 2);
  EXPECT_EQ(undo->leftAlone.size(), 2u);
  EXPECT_EQ(employeesOf(runChanges(fx.db(), out.undoId, st)),
            (std::set<std::string>{"E01", "E04"}));
  // The run's change stays in E01's history and the undo adds a second one, whose after is the
  // value from before the run: 99.50 and "7".
  auto e01 = employeeHistory(fx.db(), "E01", st);
  ASSERT_EQ(e01.size(), 2u);
  EXPECT_EQ(e01[1].second.percentAfter, 99.5);
  EXPECT_EQ(e01[1].second.valueAfter, "7");

  // A second undo does nothing and says which undo did it.
  const std::vector<std::string> afterUndo = stored(fx.db());
  UndoOutcome again;
  st = undoRun(fx.db(), fx.dbPath(), run.runId, Who{"carla", "cli"}, false, Lang::english(), again);
  ASSERT_TRUE(st.ok()) << st.text;
  // Undoing again is not an error: the status is ok, undoneBefore names the first undo, and undoId
  // stays 0 because nothing is recorded. The list still has two rows, the run and its undo.
  EXPECT_EQ(again.undoneBefore, out.undoId);
  EXPECT_EQ(again.undoId, 0);
  EXPECT_EQ(stored(fx.db()), afterUndo);
  EXPECT_EQ(listRuns(fx.db(), st).size(), 2u);
  (void)before;
}

// Needs a simulation, an undo and a real run not yet undone, one for each kind of refusal, so the
// runs are made in that order before the lock is taken.
TEST_P(HistoryUndo, RefusedWithNothingChanged) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 2);
  Fixture::Result sim = fx.run(recorded(true));
  Fixture::Result run = fx.run(recorded());
  ASSERT_EQ(sim.failure + run.failure, "");
  UndoOutcome first;
  ASSERT_TRUE(
      undoRun(fx.db(), fx.dbPath(), run.runId, Who{"x", "cli"}, false, Lang::english(), first).ok());
  // A real run that nothing has undone, so the lock is the only reason left to refuse its undo.
  // The same undo goes through at the end of the test.
  Fixture::Result again = fx.run(recorded());  // stores the percentages once more
  ASSERT_EQ(again.failure, "");

  // Another run going: it holds the run lock on a connection of its own.
  std::unique_ptr<Connection> other = fx.connect();
  Status st;
  // Stands in for a run in progress: it takes the lock as a run would, without starting one, and
  // holds it until the reset after the loop.
  std::unique_ptr<RunLock> going =
      RunLock::take(*other, fx.dbPath(), RunLock::Mode::Run, Lang::english(), st);
  ASSERT_TRUE(going) << st.text;

  struct Case {
    const char* id;
    long long run;
    const char* words;
  } cases[] = {
      {"unknown run", 999, "no run 999"},
      {"a simulation", sim.runId, "was a simulation"},
      {"an undo", first.undoId, "is an undo"},
      {"while another run goes", again.runId, "another run is going"},
  };
  // Taken once all the setup is done, so that every refusal is compared with the same state.
  const std::vector<std::string> before = stored(fx.db());
  const std::size_t runs = listRuns(fx.db(), st).size();
  // The lock is held during all four cases, yet the first three are still refused for their own
  // reason and not because a run is going.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    UndoOutcome out;
    st = undoRun(fx.db(), fx.dbPath(), c.run, Who{"x", "cli"}, false, Lang::english(), out);
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.text.find(c.words), std::string::npos) << st.text;
    EXPECT_EQ(out.undoId, 0);
    EXPECT_EQ(stored(fx.db()), before);
    // A refused undo leaves no row in the history either.
    EXPECT_EQ(listRuns(fx.db(), st).size(), runs);
  }

  // Once the run has ended, the undo goes through.
  going.reset();
  UndoOutcome out;
  st = undoRun(fx.db(), fx.dbPath(), again.runId, Who{"x", "cli"}, false, Lang::english(), out);
  EXPECT_TRUE(st.ok()) << st.text;
  // Both employees still have the values of the last run, so none is left alone.
  EXPECT_EQ(out.restored.size(), 2u);
}

// Takes the lock directly, without runs or undos, in each order that matters: run beside run, undo
// against undo, undo against run, and an undo once all is free.
TEST_P(HistoryUndo, ARunWaitsNotForOtherRunsButIsRefusedDuringAnUndo) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 1);
  // No run is recorded in this test, so the history tables are created here.
  ASSERT_TRUE(ensureHistoryTables(fx.db(), Lang::english()).ok());
  // The two holders need a connection each to stand for two separate processes.
  std::unique_ptr<Connection> a = fx.connect(), b = fx.connect();
  Status st;
  auto runA = RunLock::take(*a, fx.dbPath(), RunLock::Mode::Run, Lang::english(), st);
  auto runB = RunLock::take(*b, fx.dbPath(), RunLock::Mode::Run, Lang::english(), st);
  EXPECT_TRUE(runA && runB) << "runs share the lock: " << st.text;
  // Both are let go before the undo lock is asked for, as one run still holding it would be enough
  // to refuse it.
  runA.reset();
  runB.reset();
  auto undo = RunLock::take(*a, fx.dbPath(), RunLock::Mode::Undo, Lang::english(), st);
  ASSERT_TRUE(undo) << st.text;
  EXPECT_FALSE(RunLock::take(*b, fx.dbPath(), RunLock::Mode::Undo, Lang::english(), st))
      << "one undo at a time";
  EXPECT_NE(st.text.find("another undo is going"), std::string::npos) << st.text;
  undo.reset();
  // Also shows that the attempt just refused on the other connection left nothing held, as that
  // would block this run.
  runA = RunLock::take(*a, fx.dbPath(), RunLock::Mode::Run, Lang::english(), st);
  ASSERT_TRUE(runA) << st.text;
  // The refusal must name the holder: the same request was told "another undo" above and is told
  // "another run" here.
  EXPECT_FALSE(RunLock::take(*b, fx.dbPath(), RunLock::Mode::Undo, Lang::english(), st));
  EXPECT_NE(st.text.find("another run is going"), std::string::npos) << st.text;
  runA.reset();
  // The same connection was refused twice and now succeeds, with nobody holding the lock. The lock
  // taken here is released at once, since nothing keeps it.
  EXPECT_TRUE(RunLock::take(*b, fx.dbPath(), RunLock::Mode::Undo, Lang::english(), st))
      << "the probe let go of what it took: " << st.text;
}

}  // namespace
}  // namespace srfs4::history
