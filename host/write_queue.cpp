// The run's writes on their way to the database. A web run hands them over
// in order and they are sent together when the batch is committed (or the
// queue grows large): a server far away is then asked once per few hundred
// writes instead of once per write. What a failed write changes is the same
// as when each write is sent at once: the writes before it are stored, it is
// counted, the procedure's reaction (its log line) takes its place in the
// log, and the writes after it go on. The history of an employee is stored
// after the employee's writes, knowing which of them went through.
//
// A web run's batch is sent on a thread of its own: the database stores it
// while the run calculates the next employees, and its answers are handled
// (failures, history, commit) on the run's thread as soon as they are in,
// or before anything else uses the connection. Until its commit a batch is
// as uncommitted as before: a run that stops leaves each employee whole or
// untouched.
#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>
#include <stdexcept>

#include "host/host_internal.h"

namespace srfs4::hostimpl {

namespace {

// The memory a queued write holds: its statement, values and handling.
std::size_t sizeOf(const Write& w) {
  std::size_t n = sizeof(Write) + sizeof(QueuedWrite) + w.sql.capacity();
  for (const Param& p : w.params) n += sizeof(Param) + p.text.capacity();
  return n;
}

// The writes of the employee numbered `employee` (see QueuedWrite); null
// when its history is stored already.
EmployeeWrites* ownerOf(HostSession& s, std::size_t employee) {
  if (employee < s.doneBase) return nullptr;
  const std::size_t at = employee - s.doneBase;
  return at < s.doneWrites.size() ? &s.doneWrites[at] : &s.pending;
}

// Marks the session as running a reaction: its own writes go at once.
class Reacting {
 public:
  explicit Reacting(HostSession& s) : s_(s), before_(s.sending) { s_.sending = true; }
  ~Reacting() { s_.sending = before_; }
  Reacting(const Reacting&) = delete;
  Reacting& operator=(const Reacting&) = delete;

 private:
  HostSession& s_;
  bool before_;
};

// Takes a write that did not stay stored off its employee's writes.
void unmark(HostSession& s, QueuedWrite::Kind kind, std::size_t employee) {
  EmployeeWrites* w = ownerOf(s, employee);
  if (w == nullptr) return;
  if (kind == QueuedWrite::Kind::Record) w->recordWritten = false;
  if (kind == QueuedWrite::Kind::Variable) w->variableWritten = false;
}
void unmark(HostSession& s, const QueuedWrite& meta) { unmark(s, meta.kind, meta.employee); }

// Keeps a write that went through in the open transaction, for as long as
// the transaction may still be lost (log lines are no employee's history).
void noteStored(HostSession& s, const QueuedWrite& meta) {
  if (meta.kind != QueuedWrite::Kind::LogLine)
    s.storedInTransaction.push_back({meta.kind, meta.employee});
}

// A write that failed: counted, taken off its employee's writes, its
// reaction run. Ends the run when the connection was lost. When the database
// rolled the run's transaction back with it, the writes stored in that
// transaction leave the history too (transactionLost).
void handleFailure(Run& r, const QueuedWrite& meta, Status st, bool react) {
  HostSession& s = session(r);
  if (st.number == kNoRowChanged && !meta.notFound.empty())
    st = Status::error(meta.notFound, kRecordNotFound);
  st.table = meta.table;
  r.err = st;
  transactionLost(r);
  noteFailedWrite(r, st, meta.kind == QueuedWrite::Kind::LogLine);
  unmark(s, meta);
  failIfLost(r);
  if (react && (meta.onFailure || meta.replacement)) {
    Reacting reacting(s);
    if (meta.onFailure) meta.onFailure(r, st);
    if (meta.replacement) addRRU(r, meta.replacement(st));
  }
}

// Sends one write at once; false (r.err set, reaction run) when it failed.
bool sendOne(Run& r, Write w, const QueuedWrite& meta, bool react) {
  awaitWrites(r);
  // What the employee holds is read under the write: a failure to read it
  // fails the write, which then is neither stored nor recorded.
  std::vector<QueuedWrite> asOne{meta};
  if (Status before = readBefore(r, asOne, 0, 1); !before.ok()) {
    handleFailure(r, meta, before, react);
    return false;
  }
  std::vector<Write> one;
  one.push_back(std::move(w));
  std::vector<WriteResult> res = r.db->executeBatch(one);
  Status st = res.empty() ? Status::error("the write was not run") : res.back().status;
  if (st.ok()) {
    noteStored(session(r), meta);
    r.err = Status::success();
    return true;
  }
  handleFailure(r, meta, st, react);
  return false;
}

// Writes that cannot be run (no transaction to write in): each fails as it
// would at the database, from `from` on, counted, its reaction run.
void failEach(Run& r, const std::vector<QueuedWrite>& meta, std::size_t from, const Status& st) {
  for (std::size_t i = from; i < meta.size(); ++i) handleFailure(r, meta[i], st, true);
}

// Takes what is queued out of the queue.
void takeQueued(HostSession& s, std::vector<Write>& writes, std::vector<QueuedWrite>& meta) {
  writes = std::move(s.queued);
  meta = std::move(s.queuedMeta);
  s.queued.clear();
  s.queuedMeta.clear();
  s.queuedBytes = 0;
}

// Records what the run's observer would write for an employee's history,
// so that every employee's history of a batch is sent together.
class HistoryCapture : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;
  std::vector<Write> writes;
  std::vector<std::string> owners;  // the employee of each write
  std::string employee;

  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    writes.push_back(Write{sql, params, false});
    owners.push_back(employee);
    return Status::success();
  }
  long long changes() const override { return 1; }
};

// Sends writes[from...] in their order, each failure handled in its place;
// `answers` are those of writes already sent from `from` on (none: send
// them now).
void settle(Run& r, const std::vector<Write>& writes, const std::vector<QueuedWrite>& meta,
            std::vector<WriteResult> answers) {
  HostSession& s = session(r);
  std::size_t from = 0;  // the first write not sent yet
  bool sent = !answers.empty();
  while (from < writes.size()) {
    std::vector<WriteResult> res;
    if (sent) {
      res = std::move(answers);
      sent = false;
    } else {
      // A transaction the database rolled back by itself is gone with the
      // writes before (counted); the rest go into a new one.
      if (transactionLost(r) || !s.writing) {
        if (!beginWrite(r, meta[from].table)) {
          failEach(r, meta, from, r.err);
          return;
        }
      }
      if (Status before = readBefore(r, meta, from, writes.size()); !before.ok()) {
        failEach(r, meta, from, before);
        return;
      }
      if (from == 0) {
        res = r.db->executeBatch(writes);
      } else {
        // After a failure: the writes after it, as a batch of their own.
        res = r.db->executeBatch(
            std::vector<Write>(writes.begin() + static_cast<long>(from), writes.end()));
      }
    }
    if (res.empty()) res.push_back({Status::error("the writes were not run"), -1});
    const bool failed = !res.back().status.ok();
    for (std::size_t i = 0; i + (failed ? 1 : 0) < res.size(); ++i) noteStored(s, meta[from + i]);
    from += res.size();
    if (failed) handleFailure(r, meta[from - 1], res.back().status, true);
  }
  r.err = Status::success();
}

// Takes the run's transaction as closed; true when the database holds it
// open, to be committed.
bool closeTransaction(Run& r) {
  HostSession& s = session(r);
  transactionLost(r);
  if (!s.writing) return false;
  s.writing = false;
  s.storedInTransaction.clear();
  return r.db != nullptr && r.db->inTransaction();
}

// Keeps sent writes to be filled again (about what two queues hold at most;
// the rest go).
void keepForReuse(HostSession& s, std::vector<Write>& writes) {
  if (s.spareWrites.empty()) {
    s.spareWrites = std::move(writes);
  } else if (s.spareWrites.size() < writes.size()) {
    s.spareWrites.insert(s.spareWrites.end(), std::make_move_iterator(writes.begin()),
                         std::make_move_iterator(writes.end()));
  }
  writes.clear();
}

// A commit that failed: the transaction is rolled back, the failure kept
// for the run's end; returns it as the run says it.
Status commitFailed(Run& r, Status st) {
  HostSession& s = session(r);
  if (s.lostCause.ok()) s.lostCause = st;
  r.db->rollback();
  st.text = "the run's changes could not be saved: " + st.text;
  if (s.commitFailure.empty()) s.commitFailure = st.text;
  noteFailedWrite(r, st);
  return st;
}

// Ends the run: the batch could not be stored; the ones before stay.
[[noreturn]] void endWithLostBatch(Run& r, const Status& st) {
  r.err = st;
  failIfLost(r);
  throw batchLost(st);
}

// Stores the history of the employees before `end` and commits the batch on
// the sending thread (its answer is taken as any other); a failure ends the
// run (the batch is rolled back, the ones before stay).
void finishBatch(Run& r, std::size_t end) {
  HostSession& s = session(r);
  Status history = storeHistory(r, end);
  if (!history.ok()) {
    abandonWrites(r);
    endWithLostBatch(r, history);
  }
  if (!closeTransaction(r)) return;
  auto flight = std::make_unique<WritesInFlight>();
  flight->commit = true;
  flight->results = s.sender.send([db = r.db] { return WriteSender::Answers{{db->commit(), -1}}; });
  s.inFlight.push_back(std::move(flight));
}

// Handles the answers of what is in flight (waiting for them): a batch's
// failures in their place, then, at the end of a batch, its history and its
// commit, which goes aside in turn.
void settleFlight(Run& r) {
  HostSession& s = session(r);
  std::unique_ptr<WritesInFlight> flight = std::move(s.inFlight.front());
  s.inFlight.pop_front();
  WriteSender::Answers answers = flight->results.get();
  if (flight->commit) {
    Status st = answers.empty() ? Status::error("the commit was not run") : answers.front().status;
    if (st.ok()) return;
    // The writes sent behind it are done before the connection is used here
    // to roll back (they go with it).
    for (const auto& behind : s.inFlight) behind->results.wait();
    endWithLostBatch(r, commitFailed(r, st));
  }
  if (flight->beginFirst && !flight->begun.ok()) {
    // No transaction to write in: each write fails as it would at the
    // database, counted, its reaction run.
    s.writing = false;
    Status st = flight->begun;
    st.table = flight->meta.front().table;
    failEach(r, flight->meta, 0, st);
    answers.clear();
    flight->writes.clear();
  }
  settle(r, flight->writes, flight->meta, std::move(answers));
  keepForReuse(s, flight->writes);
  if (flight->commitAfter) finishBatch(r, flight->historyEnd);
}

// Hands what is queued to a thread of its own, in the run's transaction
// (opened here when none is); with `commitAfter` the batch's history and
// commit follow its answers. Behind the commit of the batch before, still
// on its way, the writes begin the new transaction themselves.
void sendAside(Run& r, bool commitAfter) {
  HostSession& s = session(r);
  // Writes whose "before" is to be read in their transaction wait for the
  // commit on its way: the read needs the connection.
  const bool behindCommit = s.inFlight.size() == 1 && s.inFlight.front()->commit && !s.writing &&
                            !s.queued.empty() &&
                            (s.observer == nullptr || !s.observer->keepsBefore());
  if (!behindCommit) awaitWrites(r);
  auto flight = std::make_unique<WritesInFlight>();
  takeQueued(s, flight->writes, flight->meta);
  flight->commitAfter = commitAfter;
  flight->historyEnd = s.doneBase + s.doneWrites.size();
  if (behindCommit) {
    s.writing = true;
    s.storedInTransaction.clear();
    flight->beginFirst = true;
    flight->results = s.sender.send([db = r.db, writes = &flight->writes, begun = &flight->begun] {
      *begun = db->begin();
      return begun->ok() ? db->executeBatch(*writes) : WriteSender::Answers{};
    });
    s.inFlight.push_back(std::move(flight));
    return;
  }
  if (!flight->writes.empty() && (transactionLost(r) || !s.writing) &&
      !beginWrite(r, flight->meta.front().table)) {
    failEach(r, flight->meta, 0, r.err);
    flight->writes.clear();
  }
  if (!flight->writes.empty()) {
    if (Status before = readBefore(r, flight->meta, 0, flight->meta.size()); !before.ok()) {
      failEach(r, flight->meta, 0, before);
      flight->writes.clear();
    }
  }
  if (flight->writes.empty()) {
    if (commitAfter) finishBatch(r, flight->historyEnd);
    return;
  }
  flight->results = s.sender.send(*r.db, flight->writes);
  s.inFlight.push_back(std::move(flight));
}

}  // namespace

bool submitWrite(Run& r, Write w, QueuedWrite meta) {
  HostSession& s = session(r);
  meta.employee = s.doneBase + s.doneWrites.size();
  // A reaction writes at once, in its place; a second failure is counted only.
  const bool queue = s.deferWrites && !s.sending;
  // Without a transaction to write in, the write fails here as it would at
  // the database: counted, taken off its employee's writes, its reaction run.
  // (A queued write gets its transaction when it is sent.)
  if (!queue && !beginWrite(r, meta.table)) {
    handleFailure(r, meta, r.err, !s.sending);
    return false;
  }
  if (s.sending) return sendOne(r, std::move(w), meta, false);
  if (!queue) return sendOne(r, std::move(w), meta, true);
  if (!s.batchHasWrites) {
    s.batchHasWrites = true;
    s.employeesInBatch = 0;
    s.batchStart = std::chrono::steady_clock::now();
  }
  s.queuedBytes += sizeOf(w);
  s.queued.push_back(std::move(w));
  s.queuedMeta.push_back(std::move(meta));
  if (s.queuedBytes > s.queueLimit) sendAside(r, false);
  r.err = Status::success();
  return true;
}

void unmarkLostTransaction(HostSession& s) {
  for (const StoredWrite& w : s.storedInTransaction) unmark(s, w.kind, w.employee);
  s.storedInTransaction.clear();
  // What was read under the lost transaction's locks is read again under
  // the next one's.
  for (EmployeeWrites& w : s.doneWrites) w.beforeRead = w.valueBeforeRead = false;
  s.pending.beforeRead = s.pending.valueBeforeRead = false;
}

EmployeeWrites* writesOf(HostSession& s, std::size_t employee) { return ownerOf(s, employee); }

Write reusedWrite(HostSession& s) {
  if (s.spareWrites.empty()) return Write{};
  Write w = std::move(s.spareWrites.back());
  s.spareWrites.pop_back();
  return w;
}

void forgetDone(HostSession& s, std::size_t count) {
  count = std::min(count, s.doneWrites.size());
  s.doneWrites.erase(s.doneWrites.begin(), s.doneWrites.begin() + static_cast<long>(count));
  s.doneBase += count;
}

void awaitWrites(Run& r) {
  HostSession& s = session(r);
  while (!s.inFlight.empty()) settleFlight(r);
}

void settleIfAnswered(Run& r) {
  HostSession& s = session(r);
  while (!s.inFlight.empty() &&
         s.inFlight.front()->results.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    settleFlight(r);
}

void sendQueued(Run& r) {
  HostSession& s = session(r);
  awaitWrites(r);
  std::vector<Write> writes;
  std::vector<QueuedWrite> meta;
  takeQueued(s, writes, meta);
  settle(r, writes, meta, {});
}

void commitBatch(Run& r) {
  HostSession& s = session(r);
  s.batchHasWrites = false;
  s.employeesInBatch = 0;
  sendAside(r, true);
}

Status commitPending(Run& r) {
  HostSession& s = session(r);
  sendQueued(r);
  s.batchHasWrites = false;
  s.employeesInBatch = 0;
  Status history = storeHistory(r, s.doneBase + s.doneWrites.size());
  if (!history.ok()) {
    abandonWrites(r);
    return history;
  }
  // A run stored whole: its observer has the last word before the one commit.
  if (s.commitAtEndOnly && !s.lastCommitAsked && s.observer != nullptr && r.db != nullptr) {
    s.lastCommitAsked = true;
    Status gate = s.observer->beforeLastCommit(*r.db);
    if (!gate.ok()) {
      abandonWrites(r);
      return gate;
    }
  }
  return commitOpen(r);
}

Status commitOpen(Run& r) {
  if (!closeTransaction(r)) return Status::success();
  Status st = r.db->commit();
  return st.ok() ? st : commitFailed(r, st);
}

std::runtime_error batchLost(const Status& st) {
  if (st.table == "SRFS4_CHANGE") return std::runtime_error(st.text);
  return std::runtime_error(st.text +
                            "; the employees saved before stay saved, the others are unchanged");
}

Status storeHistory(Run& r, std::size_t end) {
  HostSession& s = session(r);
  const std::size_t count = end > s.doneBase ? end - s.doneBase : 0;
  std::vector<EmployeeWrites> done(
      std::make_move_iterator(s.doneWrites.begin()),
      std::make_move_iterator(s.doneWrites.begin() +
                              static_cast<long>(std::min(count, s.doneWrites.size()))));
  forgetDone(s, count);
  // A transaction the database rolled back by itself took the writes with
  // it (counted already): there is nothing to record.
  transactionLost(r);
  if (s.observer == nullptr || r.db == nullptr || !s.writing) return Status::success();
  HistoryCapture capture(*r.db);
  for (const EmployeeWrites& w : done) {
    if (!w.any()) continue;
    capture.employee = w.employee;
    Status st = s.observer->written(capture, w);
    if (!st.ok()) return historyFailure(r, w.employee, st);
  }
  if (capture.writes.empty()) return Status::success();
  std::vector<WriteResult> res = r.db->executeBatch(capture.writes);
  if (res.size() == capture.writes.size() && res.back().status.ok()) return Status::success();
  const std::size_t failed = res.empty() ? 0 : res.size() - 1;
  return historyFailure(
      r, capture.owners[failed],
      res.empty() ? Status::error("the history was not stored") : res.back().status);
}

Status historyFailure(Run& r, const std::string& employee, Status st) {
  HostSession& s = session(r);
  if (s.lostCause.ok()) {
    s.lostCause = st;
    s.lostEmployee = employee;
  }
  r.err = st;
  noteFailedWrite(r, st);
  failIfLost(r);
  // If an employee's history cannot be stored, neither may its writes: the
  // caller rolls the batch back.
  Status out =
      Status::error("the history of employee " + employee + " could not be stored (" + st.text +
                    "); the employees saved before stay saved, the others are unchanged");
  out.table = "SRFS4_CHANGE";
  return out;
}

void dropQueued(Run& r) {
  HostSession& s = session(r);
  s.queued.clear();
  s.queuedMeta.clear();
  s.queuedBytes = 0;
  s.batchHasWrites = false;
  forgetDone(s, s.doneWrites.size());
}

}  // namespace srfs4::hostimpl

namespace srfs4 {

void batchWrites(Run& r, bool on) {
  if (!on) hostimpl::sendQueued(r);
  hostimpl::session(r).deferWrites = on;
}

}  // namespace srfs4
