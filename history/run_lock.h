// The lock that tells runs and undos apart: every run (real or simulated)
// holds it shared for as long as it goes on; an undo holds it alone, and
// refuses at once when a run is going. It is the operating system's (a
// file lock beside an SQLite file, an advisory lock of the PostgreSQL
// session), so a run that is killed lets go of it with its process.
#pragma once

#include <memory>
#include <string>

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

}  // namespace srfs4::history
