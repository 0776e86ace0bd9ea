// The lock that tells runs and undos apart: every run (real or simulated)
// holds it shared for as long as it goes on; an undo holds it alone, and
// refuses at once when a run is going. It is the operating system's (a
// file lock beside an SQLite file, an advisory lock of the PostgreSQL
// session), so a run that is killed lets go of it with its process.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::history {

class RunLock {
 public:
  enum class Mode { Run, Undo };

  // Takes the lock for `db`, opened from `dbName` (the --db text: the SQLite
  // file's path, or a PostgreSQL connection string). A run waits a few
  // seconds for an undo to finish; an undo never waits. Null with `st` set
  // when it cannot be had. The lock must be released (destroyed) before the
  // connection is closed.
  static std::unique_ptr<RunLock> take(Connection& db, const std::string& dbName, Mode mode,
                                       const Lang& lang, Status& st);
  virtual ~RunLock() = default;

 protected:
  RunLock() = default;
};

// The mark of one run that goes on: held by the run's own process from
// before its row is committed in the history until its end is, so that a
// row still "running" whose mark nobody holds is known to have been killed
// part way (the operating system lets go of it with the process). SQLite: a
// lock on the run's byte of "<db>-srfs4-runs.lock" beside the file (an open
// file description's lock, so that two runs of one process tell each other
// apart); PostgreSQL: a session-level advisory lock keyed by the run's id,
// on the session that writes.
class RunMark {
 public:
  // Marks run `id` of `db` (opened from `dbName`) as going. Null with `st`
  // set when it cannot be done. Like the run lock, released (destroyed)
  // before the connection is closed.
  static std::unique_ptr<RunMark> take(Connection& db, const std::string& dbName, long long id,
                                       const Lang& lang, Status& st);
  virtual ~RunMark() = default;

 protected:
  RunMark() = default;
};

// Which of the runs `ids` are marked as going now, by any process.
std::set<long long> markedRuns(Connection& db, const std::string& dbName,
                               const std::vector<long long>& ids, const Lang& lang, Status& st);

// Inside the transaction that records a run: makes the transaction the only
// one that decides a semester's claim until it ends (PostgreSQL: a
// transaction-level advisory lock; SQLite: its write transaction holds the
// file already, BEGIN IMMEDIATE).
Status lockSemesterClaims(Connection& db);

}  // namespace srfs4::history
