// The record of one run in the history: its row is stored (and committed)
// before the first employee, each employee the run updates gets its line in
// the transaction of the update itself, and the end stores the outcome and
// the summary of changes. A run killed part way thus leaves its row marked
// "running" and exactly the lines of the employees it committed.
//
// A simulated run is recorded the same way, with its summary, but has no
// employee lines: it stores nothing that could be undone.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result_sink.h"
#include "history/run_lock.h"
#include "history/run_record.h"
#include "history/summary.h"
#include "host/employee_writes.h"

namespace srfs4::history {

// What the history records of a run whose settings are applied: its kind
// (a simulation or a real run), the policy concept, the period, the year,
// the employee filter, and who started it.
RunRecord describeRun(const Run& r, const Who& who);

// What a real run that stores claims of its semester as it is recorded.
struct SemesterClaim {
  // Refuse the run when a stored real run covers its semester (the concept
  // over an overlapping period); wait for one that goes on, then decide.
  bool check = false;
  // An approval: refuse it when the simulation was decided meanwhile.
  long long approves = 0;
  // Told (with the line to show) each time the run waits for another.
  std::function<void(const std::string&)> waiting;
  // Out: the run was refused because a stored run covers the semester.
  bool closed = false;
};

// The recorder watches the run's writes (EmployeeObserver, in their
// transaction) and is one of its sinks (ResultSink: the summary's figures).
class RunRecorder : public EmployeeObserver, public ResultSink {
 public:
  // Creates the history tables when missing, takes the run lock (shared
  // with other runs; refused while an undo goes on), and stores the run's
  // row, marked as going until its end is stored (RunMark). With a `claim`
  // the semester is decided in the transaction that stores the row, one
  // such transaction at a time on the database: of two real runs of one
  // semester started at once, the second sees the first going, waits for
  // its end, and is refused when it stored the semester. `db` is the run's
  // real connection (not the simulation's guard); it must not be in a
  // transaction. Null with `st` set when any of it fails: the run must not
  // start.
  static std::unique_ptr<RunRecorder> start(Connection& db, const std::string& dbName,
                                            const RunRecord& run, const Lang& lang, Status& st,
                                            SemesterClaim* claim = nullptr);
  ~RunRecorder() override;

  long long id() const { return id_; }
  bool simulation() const { return simulation_; }

  // Makes the recorder the observer of the run's writes (after attachHost)
  // and one of its sinks, until finish().
  void attach(Run& r);

  // The end of the run (after SRFS4 and its last commit): stores the
  // outcome, the message (why it failed, "" when done) and the summary.
  // Returns the summary; `st` says whether the end could be stored.
  Summary finish(Run& r, const std::string& outcome, const std::string& message, Status& st);

  // What the run has seen so far.
  Summary summary() const { return builder_.result(); }

  // The run approves simulation `simulationId`: each employee it calculates
  // must have the simulated new percentage, and every simulated employee
  // must be calculated; otherwise nothing is stored (the run commits only at
  // its end, see commitOnlyAtEnd) and differing() names them. The approval's
  // row goes into the run's one transaction.
  void approves(long long simulationId, const std::vector<PercentChange>& simulated,
                const Who& approver, const std::string& comment);
  // Asked before the one commit with the run's summary: false stores nothing.
  void confirmWith(std::function<bool(const Summary&)> ask) { confirm_ = std::move(ask); }

  // Why the end refused to commit ("" when it did not): the approval's
  // differences or decision, or the answer no.
  const std::string& refusal() const { return refusal_; }
  bool declined() const { return declined_; }
  const std::vector<std::string>& differing() const { return differing_; }

  // EmployeeObserver
  Status written(Connection& db, const EmployeeWrites& writes) override;
  // ResultSink: every employee read counts in the summary.
  void finished(const EmployeeOutcome& outcome) override;
  bool keepsBefore() const override { return !simulation_; }
  Status beforeLastCommit(Connection& db) override;

 private:
  RunRecorder(Connection& db, std::unique_ptr<RunLock> lock, std::unique_ptr<RunMark> mark,
              long long id, bool simulation, const Lang& lang)
      : db_(db),
        lock_(std::move(lock)),
        mark_(std::move(mark)),
        id_(id),
        simulation_(simulation),
        lang_(lang) {}

  // The changes of the employees the run committed (up, down, extremes,
  // means), from its change lines.
  Summary committedSummary(Status& st);

  Connection& db_;
  std::unique_ptr<RunLock> lock_;
  std::unique_ptr<RunMark> mark_;  // the run goes on: held until its end is stored
  long long id_;
  bool simulation_;
  Lang lang_;
  SummaryBuilder builder_;
  std::vector<PercentChange> results_;  // a simulation: every calculated employee
  // The names of the employees whose procedure the run changed, by code.
  std::map<std::string, std::string> movedNames_;
  // The data that decided each skipped employee (SRFS4_SKIP.DETAIL).
  std::unordered_map<std::string, std::string> skipDetails_;

  // An approval: the simulated new percentage of each employee not yet met.
  long long approves_ = 0;
  std::unordered_map<std::string, Percent> expected_;
  std::vector<std::string> expectedOrder_;
  Who approver_;
  std::string comment_;
  std::vector<std::string> differing_;
  std::function<bool(const Summary&)> confirm_;
  std::string refusal_;
  bool declined_ = false;
};

}  // namespace srfs4::history
