// The run lock (see run_lock.h). SQLite: flock() on the file "<db>-srfs4.lock"
// beside the database; never on the database file itself, whose POSIX locks
// SQLite would lose when another descriptor of it is closed. PostgreSQL: a
// session-level advisory lock of the database, shared by runs.
#include "history/run_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/file.h>
#include <thread>

namespace srfs4::history {

namespace {

// How long a run waits for an undo in progress (an undo is one short
// transaction).
constexpr auto kRunWait = std::chrono::seconds(10);
constexpr auto kPoll = std::chrono::milliseconds(50);

// The key of the advisory lock: "SRFS4" in ASCII.
constexpr const char* kAdvisoryKey = "357862626100";

class FileLock : public RunLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override { ::close(fd_); }  // closing the descriptor releases the lock

 private:
  int fd_;
};

// Why the lock was refused. An undo is refused by runs (they share the
// lock, so a shared try still goes through) or by another undo (it does not).
std::string busy(const Lang& lang, RunLock::Mode mode, bool runsHoldIt = true) {
  if (mode == RunLock::Mode::Undo && !runsHoldIt)
    return tr(lang, "another undo is going on this database; run this one again when it has ended");
  return mode == RunLock::Mode::Undo
             ? tr(lang,
                  "another run is going on this database; wait until it ends (srfs4 history "
                  "--runs shows it)")
             : tr(lang, "an undo is going on this database; run again when it has ended");
}

std::unique_ptr<RunLock> takeFileLock(const std::string& dbName, RunLock::Mode mode,
                                      const Lang& lang, Status& st) {
  std::error_code ec;
  std::filesystem::path db = std::filesystem::absolute(dbName, ec);
  const std::string path = (ec ? std::filesystem::path(dbName) : db).string() + "-srfs4.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    st = Status::error(trf(lang,
                           "cannot open the run lock {}: {}; the folder of the database must be "
                           "writable",
                           path, std::strerror(errno)));
    return nullptr;
  }
  const int how = mode == RunLock::Mode::Run ? LOCK_SH : LOCK_EX;
  const auto until = std::chrono::steady_clock::now() + kRunWait;
  while (::flock(fd, how | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || mode == RunLock::Mode::Undo ||
        std::chrono::steady_clock::now() >= until) {
      // Runs hold it when a shared lock still goes through (let go at once).
      const bool runs = mode == RunLock::Mode::Undo && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
      ::close(fd);
      st = Status::error(busy(lang, mode, runs || mode != RunLock::Mode::Undo));
      return nullptr;
    }
    std::this_thread::sleep_for(kPoll);
  }
  st = Status::success();
  return std::make_unique<FileLock>(fd);
}

class AdvisoryLock : public RunLock {
 public:
  AdvisoryLock(Connection& db, bool shared) : db_(db), shared_(shared) {}
  ~AdvisoryLock() override {
    Status st;
    db_.select(std::string("SELECT ") +
                   (shared_ ? "pg_advisory_unlock_shared(" : "pg_advisory_unlock(") + kAdvisoryKey +
                   ")",
               {}, st);
  }

 private:
  Connection& db_;
  bool shared_;
};

bool tryAdvisory(Connection& db, bool shared, Status& st) {
  auto cur = db.select(std::string("SELECT ") +
                           (shared ? "pg_try_advisory_lock_shared(" : "pg_try_advisory_lock(") +
                           kAdvisoryKey + ")",
                       {}, st);
  if (!cur || !cur->next(st)) return false;
  std::string v = cur->text(0);
  return v == "t" || v == "true" || v == "1";
}

std::unique_ptr<RunLock> takeAdvisoryLock(Connection& db, RunLock::Mode mode, const Lang& lang,
                                          Status& st) {
  // Taken outside any transaction, on the session the connection reads on,
  // and released there; a session-level lock outlives the transaction.
  if (db.inTransaction()) {
    st = Status::error(tr(lang, "the run lock is taken before the run's transaction"));
    return nullptr;
  }
  const bool shared = mode == RunLock::Mode::Run;
  const auto until = std::chrono::steady_clock::now() + kRunWait;
  for (;;) {
    Status q;
    if (tryAdvisory(db, shared, q)) break;
    if (!q.ok()) {
      st = Status::error(trf(lang, "cannot take the run lock: {}", q.text));
      return nullptr;
    }
    if (!shared || std::chrono::steady_clock::now() >= until) {
      bool runs = true;
      if (!shared) {
        // Runs hold it when a shared lock still goes through (let go at once).
        Status probe;
        runs = tryAdvisory(db, true, probe);
        if (runs) {
          AdvisoryLock letGo(db, true);
        }
      }
      st = Status::error(busy(lang, mode, runs));
      return nullptr;
    }
    std::this_thread::sleep_for(kPoll);
  }
  st = Status::success();
  return std::make_unique<AdvisoryLock>(db, shared);
}

}  // namespace

std::unique_ptr<RunLock> RunLock::take(Connection& db, const std::string& dbName, Mode mode,
                                       const Lang& lang, Status& st) {
  if (db.backend() == "postgresql") return takeAdvisoryLock(db, mode, lang, st);
  return takeFileLock(dbName, mode, lang, st);
}

}  // namespace srfs4::history
