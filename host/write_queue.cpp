// The run's writes on their way to the database. A web run hands them over
// in order and they are sent together when the batch is committed (or the
// queue grows large): a server far away is then asked once per few hundred
// writes instead of once per write. What a failed write changes is the same
// as when each write is sent at once: the writes before it are stored, it is
// counted, the procedure's reaction (its log line) takes its place in the
// log, and the writes after it go on. The history of an employee is stored
// after the employee's writes, knowing which of them went through.
#include <stdexcept>

#include "host/host_internal.h"

namespace srfs4::hostimpl {

namespace {

// A web run sends what it has queued once it holds about this much memory
// (a traced run writes a hundred lines or more an employee).
constexpr std::size_t kQueueBytes = 1 << 20;

// The memory a queued write holds: its statement, values and handling.
std::size_t sizeOf(const Write& w) {
  std::size_t n = sizeof(Write) + sizeof(QueuedWrite) + w.sql.capacity();
  for (const Param& p : w.params) n += sizeof(Param) + p.text.capacity();
  return n;
}

// The writes of the employee a queued write belongs to.
EmployeeWrites& ownerOf(HostSession& s, const QueuedWrite& meta) {
  return meta.employee < s.doneWrites.size() ? s.doneWrites[meta.employee] : s.pending;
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
void unmark(HostSession& s, const QueuedWrite& meta) {
  EmployeeWrites& w = ownerOf(s, meta);
  if (meta.kind == QueuedWrite::Kind::Record) w.recordWritten = false;
  if (meta.kind == QueuedWrite::Kind::Variable) w.variableWritten = false;
}

// A write that failed: counted, taken off its employee's writes, its
// reaction run. Ends the run when the connection was lost. True when the
// database rolled back the run's transaction with it.
bool handleFailure(Run& r, const QueuedWrite& meta, Status st, bool react) {
  HostSession& s = session(r);
  if (st.number == kNoRowChanged && !meta.notFound.empty())
    st = Status::error(meta.notFound, kRecordNotFound);
  st.table = meta.table;
  r.err = st;
  const bool lost = transactionLost(r);
  noteFailedWrite(r, st, meta.kind == QueuedWrite::Kind::LogLine);
  unmark(s, meta);
  failIfLost(r);
  if (react && (meta.onFailure || meta.replacement)) {
    Reacting reacting(s);
    if (meta.onFailure) meta.onFailure(r, st);
    if (meta.replacement) addRRU(r, meta.replacement(st));
  }
  return lost;
}

// Sends one write at once; false (r.err set, reaction run) when it failed.
bool sendOne(Run& r, Write w, const QueuedWrite& meta, bool react) {
  std::vector<Write> one;
  one.push_back(std::move(w));
  std::vector<WriteResult> res = r.db->executeBatch(one);
  Status st = res.empty() ? Status::error("the write was not run") : res.back().status;
  if (st.ok()) {
    r.err = Status::success();
    return true;
  }
  handleFailure(r, meta, st, react);
  return false;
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

}  // namespace

bool submitWrite(Run& r, Write w, QueuedWrite meta) {
  HostSession& s = session(r);
  meta.employee = s.doneWrites.size();
  // Without a transaction to write in, the write fails here as it would at
  // the database: counted, taken off its employee's writes, its reaction run.
  if (!beginWrite(r, meta.table)) {
    handleFailure(r, meta, r.err, !s.sending);
    return false;
  }
  // A reaction writes at once, in its place; a second failure is counted only.
  if (s.sending) return sendOne(r, std::move(w), meta, false);
  if (!s.deferWrites) return sendOne(r, std::move(w), meta, true);
  s.queuedBytes += sizeOf(w);
  s.queued.push_back(std::move(w));
  s.queuedMeta.push_back(std::move(meta));
  if (s.queuedBytes > kQueueBytes) sendQueued(r);
  r.err = Status::success();
  return true;
}

void sendQueued(Run& r) {
  HostSession& s = session(r);
  std::vector<Write> writes = std::move(s.queued);
  std::vector<QueuedWrite> meta = std::move(s.queuedMeta);
  s.queued.clear();
  s.queuedMeta.clear();
  s.queuedBytes = 0;
  std::size_t from = 0;    // the first write not sent yet
  std::size_t opened = 0;  // the first write sent in the open transaction
  while (from < writes.size()) {
    // A transaction the database rolled back by itself is gone with the
    // writes before (counted); the rest go into a new one.
    if (transactionLost(r) || !s.writing) {
      opened = from;
      if (!beginWrite(r, meta[from].table)) {
        for (std::size_t i = from; i < writes.size(); ++i) handleFailure(r, meta[i], r.err, true);
        return;
      }
    }
    std::vector<WriteResult> res;
    if (from == 0) {
      res = r.db->executeBatch(writes);
    } else {
      // After a failure: the writes after it, as a batch of their own.
      res = r.db->executeBatch(
          std::vector<Write>(writes.begin() + static_cast<long>(from), writes.end()));
    }
    if (res.empty()) res.push_back({Status::error("the writes were not run"), -1});
    from += res.size();
    if (res.back().status.ok()) continue;
    if (handleFailure(r, meta[from - 1], res.back().status, true))
      // The writes sent before it in that transaction are gone with it.
      for (std::size_t i = opened; i + 1 < from; ++i) unmark(s, meta[i]);
  }
  r.err = Status::success();
}

Status storeHistory(Run& r) {
  HostSession& s = session(r);
  std::vector<EmployeeWrites> done = std::move(s.doneWrites);
  s.doneWrites.clear();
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
  s.doneWrites.clear();
}

}  // namespace srfs4::hostimpl

namespace srfs4 {

void batchWrites(Run& r, bool on) {
  if (!on) hostimpl::sendQueued(r);
  hostimpl::session(r).deferWrites = on;
}

}  // namespace srfs4
