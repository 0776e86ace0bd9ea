// Each employee's changes in the order they were made, and which of them is
// in effect: an employee holds the "after" of its latest effective change
// (or what it held before any run), where a change is effective until an
// undo of its run puts that employee back. The undo and the history decide
// from it, never by comparing values: two runs may store the same figure.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "history/run_record.h"
#include "host/connection.h"

namespace srfs4::history {

// One change of an employee: the run that made it, that run's kind and,
// for an undo, the run it undid.
struct ChainLink {
  long long runId = 0;
  RunKind kind = RunKind::Real;
  long long undoes = 0;
};

// The run whose change of the employee is in effect (0: none, the employee
// holds what it had before any run): the last change of a real run that no
// later undo of that run put back.
long long effectiveRun(const std::vector<ChainLink>& chain);

// The chains of the employees run `runId` changed, by employee code.
std::map<std::string, std::vector<ChainLink>> chainsOfRun(Connection& db, long long runId,
                                                          Status& st);

// For every real run, how many employees still hold its values (its change
// is their effective one), read in one pass over the history.
std::map<long long, long long> stillHolding(Connection& db, Status& st);

// How many changes a run committed: its rows that wrote the employee record.
long long committedChanges(Connection& db, long long runId, Status& st);

// The procedure changes a run committed, from its rows that wrote the
// employee record, in the order they were committed; the names from `names`
// (by code) where it holds them.
ProcedureMoves committedProcedureMoves(Connection& db, long long runId,
                                       const std::map<std::string, std::string>& names,
                                       Status& st);

}  // namespace srfs4::history
