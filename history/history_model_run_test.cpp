// The history against a model, on every backend: random sequences of real
// runs (some two at once over the same employees), simulations, undos of any
// run in any order (with and without --partial), changes made by hand and
// runs that die part way (their connection gone, as under kill -9). After
// every step:
// - each employee's changes, in the order they were made, form a chain: each
//   "before" is the previous change's "after", the value set by hand since,
//   or what the employee held before any run;
// - each employee holds the "after" of its last change (or what was set by
//   hand since), and, where nobody changed it by hand, the "after" of its
//   latest effective change (or the original);
// - each run's count of updated employees equals its committed change rows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "core/text.h"
#include "history/change_chain.h"
#include "history/history_tables.h"
#include "history/run_record.h"
#include "history/undo.h"
#include "tests/fixture.h"

namespace srfs4::history {
namespace {

using testing::Backend;
using testing::Fixture;

constexpr const char* kVariable = "SALUD OBLIGATORIA";
constexpr int kEmployees = 8;

std::string codeOf(int i) { return "M0" + std::to_string(i); }

// What the model follows of one employee.
struct Held {
  double percent = 0;
  std::string procedure;
  std::optional<std::string> value;  // the health variable; nullopt: none
  bool operator==(const Held&) const = default;
};

std::string text(const Held& h) {
  return std::to_string(h.percent) + " / " + h.procedure + " / " + h.value.value_or("(none)");
}

// A connection that dies after a number of commits, as the process of a run
// killed part way: the open transaction is gone and every later call fails.
class DyingConnection : public ForwardingConnection {
 public:
  DyingConnection(Connection& inner, int commits) : ForwardingConnection(inner), left_(commits) {}

  static Status lost() { return Status::error("the process was killed", kConnectionLost); }
  std::unique_ptr<Cursor> select(const std::string& sql, const std::vector<Param>& params,
                                 Status& st) override {
    if (dead_) return st = lost(), nullptr;
    return ForwardingConnection::select(sql, params, st);
  }
  std::unique_ptr<Cursor> selectFixed(const std::string& sql, const std::vector<Param>& params,
                                      Status& st) override {
    if (dead_) return st = lost(), nullptr;
    return ForwardingConnection::selectFixed(sql, params, st);
  }
  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    return dead_ ? lost() : ForwardingConnection::execute(sql, params);
  }
  Status begin() override { return dead_ ? lost() : ForwardingConnection::begin(); }
  Status commit() override {
    if (dead_) return lost();
    if (left_-- > 0) return ForwardingConnection::commit();
    inner().rollback();
    dead_ = true;
    return lost();
  }
  Status rollback() override { return dead_ ? lost() : ForwardingConnection::rollback(); }
  bool inTransaction() const override { return !dead_ && ForwardingConnection::inTransaction(); }

 private:
  int left_;
  bool dead_ = false;
};

// A connection on which something else happens right after a given commit:
// another run, or a change by hand, lands between the run's read ahead of
// its next employees and its writes of them.
class MeetingConnection : public ForwardingConnection {
 public:
  MeetingConnection(Connection& inner, int atCommit, std::function<void()> meddle)
      : ForwardingConnection(inner), at_(atCommit), meddle_(std::move(meddle)) {}
  Status commit() override {
    Status st = ForwardingConnection::commit();
    if (--at_ == 0) meddle_();
    return st;
  }

 private:
  int at_;
  std::function<void()> meddle_;
};

class HistoryModel {
 public:
  HistoryModel(Fixture& fx, unsigned seed) : fx_(fx), random_(seed) {
    fx.basicPolicy();
    fx.param("PrfAgrup_Cpt_Sl", "SALO");
    fx.param("Prf:VaribSldObl", kVariable);
    fx.group("SALO", "101");
    for (int i = 1; i <= kEmployees; ++i) {
      Fixture::Employee e;
      e.code = codeOf(i);
      e.percent = 99.5;
      fx.employee(e);
      for (const char* month : {"01", "02", "03", "04", "05", "06"}) {
        fx.acu(e.code, "001", std::string("2026-") + month + "-15", 3'000'000.0 + 900'000.0 * i);
        fx.acu(e.code, "101", std::string("2026-") + month + "-15", 120'000.0 + 36'000.0 * i);
      }
    }
    // One variable there before any run: runs update it, the others add theirs.
    fx.sql("INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES ('M01', '" +
           std::string(kVariable) + "', '4', '')");
    EXPECT_TRUE(ensureHistoryTables(fx.db(), Lang::english()).ok());
    for (int i = 1; i <= kEmployees; ++i) original_[codeOf(i)] = stored(codeOf(i));
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // ---- Steps ----

  // New payroll amounts for some employees, so that the next runs store
  // other figures than the last ones.
  void newPayroll() {
    const std::string code = codeOf(1 + pick(kEmployees));
    const double factor = 1 + 0.25 * (1 + pick(6));
    fx_.sql("UPDATE ACU SET VALOR = VALOR * " + std::to_string(factor) + " WHERE EMPLEADO = '" +
            code + "'");
  }

  // A real run over all or part of the employees; `kill` makes it die after
  // that many commits (the first stores the run's row). Runs commit every
  // other employee.
  Fixture::Result realRun(std::optional<int> kill = std::nullopt,
                          Connection* over = nullptr) {
    std::unique_ptr<Connection> own = fx_.connect();
    std::unique_ptr<DyingConnection> dying;
    if (kill) dying = std::make_unique<DyingConnection>(*own, *kill);
    Fixture::Options o = options();
    o.connection = dying ? dying.get() : over ? over : own.get();
    Fixture::Result res = fx_.run(o);
    if (res.runId != 0) runs_.push_back(res.runId);
    dying.reset();
    return res;
  }

  Fixture::Options options() {
    Fixture::Options o;
    o.record = true;
    o.catchFailure = true;
    o.perCommit = 2;
    static const char* const filters[] = {"", "EMP.EMPLEADO <= 'M05'", "EMP.EMPLEADO >= 'M04'"};
    o.filter = filters[pick(3)];
    return o;
  }

  // Two runs at once over overlapping employees, each on its connection.
  void twoRuns() {
    std::unique_ptr<Connection> a = fx_.connect(), b = fx_.connect();
    Fixture::Options oa = options(), ob = options();
    oa.connection = a.get();
    ob.connection = b.get();
    Fixture::Result ra, rb;
    std::thread ta([&] { ra = fx_.run(oa); });
    std::thread tb([&] { rb = fx_.run(ob); });
    ta.join();
    tb.join();
    EXPECT_EQ(ra.failure + rb.failure, "") << "two runs at once both finish";
    for (long long id : {ra.runId, rb.runId})
      if (id != 0) runs_.push_back(id);
  }

  // A run over every employee that another run, or a change by hand, meets
  // after its first batch: the employees after it were read ahead before.
  void meet() {
    const bool byHand = pick(2) == 1;
    std::unique_ptr<Connection> own = fx_.connect();
    MeetingConnection meeting(*own, 2, [&] {
      if (byHand) {
        handEdit(codeOf(kEmployees));
      } else {
        Fixture::Result other = realRun();
        EXPECT_EQ(other.failure, "");
      }
    });
    Fixture::Options o = options();
    o.filter = "";
    o.connection = &meeting;
    Fixture::Result res = fx_.run(o);
    EXPECT_EQ(res.failure, "");
    if (res.runId != 0) runs_.push_back(res.runId);
  }

  void simulation() {
    const std::map<std::string, Held> before = storedAll();
    Fixture::Options o = options();
    o.simulate = true;
    Fixture::Result res = fx_.run(o);
    EXPECT_EQ(res.failure, "");
    EXPECT_EQ(storedAll(), before) << "a simulation stores nothing";
  }

  void handEdit() { handEdit(codeOf(1 + pick(kEmployees))); }
  void handEdit(const std::string& code) {
    const double percent = 1 + pick(30) + 0.25 * pick(4);
    fx_.sql("UPDATE EMP SET PORC_RET = " + std::to_string(percent) + " WHERE EMPLEADO = '" + code +
            "'");
    edits_[code].push_back({changeCount(code), stored(code)});
  }

  // Undoes a run of the history, chosen at random (also one undone before).
  void undo() {
    if (runs_.empty()) return;
    const long long run = runs_[static_cast<std::size_t>(pick(static_cast<int>(runs_.size())))];
    const bool partial = pick(2) == 1;
    Status st;
    std::map<std::string, std::vector<ChainLink>> chains = chainsOfRun(fx_.db(), run, st);
    ASSERT_TRUE(st.ok()) << st.text;
    // Which employees the run still holds, and which a later run changed.
    std::set<std::string> inEffect, later;
    for (const auto& [code, chain] : chains) {
      const long long effective = effectiveRun(chain);
      if (effective == run) inEffect.insert(code);
      else if (effective != 0) later.insert(code);  // made after it, whatever its id
    }
    const std::map<std::string, Held> before = storedAll();
    const bool undoneBefore = wasUndone(run);

    UndoOutcome out;
    st = undoRun(fx_.db(), fx_.dbPath(), run, Who{"model", "test"}, partial, Lang::english(), out);
    SCOPED_TRACE("undo of run " + std::to_string(run) + (partial ? " --partial" : ""));
    if (undoneBefore) {
      EXPECT_TRUE(st.ok()) << st.text;
      EXPECT_NE(out.undoneBefore, 0);
      EXPECT_EQ(storedAll(), before);
      return;
    }
    if (!later.empty() && !partial) {
      EXPECT_FALSE(st.ok()) << "a run that later runs overlap needs --partial";
      EXPECT_NE(st.text.find("--partial"), std::string::npos) << st.text;
      EXPECT_EQ(storedAll(), before) << "a refused undo changes nothing";
      return;
    }
    ASSERT_TRUE(st.ok()) << st.text;
    undone_.insert(run);
    // Only employees whose latest effective change was the run's came back,
    // and every one of those whose values are still the run's.
    for (const std::string& code : out.restored) EXPECT_TRUE(inEffect.count(code)) << code;
    std::set<std::string> left;
    for (const auto& [code, why] : out.leftAlone) left.insert(code);
    for (const std::string& code : later) {
      EXPECT_TRUE(left.count(code)) << code << " was changed by a later run";
      EXPECT_EQ(stored(code), before.at(code)) << code;
    }
    EXPECT_EQ(out.restored.size() + out.leftAlone.size(), inEffect.size() + later.size());
  }

  // ---- The checks ----

  void check() {
    Status st;
    struct Row {
      EmployeeChange change;
      ChainLink link;
    };
    std::map<std::string, std::vector<Row>> rows;
    auto cur = fx_.db().select(
        "SELECT C.RUN_ID, C.EMPLEADO, C.RECORD_WRITTEN, C.PERCENT_BEFORE, C.PERCENT_AFTER, "
        "C.PROCEDURE_BEFORE, C.PROCEDURE_AFTER, C.VARIABLE_WRITTEN, C.VARIABLE, C.VALUE_BEFORE, "
        "C.VALUE_AFTER, R.KIND, R.UNDOES FROM SRFS4_CHANGE C JOIN SRFS4_RUN R ON R.ID = C.RUN_ID "
        "ORDER BY C.EMPLEADO, " +
            changeOrder(fx_.db()),
        {}, st);
    while (cur && cur->next(st)) {
      Row row;
      EmployeeChange& c = row.change;
      c.runId = static_cast<long long>(cur->real(0));
      c.employee = clip(cur->text(1));
      c.recordWritten = cur->real(2) != 0;
      c.percentBefore = cur->real(3);
      c.percentAfter = cur->real(4);
      c.procedureBefore = clip(cur->text(5));
      c.procedureAfter = clip(cur->text(6));
      c.variableWritten = cur->real(7) != 0;
      c.variable = cur->text(8);
      if (!cur->isNull(9)) c.valueBefore = clip(cur->text(9));
      if (!cur->isNull(10)) c.valueAfter = clip(cur->text(10));
      row.link = {c.runId, kindOfCode(cur->text(11)).value_or(RunKind::Real),
                  cur->isNull(12) ? 0 : static_cast<long long>(cur->real(12))};
      rows[c.employee].push_back(row);
    }
    ASSERT_TRUE(st.ok()) << st.text;

    for (int i = 1; i <= kEmployees; ++i) {
      const std::string code = codeOf(i);
      SCOPED_TRACE(code);
      Held v = original_.at(code);
      const std::vector<Row>& chain = rows[code];
      const std::vector<Edit>& edits = edits_[code];
      std::size_t edit = 0;
      std::vector<ChainLink> links;
      std::map<long long, Held> afterOf;
      for (std::size_t k = 0; k < chain.size(); ++k) {
        while (edit < edits.size() && edits[edit].at == k) v = edits[edit++].held;
        const EmployeeChange& c = chain[k].change;
        SCOPED_TRACE("change " + std::to_string(k) + " by run " + std::to_string(c.runId));
        EXPECT_EQ(c.percentBefore, v.percent) << "each before is what the employee held";
        EXPECT_EQ(c.procedureBefore, v.procedure);
        if (c.variableWritten) {
          EXPECT_EQ(c.valueBefore, v.value);
        }
        if (c.recordWritten) {
          v.percent = c.percentAfter;
          v.procedure = c.procedureAfter;
        }
        if (c.variableWritten) v.value = c.valueAfter;
        links.push_back(chain[k].link);
        afterOf[c.runId] = v;
      }
      while (edit < edits.size()) v = edits[edit++].held;
      const Held now = stored(code);
      EXPECT_EQ(text(now), text(v)) << "the employee holds its last change's after";
      if (edits.empty()) {
        const long long effective = effectiveRun(links);
        const Held expected = effective == 0 ? original_.at(code) : afterOf.at(effective);
        EXPECT_EQ(text(now), text(expected)) << "the after of its latest effective change";
      }
    }

    for (const RunRecord& run : listRuns(fx_.db(), st)) {
      if (run.kind != RunKind::Real || run.outcome == kRunning) continue;
      SCOPED_TRACE("run " + std::to_string(run.id));
      Status counted;
      EXPECT_EQ(run.summary.updated, committedChanges(fx_.db(), run.id, counted))
          << "its count of updated employees is that of its committed changes";
    }
  }

  std::size_t runs() const { return runs_.size(); }

 private:
  struct Edit {
    std::size_t at;  // the employee's changes made before the edit
    Held held;
  };

  Held stored(const std::string& code) {
    Held h;
    h.percent = fx_.percentOf(code);
    h.procedure = fx_.procedureOf(code);
    std::optional<std::string> v = fx_.variableOf(code, kVariable);
    if (v) h.value = clip(*v);
    return h;
  }
  std::map<std::string, Held> storedAll() {
    std::map<std::string, Held> out;
    for (int i = 1; i <= kEmployees; ++i) out[codeOf(i)] = stored(codeOf(i));
    return out;
  }
  std::size_t changeCount(const std::string& code) {
    return static_cast<std::size_t>(std::stoll(
        fx_.scalar("SELECT COUNT(*) FROM SRFS4_CHANGE WHERE EMPLEADO = '" + code + "'")));
  }
  bool wasUndone(long long run) {
    return std::stoll(fx_.scalar("SELECT COUNT(*) FROM SRFS4_RUN WHERE KIND = 'undo' AND "
                                 "OUTCOME = 'done' AND UNDOES = " +
                                 std::to_string(run))) > 0;
  }

  Fixture& fx_;
  std::mt19937 random_;
  std::map<std::string, Held> original_;
  std::map<std::string, std::vector<Edit>> edits_;
  std::vector<long long> runs_;
  std::set<long long> undone_;
};

class HistoryModelRun : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, HistoryModelRun, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

TEST_P(HistoryModelRun, RandomRunsUndosEditsAndKillsKeepTheChain) {
  SRFS4_NEED_BACKEND(GetParam());
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Fixture fx(GetParam());
    HistoryModel model(fx, seed);
    for (int step = 0; step < 24; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      switch (model.pick(10)) {
        case 0:
        case 1:
          model.newPayroll();
          model.realRun();
          break;
        case 2:
          model.twoRuns();
          break;
        case 3:
          model.simulation();
          break;
        case 4:
          model.handEdit();
          break;
        case 5:
        case 6:
          model.undo();
          break;
        case 7:
          model.newPayroll();
          model.realRun(1 + model.pick(3));  // the first commit stores the run's row
          break;
        case 8:
          model.newPayroll();
          model.meet();
          break;
        default:
          model.newPayroll();
          model.twoRuns();
          break;
      }
      model.check();
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace srfs4::history
