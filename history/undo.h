// Undoing a real run: in one transaction, every employee whose latest
// effective change (by the history, see change_chain.h) is the run's, and
// whose stored percentage, procedure and health variable are still the ones
// the run wrote, gets back the values it had before the run; the others are
// left as they are and listed (changed since by a later run, with its id, or
// by hand). The undo is a run of the history of its own, with a line for
// each employee it restored.
#pragma once

#include <string>
#include <vector>

#include "history/run_record.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::history {

struct UndoOutcome {
  long long runId = 0;
  long long undoId = 0;        // the undo's own record; 0 when nothing was done
  long long undoneBefore = 0;  // the earlier undo of the same run (nothing done now)
  std::vector<std::string> restored;
  // Employees whose values changed after the run: (employee, what is stored now).
  std::vector<std::pair<std::string, std::string>> leftAlone;
  // Employees a later run changed since (left alone; the undo needs
  // `partial` when there are any).
  long long changedLater = 0;
};

// Undoes run `runId`. Refused (nothing changed, `st` says why) for an unknown
// run, a simulation, an undo, and while any run is going (the run lock).
// A run that was undone before is not undone again: `undoneBefore` says by
// which undo, and nothing changes. A run that later runs overlap (their
// changes of some of its employees are in effect) is refused before
// anything changes unless `partial`: then the others are put back and those
// listed.
Status undoRun(Connection& db, const std::string& dbName, long long runId, const Who& who,
               bool partial, const Lang& lang, UndoOutcome& out);

}  // namespace srfs4::history
