// Helpers shared by the files of history/ (internal to it).
#pragma once

#include <string>
#include <unordered_map>

#include <string>

#include "history/run_record.h"
#include "host/connection.h"

namespace srfs4::history::detail {

// Adds a run's row (started now, outcome "running") and returns its id; 0
// with `st` set on failure. Runs inside the caller's transaction, if any.
long long insertRun(Connection& db, const RunRecord& run, Status& st);

// Stores the end of a run: when, the outcome and message, the counts and
// figures of the summary, its skipped employees (each with the data that
// decided it, `skipDetails` by employee, when given) and its extremes.
Status storeEnd(Connection& db, long long id, const std::string& outcome,
                const std::string& message, const Summary& summary, const std::string& exportFile,
                const std::unordered_map<std::string, std::string>* skipDetails = nullptr);

}  // namespace srfs4::history::detail
