// Undoing a run (see undo.h).
#include "history/undo.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/figure_text.h"
#include "core/text.h"
#include "history/change_chain.h"
#include "history/history_internal.h"
#include "history/history_tables.h"
#include "history/run_lock.h"

namespace srfs4::history {

namespace {

std::string percentText(double v) {
  // Only for messages; comparisons use the double itself. std::to_string gives six decimals
  // ("10.200000" for 10.2), which Percent shortens to two. If it cannot be parsed, the long form
  // is shown.
  std::optional<Percent> p = Percent::parse(std::to_string(v));
  return p ? p->text() : std::to_string(v);
}

// The values of an employee as stored now.
struct Stored {
  // Tells a missing employee from one whose percentage is 0 and whose procedure is blank.
  bool found = false;
  double percent = 0;
  std::string procedure;
  std::optional<std::string> value;  // the variable's VALOR; nullopt: no such variable
};

Stored readStored(Connection& db, const EmployeeChange& c, Status& st) {
  Stored s;
  auto emp = db.selectFixed("SELECT PORC_RET, PROCEDIMTO FROM EMP WHERE EMPLEADO = ?",
                            {Param::of(c.employee)}, st);
  if (emp && emp->next(st)) {
    s.found = true;
    s.percent = emp->real(0);
    s.procedure = clip(emp->text(1));
  }
  // A change that wrote no variable leaves value at nullopt, which then means "not looked up";
  // changedSince reads it only when variableWritten is set.
  if (!st.ok() || !c.variableWritten) return s;
  // Lets go of the first cursor before the second query opens.
  emp.reset();
  auto emv = db.selectFixed("SELECT VALOR FROM EMV WHERE EMPLEADO = ? AND VARIABLE = ?",
                            {Param::of(c.employee), Param::of(c.variable)}, st);
  if (emv && emv->next(st)) s.value = emv->text(0);
  return s;
}

// Why the employee is left alone ("" when its values are still the run's).
std::string changedSince(const EmployeeChange& c, const Stored& now, const Lang& lang) {
  // Returned at once, since with no employee row there is nothing to compare.
  if (!now.found) return tr(lang, "the employee is no longer in EMP");
  std::string why;
  // Collects every difference, not just the first, joined with "; ", so that one message tells the
  // whole reason.
  auto add = [&why](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
  if (c.recordWritten) {
    // An exact comparison of doubles: the slightest difference counts as a change, even one that
    // the two decimals of the message do not show.
    if (now.percent != c.percentAfter)
      add(trf(lang, "percentage now {}, the run stored {}", percentText(now.percent),
              percentText(c.percentAfter)));
    if (now.procedure != c.procedureAfter)
      add(trf(lang, "procedure now {}, the run stored {}", now.procedure, c.procedureAfter));
  }
  if (c.variableWritten) {
    // Both sides go through clip, so a difference that clip removes does not count as a change. A
    // missing valueAfter is compared as an empty text, while a missing row is reported as removed.
    const std::string stored = now.value ? clip(*now.value) : std::string();
    if (!now.value)
      add(trf(lang, "variable {} was removed", c.variable));
    else if (stored != clip(c.valueAfter.value_or("")))
      add(trf(lang, "variable {} now {}, the run stored {}", c.variable, stored,
              clip(c.valueAfter.value_or(""))));
  }
  return why;
}

// Puts the employee back as the run found it; each write is made only over
// the values the run wrote, so a change made meanwhile is never overwritten.
Status restore(Connection& db, const EmployeeChange& c, const Lang& lang) {
  auto changed = [&](Status st) {
    // An UPDATE or DELETE that matches no row succeeds in SQL, so the row count is what shows that
    // the values are gone. It is read right after its statement, before another one replaces it.
    // The error makes undoRun roll back the employees already put back too.
    if (st.ok() && db.changes() == 0)
      return Status::error(trf(
          lang, "employee {} was changed while the undo went on; nothing was undone, run it again",
          c.employee));
    return st;
  };
  Status st;
  if (c.recordWritten) {
    // If the run took the employee from 8.50 to 10.20, this sets 8.50 only where the row still
    // holds 10.20.
    st = changed(db.execute(
        "UPDATE EMP SET PORC_RET = ?, PROCEDIMTO = ? WHERE EMPLEADO = ? AND PORC_RET = ?",
        {Param::of(c.percentBefore), Param::of(c.procedureBefore), Param::of(c.employee),
         Param::of(c.percentAfter)}));
    if (!st.ok()) return st;
  }
  if (c.variableWritten) {
    if (c.valueBefore) {
      st = changed(
          db.execute("UPDATE EMV SET VALOR = ? WHERE EMPLEADO = ? AND VARIABLE = ?",
                     {Param::of(*c.valueBefore), Param::of(c.employee), Param::of(c.variable)}));
    } else {
      // The run created the variable: before it, there was none.
      st = changed(db.execute("DELETE FROM EMV WHERE EMPLEADO = ? AND VARIABLE = ?",
                              {Param::of(c.employee), Param::of(c.variable)}));
    }
  }
  return st;
}

Status recordRestored(Connection& db, long long undoId, const EmployeeChange& c) {
  // The undo is stored as a change of its own with before and after swapped: a run's 8.50 to 10.20
  // is kept as 10.20 to 8.50. Where the record was not written, the before columns keep the run's
  // before values and the after columns are NULL. A variable that the run created gets a NULL
  // VALUE_AFTER, as the undo removed it.
  return db.execute(
      "INSERT INTO SRFS4_CHANGE (RUN_ID, EMPLEADO, RECORD_WRITTEN, PERCENT_BEFORE, PERCENT_AFTER, "
      "PROCEDURE_BEFORE, PROCEDURE_AFTER, VARIABLE_WRITTEN, VARIABLE, VALUE_BEFORE, VALUE_AFTER) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {Param::of(undoId), Param::of(c.employee), Param::of(c.recordWritten ? 1 : 0),
       Param::of(c.recordWritten ? c.percentAfter : c.percentBefore),
       c.recordWritten ? Param::of(c.percentBefore) : Param::null(),
       Param::of(c.recordWritten ? c.procedureAfter : c.procedureBefore),
       c.recordWritten ? Param::of(c.procedureBefore) : Param::null(),
       Param::of(c.variableWritten ? 1 : 0),
       c.variableWritten ? Param::of(c.variable) : Param::null(),
       c.variableWritten && c.valueAfter ? Param::of(*c.valueAfter) : Param::null(),
       c.variableWritten && c.valueBefore ? Param::of(*c.valueBefore) : Param::null()});
}

// The undo that undid the run before (0: none).
long long earlierUndo(Connection& db, long long runId, Status& st) {
  auto cur =
      db.select("SELECT MIN(ID) FROM SRFS4_RUN WHERE KIND = ? AND UNDOES = ? AND OUTCOME = ?",
                {Param::of(kindCode(RunKind::Undo)), Param::of(runId), Param::of(kDone)}, st);
  // MIN over no rows still returns one row, holding NULL, so the null test is what means "none". A
  // read error also gives 0, so callers must look at st first.
  if (!cur || !cur->next(st) || cur->isNull(0)) return 0;
  return static_cast<long long>(cur->real(0));
}

// Which of the run's employees it can put back: those whose change by the
// run is still in effect by the history. The others were changed since by a
// later run (its id beside them).
struct Standing {
  std::vector<EmployeeChange> inEffect;
  std::vector<std::pair<std::string, long long>> changedLater;  // (employee, run)
};

Standing standingOf(Connection& db, long long runId, Status& st) {
  Standing out;
  std::vector<EmployeeChange> changes = runChanges(db, runId, st);
  if (!st.ok()) return out;
  std::map<std::string, std::vector<ChainLink>> chains = chainsOfRun(db, runId, st);
  if (!st.ok()) return out;
  for (EmployeeChange& c : changes) {
    // operator[] gives an empty chain for an employee that chainsOfRun did not return, so
    // effectiveRun has to cope with one.
    const std::vector<ChainLink>& chain = chains[c.employee];
    const long long effective = effectiveRun(chain);
    // If run 7 and then run 9 changed an employee, and 9 still stands, the effective run is 9 and
    // undoing 7 must not touch that employee.
    if (effective == runId) {
      out.inEffect.push_back(std::move(c));
      continue;
    }
    out.changedLater.emplace_back(c.employee, effective);
  }
  return out;
}

// The later runs among `changedLater`, as a list for a message.
std::string laterRuns(const std::vector<std::pair<std::string, long long>>& changedLater) {
  // The set removes repeats and sorts: employees changed by 9, 8 and 9 give "8, 9".
  std::set<long long> runs;
  for (const auto& [employee, run] : changedLater) runs.insert(run);
  std::string text;
  for (long long run : runs) text += (text.empty() ? "" : ", ") + std::to_string(run);
  return text;
}

// The undo itself, inside its transaction.
Status undoInTransaction(Connection& db, const RunRecord& run, const Who& who, bool partial,
                         const Lang& lang, UndoOutcome& out) {
  Status st;
  // Looked up inside the transaction, after undoRun took the lock, and not from the run read
  // earlier. A found undo returns with st still good, so the caller must look at undoneBefore as
  // well.
  out.undoneBefore = earlierUndo(db, run.id, st);
  if (!st.ok() || out.undoneBefore != 0) return st;
  Standing standing = standingOf(db, run.id, st);
  if (!st.ok()) return st;
  out.changedLater = static_cast<long long>(standing.changedLater.size());
  // Refused before anything is written. If run 9 changed one employee of run 7, undoing 7 fails
  // and names 9; with partial, that employee is left alone and the others go on.
  if (!standing.changedLater.empty() && !partial)
    return Status::error(trf(
        lang,
        "later runs ({}) changed {} of run {}'s employees since; undo them first, or add "
        "--partial to put back only the employees whose latest change is run {}'s",
        laterRuns(standing.changedLater), countText(out.changedLater), run.id, run.id));

  RunRecord undo;
  undo.kind = RunKind::Undo;
  undo.undoes = run.id;
  undo.conceptCode = run.conceptCode;
  undo.periodFrom = run.periodFrom;
  undo.periodTo = run.periodTo;
  undo.taxYear = run.taxYear;
  undo.who = who;
  // The undo needs its id first, because the SRFS4_SKIP and SRFS4_CHANGE rows written below carry
  // it. From here on, each error relies on the caller's rollback to remove them.
  out.undoId = detail::insertRun(db, undo, st);
  if (!st.ok()) return st;

  Summary s;
  // The names the run listed for its procedure changes.
  auto nameOf = [&run](const std::string& employee) {
    // Names are known only for the employees the run listed, at most kListed in each direction;
    // for the others the name stays empty.
    if (!run.summary.procedures) return std::string();
    for (const auto* list : {&run.summary.procedures->listedTo2, &run.summary.procedures->listedTo1})
      for (const ProcedureMoves::Moved& m : *list)
        if (m.employee == employee) return m.name;
    return std::string();
  };
  // Keeps the three records of a left-out employee together: the outcome for the caller, the count
  // in the summary and the stored row.
  auto leave = [&](const std::string& employee, const std::string& why) {
    out.leftAlone.emplace_back(employee, why);
    ++s.skipped;
    return db.execute(
        "INSERT INTO SRFS4_SKIP (RUN_ID, EMPLEADO, SKIP_RULE, DETAIL) VALUES (?, ?, ?, ?)",
        {Param::of(out.undoId), Param::of(employee), Param::of("changed-since"), Param::of(why)});
  };
  for (const auto& [employee, later] : standing.changedLater) {
    // Counted in both loops, so read ends as the employees put back plus those left alone.
    ++s.read;
    st = leave(employee, trf(lang, "changed since by run {}", later));
    if (!st.ok()) return st;
  }
  for (const EmployeeChange& c : standing.inEffect) {
    ++s.read;
    Stored now = readStored(db, c, st);
    if (!st.ok()) return st;
    // The run's change is in effect, but the values may have been changed
    // by hand (outside srfs4) since: those are not overwritten.
    std::string why = changedSince(c, now, lang);
    if (!why.empty()) {
      st = leave(c.employee, trf(lang, "changed outside srfs4 since: {}", why));
      if (!st.ok()) return st;
      continue;
    }
    st = restore(db, c, lang);
    // The change row is written only after restore succeeded, in the same transaction, so the
    // history and the tables move together.
    if (st.ok()) st = recordRestored(db, out.undoId, c);
    if (!st.ok()) return st;
    out.restored.push_back(c.employee);
    ++s.updated;
    // Put back, the employee's procedure goes the other way (2 to 1).
    if (c.recordWritten)
      s.procedures->add(c.procedureAfter, c.procedureBefore, {c.employee, nameOf(c.employee)});
  }
  // Employees changed by later runs were added before those changed outside; sorting puts them in
  // one order by code.
  std::sort(out.leftAlone.begin(), out.leftAlone.end());
  // The done outcome is stored within the transaction, so an undo that is rolled back leaves no
  // row for earlierUndo to find.
  return detail::storeEnd(db, out.undoId, kDone, "", s, "");
}

}  // namespace

Status undoRun(Connection& db, const std::string& dbName, long long runId, const Who& who,
               bool partial, const Lang& lang, UndoOutcome& out) {
  out = UndoOutcome{};
  out.runId = runId;
  Status st = ensureHistoryTables(db, lang);
  if (!st.ok()) return st;
  // Read before the lock, which is enough to turn away a simulation or an undo early; whether the
  // run was already undone is decided later, under the lock.
  std::optional<RunRecord> run = readRun(db, runId, st);
  if (!st.ok()) return Status::error(trf(lang, "cannot read the history: {}", st.text));
  if (!run)
    return Status::error(
        trf(lang, "there is no run {} in the history; srfs4 history --runs lists them", runId));
  if (run->kind == RunKind::Simulation)
    return Status::error(
        trf(lang, "run {} was a simulation: it stored nothing, there is nothing to undo", runId));
  if (run->kind == RunKind::Undo)
    return Status::error(trf(lang,
                             "run {} is an undo (of run {}); to store those percentages again, "
                             "run the recalculation again",
                             runId, run->undoes));

  // Taken before the transaction begins and held by this variable until the function returns, so
  // past the commit or rollback.
  std::unique_ptr<RunLock> lock = RunLock::take(db, dbName, RunLock::Mode::Undo, lang, st);
  if (!lock) return Status::error(trf(lang, "nothing was undone: {}", st.text));

  st = db.begin();
  if (!st.ok()) return Status::error(trf(lang, "cannot start the undo: {}", st.text));
  st = undoInTransaction(db, *run, who, partial, lang, out);
  // Already undone is a success that changes nothing. The transaction still has to be closed, and
  // the caller learns of it from undoneBefore, with undoId at 0.
  if (st.ok() && out.undoneBefore != 0) {
    db.rollback();
    out.undoId = 0;
    return Status::success();
  }
  if (st.ok()) st = db.commit();
  // Also covers a commit that failed. The lists are cleared because they were filled as the work
  // went on and would name employees whose restoring was rolled back. changedLater keeps its
  // count.
  if (!st.ok()) {
    db.rollback();
    out.undoId = 0;
    out.restored.clear();
    out.leftAlone.clear();
    return Status::error(trf(lang, "nothing was undone: {}", st.text));
  }
  return Status::success();
}

}  // namespace srfs4::history
