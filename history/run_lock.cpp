// The run lock and the marks of runs (see run_lock.h). SQLite: flock() on the
// file "<db>-srfs4.lock" beside the database, and a byte a run of
// "<db>-srfs4-runs.lock"; never on the database file itself, whose POSIX
// locks SQLite would lose when another descriptor of it is closed.
// PostgreSQL: session-level advisory locks of the database, the run lock
// shared by runs.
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

// The path of a lock file beside the SQLite file `dbName`.
std::string besideDatabase(const std::string& dbName, const char* suffix) {
  std::error_code ec;
  std::filesystem::path db = std::filesystem::absolute(dbName, ec);
  return (ec ? std::filesystem::path(dbName) : db).string() + suffix;
}

std::unique_ptr<RunLock> takeFileLock(const std::string& dbName, RunLock::Mode mode,
                                      const Lang& lang, Status& st) {
  const std::string path = besideDatabase(dbName, "-srfs4.lock");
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

// ---- The marks of runs that go on ----

// The key of the marks' advisory locks: "SRFS" in ASCII, with the run's id as
// the second key (the two-key locks are apart from the one-key run lock).
constexpr const char* kMarkKey = "1397900883";
// The file of the marks beside an SQLite database: a byte a run.
constexpr const char* kMarkFile = "-srfs4-runs.lock";

struct flock byteOf(long long id, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(id);
  fl.l_len = 1;
  return fl;
}

class FileMark : public RunMark {
 public:
  explicit FileMark(int fd) : fd_(fd) {}
  ~FileMark() override { ::close(fd_); }  // the lock belongs to this descriptor alone

 private:
  int fd_;
};

class AdvisoryMark : public RunMark {
 public:
  AdvisoryMark(Connection& db, long long id) : db_(db), id_(id) {}
  // On the session it was taken on (execute's), in or out of a transaction:
  // a session-level lock ignores them.
  ~AdvisoryMark() override {
    db_.execute(std::string("SELECT pg_advisory_unlock(") + kMarkKey + ", " +
                std::to_string(id_) + ")");
  }

 private:
  Connection& db_;
  long long id_;
};

std::unique_ptr<RunMark> takeFileMark(const std::string& dbName, long long id, const Lang& lang,
                                      Status& st) {
  const std::string path = besideDatabase(dbName, kMarkFile);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  struct flock fl = byteOf(id, F_WRLCK);
  if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    st = Status::error(trf(lang,
                           "cannot mark run {} as going in {}: {}; the folder of the database "
                           "must be writable",
                           id, path, std::strerror(error)));
    return nullptr;
  }
  st = Status::success();
  return std::make_unique<FileMark>(fd);
}

std::unique_ptr<RunMark> takeAdvisoryMark(Connection& db, long long id, const Lang& lang,
                                          Status& st) {
  // The run's id is the program's own number, never outside text.
  Status taken = db.execute(std::string("SELECT pg_advisory_lock(") + kMarkKey + ", " +
                            std::to_string(id) + ")");
  if (!taken.ok()) {
    st = Status::error(trf(lang, "cannot mark run {} as going: {}", id, taken.text));
    return nullptr;
  }
  st = Status::success();
  return std::make_unique<AdvisoryMark>(db, id);
}

std::set<long long> fileMarked(const std::string& dbName, const std::vector<long long>& ids,
                               const Lang& lang, Status& st) {
  std::set<long long> out;
  const std::string path = besideDatabase(dbName, kMarkFile);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // No run has marked itself on this database yet.
    if (errno != ENOENT)
      st = Status::error(
          trf(lang, "cannot read the marks of the runs going in {}: {}", path, std::strerror(errno)));
    return out;
  }
  for (long long id : ids) {
    struct flock fl = byteOf(id, F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) {
      st = Status::error(
          trf(lang, "cannot read the marks of the runs going in {}: {}", path, std::strerror(errno)));
      break;
    }
    if (fl.l_type != F_UNLCK) out.insert(id);
  }
  ::close(fd);
  return out;
}

std::set<long long> advisoryMarked(Connection& db, const std::vector<long long>& ids,
                                   Status& st) {
  std::set<long long> out;
  auto cur = db.select(std::string("SELECT objid FROM pg_locks WHERE locktype = 'advisory' "
                                   "AND granted AND objsubid = 2 AND classid = ") +
                           kMarkKey +
                           " AND database = (SELECT oid FROM pg_database WHERE datname = "
                           "current_database())",
                       {}, st);
  std::set<long long> held;
  while (cur && cur->next(st)) held.insert(static_cast<long long>(cur->real(0)));
  for (long long id : ids)
    if (held.count(id) != 0) out.insert(id);
  return out;
}

}  // namespace

std::unique_ptr<RunMark> RunMark::take(Connection& db, const std::string& dbName, long long id,
                                       const Lang& lang, Status& st) {
  if (db.backend() == "postgresql") return takeAdvisoryMark(db, id, lang, st);
  return takeFileMark(dbName, id, lang, st);
}

std::set<long long> markedRuns(Connection& db, const std::string& dbName,
                               const std::vector<long long>& ids, const Lang& lang, Status& st) {
  if (ids.empty()) return {};
  if (db.backend() == "postgresql") return advisoryMarked(db, ids, st);
  return fileMarked(dbName, ids, lang, st);
}

Status lockSemesterClaims(Connection& db) {
  if (db.backend() != "postgresql") return Status::success();
  return db.execute(std::string("SELECT pg_advisory_xact_lock(") + kMarkKey + ", 0)");
}

std::unique_ptr<RunLock> RunLock::take(Connection& db, const std::string& dbName, Mode mode,
                                       const Lang& lang, Status& st) {
  if (db.backend() == "postgresql") return takeAdvisoryLock(db, mode, lang, st);
  return takeFileLock(dbName, mode, lang, st);
}

}  // namespace srfs4::history
