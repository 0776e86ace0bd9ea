// The program's own tables, next to the host's: the record of every run
// (SRFS4_RUN), what each real run changed per employee (SRFS4_CHANGE, written
// in the transaction of the change itself), the employees a run left out and
// why (SRFS4_SKIP), a run's largest rises and falls (SRFS4_EXTREME), who
// submitted, approved or rejected a simulation (SRFS4_REVIEW) and each
// simulated employee's result (SRFS4_SIMULATED).
#pragma once

#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::history {

// Creates the tables (and their indexes) when missing and brings older ones
// to this program's version (history/schema_version.h: upgradeSchema, which
// also refuses a database newer than the program). `init` calls it, and so
// does everything that writes the history, so that an older database gets
// them on first use.
Status ensureHistoryTables(Connection& db, const Lang& lang);

// The SQL expression, on SRFS4_CHANGE named C, that orders an employee's
// changes as they were committed: each change's row is added while the run
// holds the employee (SQLite: the file's write lock; PostgreSQL: the
// employee's row lock), so a later one gets a higher number.
std::string changeOrder(const Connection& db);

// True when the history's tables are there, at any version (`st` says why
// it is not known).
bool historyTablesExist(Connection& db, Status& st);

// True when the tables of reviews and simulated results are there: a
// database of an earlier version read without an upgrade lacks them.
bool reviewTablesExist(Connection& db, Status& st);

// True when the history keeps the runs' procedure changes (the counts on
// SRFS4_RUN and the table SRFS4_PROCEDURE_CHANGE): an earlier version read
// without an upgrade has neither.
bool procedureChangesKept(Connection& db, Status& st);

}  // namespace srfs4::history
