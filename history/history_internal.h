// Helpers shared by the files of history/ (internal to it).
#pragma once

#include <string>

#include "history/run_record.h"
#include "host/connection.h"

namespace srfs4::history::detail {

// Adds a run's row (started now, outcome "running") and returns its id; 0
// with `st` set on failure. Runs inside the caller's transaction, if any.
long long insertRun(Connection& db, const RunRecord& run, Status& st);

// Stores the end of a run: when, the outcome and message, the counts and
// figures of the summary, its skipped employees and its extremes.
Status storeEnd(Connection& db, long long id, const std::string& outcome,
                const std::string& message, const Summary& summary, const std::string& exportFile);

}  // namespace srfs4::history::detail
