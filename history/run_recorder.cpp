// The record of one run (see run_recorder.h) and the writes of the history's
// run rows shared with the undo.
#include "history/run_recorder.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "core/daynum.h"
#include "core/text.h"
#include "history/change_chain.h"
#include "history/history_internal.h"
#include "history/history_tables.h"
#include "history/run_figures.h"
#include "history/skip_detail.h"
#include "history/review.h"

namespace srfs4::history {

namespace detail {

namespace {

// A text no other run's row holds, to find the row's id after the insert
// in a way both databases answer the same.
std::string uniqueToken() {
  // Eight draws of four hex digits each give 32 characters, that is 128 random bits.
  std::random_device device;
  std::string token;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    uint32_t bits = device();
    // Takes the lowest digit first and uses only the low 16 bits of a draw: bits ending in 1a2f
    // add "f2a1".
    for (int j = 0; j < 4; ++j, bits >>= 4) token.push_back(kHex[bits & 15]);
  }
  return token;
}

// Empty settings are stored as NULL, so "not given" has a single form in the table.
Param optionalText(const std::string& text) {
  return text.empty() ? Param::null() : Param::of(text);
}

Param optionalPercent(const std::optional<Percent>& p) {
  return p ? Param::of(p->text()) : Param::null();
}

}  // namespace

// Adds the row as "running" with its counts at zero, then finds its id by the token. Returns 0
// with `st` set on failure. ENDED, the means and the medians stay NULL until storeEnd fills them.
long long insertRun(Connection& db, const RunRecord& run, Status& st) {
  const std::string token = uniqueToken();
  st = db.execute(
      "INSERT INTO SRFS4_RUN (TOKEN, KIND, UNDOES, CONCEPT, PERIOD_FROM, PERIOD_TO, TAX_YEAR, "
      "SELECTION_FILTER, USER_NAME, ORIGIN, STARTED, OUTCOME, READ_COUNT, CALCULATED, SKIPPED, "
      "UPDATED, WENT_UP, WENT_DOWN, STAYED) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0)",
      {Param::of(token), Param::of(kindCode(run.kind)),
       run.undoes ? Param::of(run.undoes) : Param::null(), optionalText(run.conceptCode),
       optionalText(run.periodFrom), optionalText(run.periodTo), optionalText(run.taxYear),
       optionalText(run.filter), Param::of(run.who.user), Param::of(run.who.origin),
       Param::of(utcNow()), Param::of(kRunning)});
  if (!st.ok()) return 0;
  auto cur = db.select("SELECT ID FROM SRFS4_RUN WHERE TOKEN = ?", {Param::of(token)}, st);
  if (!cur || !cur->next(st)) {
    // A query that works but finds nothing leaves `st` ok; without this error the caller would
    // commit and go on with run id 0.
    if (st.ok()) st = Status::error("the run's row was not found after it was added");
    return 0;
  }
  return static_cast<long long>(cur->real(0));
}

// The counts of procedure changes on the run's row and the first employees of each.
static Status storeProcedureMoves(Connection& db, long long id, const ProcedureMoves& moved) {
  Status st = db.execute(
      "UPDATE SRFS4_RUN SET PROCEDURE_1_TO_2 = ?, PROCEDURE_2_TO_1 = ? WHERE ID = ?",
      {Param::of(static_cast<long long>(moved.to2)), Param::of(static_cast<long long>(moved.to1)),
       Param::of(id)});
  auto listed = [&](const char* direction, const std::vector<ProcedureMoves::Moved>& list) {
    long long place = 0;
    for (const ProcedureMoves::Moved& m : list) {
      if (!st.ok()) return;
      st = db.execute(
          "INSERT INTO SRFS4_PROCEDURE_CHANGE (RUN_ID, DIRECTION, PLACE, EMPLEADO, NOMBRE) "
          "VALUES (?, ?, ?, ?, ?)",
          {Param::of(id), Param::of(direction), Param::of(++place), Param::of(m.employee),
           optionalText(m.name)});
    }
  };
  listed("1-2", moved.listedTo2);
  listed("2-1", moved.listedTo1);
  return st;
}

Status storeEnd(Connection& db, long long id, const std::string& outcome,
                const std::string& message, const Summary& s, const std::string& exportFile,
                const std::unordered_map<std::string, std::string>* skipDetails) {
  Status st = db.execute(
      "UPDATE SRFS4_RUN SET ENDED = ?, OUTCOME = ?, MESSAGE = ?, READ_COUNT = ?, CALCULATED = ?, "
      "SKIPPED = ?, UPDATED = ?, WENT_UP = ?, WENT_DOWN = ?, STAYED = ?, MEAN_BEFORE = ?, "
      "MEAN_AFTER = ?, MEDIAN_BEFORE = ?, MEDIAN_AFTER = ?, EXPORT_FILE = ? WHERE ID = ?",
      {Param::of(utcNow()), Param::of(outcome), optionalText(message),
       Param::of(static_cast<long long>(s.read)), Param::of(static_cast<long long>(s.calculated)),
       Param::of(static_cast<long long>(s.skipped)), Param::of(static_cast<long long>(s.updated)),
       Param::of(static_cast<long long>(s.up)), Param::of(static_cast<long long>(s.down)),
       Param::of(static_cast<long long>(s.same)), optionalPercent(s.meanBefore),
       optionalPercent(s.meanAfter), optionalPercent(s.medianBefore),
       optionalPercent(s.medianAfter), optionalText(exportFile), Param::of(id)});
  for (const auto& [why, codes] : s.skippedBy) {
    for (const std::string& code : codes) {
      if (!st.ok()) return st;
      const std::string* detail = nullptr;
      if (skipDetails != nullptr)
        if (auto it = skipDetails->find(code); it != skipDetails->end()) detail = &it->second;
      st = db.execute(
          "INSERT INTO SRFS4_SKIP (RUN_ID, EMPLEADO, SKIP_RULE, DETAIL) VALUES (?, ?, ?, ?)",
          {Param::of(id), Param::of(code), Param::of(omissionCode(why)),
           detail != nullptr ? Param::of(*detail) : Param::null()});
    }
  }
  auto extremes = [&](const char* direction, const std::vector<PercentChange>& list) {
    long long place = 0;
    for (const PercentChange& c : list) {
      if (!st.ok()) return;
      st = db.execute(
          "INSERT INTO SRFS4_EXTREME (RUN_ID, DIRECTION, PLACE, EMPLEADO, PERCENT_BEFORE, "
          "PERCENT_AFTER) VALUES (?, ?, ?, ?, ?, ?)",
          {Param::of(id), Param::of(direction), Param::of(++place), Param::of(c.employee),
           Param::of(c.before.text()), Param::of(c.after.text())});
    }
  };
  extremes("rise", s.rises);
  extremes("fall", s.falls);
  if (st.ok() && s.procedures) st = storeProcedureMoves(db, id, *s.procedures);
  return st;
}

}  // namespace detail

namespace {

// Runs `body` in a transaction of its own, committed when it succeeds.
template <class Body>
Status inTransaction(Connection& db, Body body) {
  Status st = db.begin();
  if (!st.ok()) return st;
  st = body();
  if (st.ok()) st = db.commit();
  // Covers both a failed body and a failed commit. The rollback does not touch `st`, so the caller
  // sees the original error.
  if (!st.ok()) db.rollback();
  return st;
}

}  // namespace

// Copies only the settings. The id, start time and outcome are left at their defaults, because
// insertRun writes its own values for those.
RunRecord describeRun(const Run& r, const Who& who) {
  RunRecord run;
  run.kind = r.simulation ? RunKind::Simulation : RunKind::Real;
  run.conceptCode = clip(r.CPT.Concepto);
  // A zero date means no limit was set; it becomes "" here and NULL in the row.
  run.periodFrom = r.GLO.F_I ? isoDate(r.GLO.F_I) : "";
  run.periodTo = r.GLO.F_F ? isoDate(r.GLO.F_F) : "";
  run.taxYear = clip(r.SYF.ANO);
  run.filter = clip(r.GLO.FILTRADO);
  run.who = who;
  return run;
}

namespace {

// How often a run that waits for another of its semester looks again.
constexpr auto kClaimPoll = std::chrono::milliseconds(100);

// Decides the claim of `run` in the open transaction that would record it:
// refused (st), to wait for the going run `waitFor`, or free (both unset).
Status decideClaim(Connection& db, const std::string& dbName, const RunRecord& run,
                   SemesterClaim& claim, const Lang& lang, std::optional<RunRecord>& waitFor) {
  if (claim.approves != 0) {
    Status decided = stillUndecided(db, claim.approves, lang);
    if (!decided.ok()) return decided;
  }
  Status st;
  std::optional<RunRecord> stored =
      storedSemester(db, run.conceptCode, run.periodFrom, run.periodTo, st);
  if (!st.ok()) return Status::error(trf(lang, "cannot read the history: {}", st.text));
  if (stored) {
    claim.closed = true;
    return Status::error(semesterClosedText(*stored, lang));
  }
  std::vector<RunRecord> running =
      runningSemester(db, run.conceptCode, run.periodFrom, run.periodTo, st);
  std::vector<long long> ids;
  for (const RunRecord& r : running) ids.push_back(r.id);
  // A row still "running" that nobody marks was killed part way: it claims nothing.
  const std::set<long long> going = markedRuns(db, dbName, ids, lang, st);
  if (!st.ok()) return Status::error(trf(lang, "cannot read the history: {}", st.text));
  for (const RunRecord& r : running)
    if (going.count(r.id) != 0) {
      waitFor = r;
      break;
    }
  return Status::success();
}

}  // namespace

std::unique_ptr<RunRecorder> RunRecorder::start(Connection& db, const std::string& dbName,
                                                const RunRecord& run, const Lang& lang,
                                                Status& st, SemesterClaim* claim) {
  st = ensureHistoryTables(db, lang);
  if (!st.ok()) return nullptr;
  std::unique_ptr<RunLock> lock = RunLock::take(db, dbName, RunLock::Mode::Run, lang, st);
  if (!lock) return nullptr;

  // The row is stored and marked in one transaction that holds the claims
  // of semesters (one such transaction at a time): a run that checks its
  // semester there sees every real run stored or going before it.
  long long id = 0;
  std::unique_ptr<RunMark> mark;
  for (;;) {
    std::optional<RunRecord> waitFor;
    Status refused;
    st = db.begin();
    if (st.ok()) st = lockSemesterClaims(db);
    if (st.ok() && claim != nullptr && claim->check) {
      refused = decideClaim(db, dbName, run, *claim, lang, waitFor);
    }
    if (st.ok() && refused.ok() && !waitFor) {
      id = detail::insertRun(db, run, st);
      if (st.ok()) mark = RunMark::take(db, dbName, id, lang, st);
      if (st.ok()) st = db.commit();
    }
    if (!st.ok() || !refused.ok() || waitFor) db.rollback();
    if (!refused.ok()) {
      st = refused;
      return nullptr;
    }
    if (!st.ok()) {
      mark.reset();
      st = Status::error(
          trf(lang, "cannot record the run in the history (table SRFS4_RUN): {}", st.text));
      return nullptr;
    }
    if (!waitFor) break;
    // Another real run of the semester goes on: its end decides this one.
    if (claim->waiting) claim->waiting(semesterGoingText(*waitFor, lang));
    for (;;) {
      std::this_thread::sleep_for(kClaimPoll);
      const std::set<long long> still = markedRuns(db, dbName, {waitFor->id}, lang, st);
      if (!st.ok()) {
        st = Status::error(trf(lang, "cannot read the history: {}", st.text));
        return nullptr;
      }
      if (still.empty()) break;
    }
  }
  return std::unique_ptr<RunRecorder>(new RunRecorder(
      db, std::move(lock), std::move(mark), id, run.kind == RunKind::Simulation, lang));
}

// Without a call to finish, nothing is stored here: the lock is released but the row keeps its
// "running" outcome.
RunRecorder::~RunRecorder() = default;

void RunRecorder::attach(Run& r) {
  observeEmployees(r, this);
  r.sinks.push_back(this);
}

Status RunRecorder::written(Connection& db, const EmployeeWrites& w) {
  if (w.recordWritten) {
    builder_.updated();
    builder_.procedureWritten(w.procedureBefore, w.procedureAfter, {w.employee, w.name});
    if (w.procedureBefore != w.procedureAfter) movedNames_[w.employee] = w.name;
  }
  // A simulation's writes were held back: there is nothing to undo.
  if (simulation_) return Status::success();
  return db.execute(
      "INSERT INTO SRFS4_CHANGE (RUN_ID, EMPLEADO, RECORD_WRITTEN, PERCENT_BEFORE, PERCENT_AFTER, "
      "PROCEDURE_BEFORE, PROCEDURE_AFTER, VARIABLE_WRITTEN, VARIABLE, VALUE_BEFORE, VALUE_AFTER) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {Param::of(id_), Param::of(w.employee), Param::of(w.recordWritten ? 1 : 0),
       Param::of(w.percentBefore), w.recordWritten ? Param::of(w.percentAfter) : Param::null(),
       Param::of(w.procedureBefore), w.recordWritten ? Param::of(w.procedureAfter) : Param::null(),
       Param::of(w.variableWritten ? 1 : 0),
       w.variableWritten ? Param::of(w.variable) : Param::null(),
       w.variableWritten && w.valueBefore ? Param::of(*w.valueBefore) : Param::null(),
       w.variableWritten ? Param::of(w.valueAfter) : Param::null()});
}

void RunRecorder::approves(long long simulationId, const std::vector<PercentChange>& simulated,
                           const Who& approver, const std::string& comment) {
  approves_ = simulationId;
  approver_ = approver;
  comment_ = comment;
  expected_.reserve(simulated.size());
  for (const PercentChange& c : simulated) {
    expected_[c.employee] = c.after;
    expectedOrder_.push_back(c.employee);
  }
}

void RunRecorder::finished(const EmployeeOutcome& outcome) {
  const Run& r = outcome.run;
  const std::string employee = clip(r.EMP.EMPLEADO);
  if (outcome.calculated) {
    // The shown percentages, as the export's two columns hold them.
    const Percent before = Percent::parse(r.RPT.RFTE_ANT).value_or(Percent{});
    const Percent after = Percent::parse(r.RPT.RFTE_ACT).value_or(Percent{});
    builder_.calculated(employee, before, after);
    if (simulation_) results_.push_back({employee, before, after});
    if (approves_ != 0) {
      auto it = expected_.find(employee);
      if (it == expected_.end() || it->second != after) differing_.push_back(employee);
      if (it != expected_.end()) expected_.erase(it);
    }
  } else {
    builder_.skipped(employee, omissionOf(outcome.skip));
    // The data that decided it, for the support of this employee.
    skipDetails_[employee] = skipDetailText(skipDataOf(r, outcome.skip));
  }
}

Summary RunRecorder::committedSummary(Status& st) {
  SummaryBuilder committed;
  auto cur = db_.selectFixed(
      "SELECT EMPLEADO, PERCENT_BEFORE, PERCENT_AFTER FROM SRFS4_CHANGE WHERE RUN_ID = ? AND "
      "RECORD_WRITTEN = 1 ORDER BY EMPLEADO",
      {Param::of(id_)}, st);
  auto percent = [](double v) { return Percent{static_cast<int64_t>(std::llround(v * 100))}; };
  while (cur && cur->next(st))
    committed.calculated(clip(cur->text(0)), percent(cur->real(1)), percent(cur->real(2)));
  return committed.result();
}

Status RunRecorder::beforeLastCommit(Connection& db) {
  if (approves_ != 0) {
    // The simulated employees this run did not calculate differ too.
    for (const std::string& e : expectedOrder_)
      if (expected_.count(e) != 0) differing_.push_back(e);
    if (!differing_.empty()) {
      std::string names;
      for (std::size_t i = 0; i < differing_.size() && i < 20; ++i)
        names += (i ? ", " : "") + differing_[i];
      if (differing_.size() > 20) names += trf(lang_, ", and {} more", differing_.size() - 20);
      refusal_ = trnf(lang_,
                      "the approval stopped and stored nothing: {} employee's result differs "
                      "from simulation {} (the data changed since): {}; simulate again",
                      "the approval stopped and stored nothing: {} employees' results differ "
                      "from simulation {} (the data changed since): {}; simulate again",
                      static_cast<long>(differing_.size()), static_cast<long>(differing_.size()),
                      approves_, names);
      return Status::error(refusal_);
    }
    Status st = recordApproval(db, approves_, approver_, comment_, id_, lang_);
    if (!st.ok()) {
      refusal_ = trf(lang_, "nothing was stored: {}", st.text);
      return Status::error(refusal_);
    }
  }
  if (confirm_ && !confirm_(builder_.result())) {
    declined_ = true;
    refusal_ = tr(lang_, "nothing was stored: the answer was no");
    return Status::error(refusal_);
  }
  return Status::success();
}

Summary RunRecorder::finish(Run& r, const std::string& outcome, const std::string& message,
                            Status& st) {
  Summary s = builder_.result();
  observeEmployees(r, nullptr);
  std::erase(r.sinks, static_cast<ResultSink*>(this));
  if (!simulation_) {
    // What was committed, not what was handed to the database: a batch that
    // was rolled back took its employees with it.
    Status counted;
    const long long committed = committedChanges(db_, id_, counted);
    if (counted.ok()) s.updated = committed;
    // A run that failed part way: its changes are those of its committed
    // employees, not of every employee it calculated.
    if (outcome == kFailed && counted.ok()) {
      Summary changes = committedSummary(counted);
      if (counted.ok()) {
        s.up = changes.up;
        s.down = changes.down;
        s.same = changes.same;
        s.rises = std::move(changes.rises);
        s.falls = std::move(changes.falls);
        s.meanBefore = changes.meanBefore;
        s.meanAfter = changes.meanAfter;
        s.medianBefore = changes.medianBefore;
        s.medianAfter = changes.medianAfter;
      }
      ProcedureMoves moved = history::committedProcedureMoves(db_, id_, movedNames_, counted);
      if (counted.ok()) s.procedures = std::move(moved);
    }
  }
  // A stored run keeps the export lines it wrote whole, for its supports (not
  // a run whose one commit was refused: it stored nothing).
  const bool keepFigures =
      !simulation_ && refusal_.empty() && r.outputFailure.empty() && !r.exportPath.empty();
  st = inTransaction(db_, [&] {
    Status end = detail::storeEnd(db_, id_, outcome, message, s, r.exportPath, &skipDetails_);
    if (end.ok() && keepFigures) end = storeRunFigures(db_, id_, r.exportPath);
    // A simulation keeps its results for its approval.
    if (end.ok() && simulation_ && outcome == kDone) end = storeSimulated(db_, id_, results_);
    return end;
  });
  if (!st.ok())
    st = Status::error(
        trf(lang_, "the end of run {} could not be stored in the history: {}", id_, st.text));
  // The end is stored: a run waiting for this one's semester may decide now.
  mark_.reset();
  lock_.reset();
  return s;
}

}  // namespace srfs4::history
