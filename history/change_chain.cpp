// Each employee's chain of changes (see change_chain.h).
#include "history/change_chain.h"

#include "core/text.h"
#include "history/history_tables.h"

namespace srfs4::history {

// Finds the run whose change each employee now holds, from the rows of SRFS4_CHANGE joined to
// SRFS4_RUN. The chain queries sort by employee and then by changeOrder, linkOf turns each row
// into a link, and effectiveRun reads a chain from its end, so a chain must be whole and oldest
// first. The functions that read the database report through the caller's Status, to be looked at
// before the result is used.
long long effectiveRun(const std::vector<ChainLink>& chain) {
  // From the newest: an undo cancels the change of its run that comes
  // before it; the first change not cancelled is the one in effect.
  std::vector<long long> undone;
  // Real runs 5 and 7, then undo 8 of run 7: 8 puts 7 in the list, 7 is found there and skipped,
  // and 5 is returned.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it->kind == RunKind::Undo) {
      undone.push_back(it->undoes);
      continue;
    }
    bool cancelled = false;
    for (long long& u : undone)
      if (u == it->runId) {
        // An undo is used up by one change; clearing its entry keeps it from cancelling an older
        // link of the same run.
        u = 0;
        cancelled = true;
        break;
      }
    if (!cancelled) return it->runId;
  }
  return 0;
}

namespace {

// linkOf reads these columns by position, counted from 0, so the two must change together.
constexpr const char* kLinkColumns = "C.EMPLEADO, C.RUN_ID, R.KIND, R.UNDOES";

ChainLink linkOf(const Cursor& c) {
  ChainLink l;
  l.runId = static_cast<long long>(c.real(1));
  // A kind code that is not recognised counts as a real run, whose change can be in effect.
  l.kind = kindOfCode(c.text(2)).value_or(RunKind::Real);
  l.undoes = c.isNull(3) ? 0 : static_cast<long long>(c.real(3));
  return l;
}

}  // namespace

std::map<std::string, std::vector<ChainLink>> chainsOfRun(Connection& db, long long runId,
                                                          Status& st) {
  std::map<std::string, std::vector<ChainLink>> out;
  // The subquery picks the employees of this run, but the outer query reads their changes by every
  // run: effectiveRun needs the later changes and undos too.
  auto cur = db.selectFixed(
      std::string("SELECT ") + kLinkColumns +
          " FROM SRFS4_CHANGE C JOIN SRFS4_RUN R ON R.ID = C.RUN_ID WHERE C.EMPLEADO IN "
          "(SELECT EMPLEADO FROM SRFS4_CHANGE WHERE RUN_ID = ?) ORDER BY C.EMPLEADO, " +
          changeOrder(db),
      {Param::of(runId)}, st);
  while (cur && cur->next(st)) out[clip(cur->text(0))].push_back(linkOf(*cur));
  return out;
}

std::map<long long, long long> stillHolding(Connection& db, Status& st) {
  std::map<long long, long long> out;
  auto cur = db.selectFixed(std::string("SELECT ") + kLinkColumns +
                                " FROM SRFS4_CHANGE C JOIN SRFS4_RUN R ON R.ID = C.RUN_ID "
                                "ORDER BY C.EMPLEADO, " +
                                changeOrder(db),
                            {}, st);
  std::string employee;
  std::vector<ChainLink> chain;
  // An empty chain has effective run 0 and is not counted, so the call made before the first
  // employee adds nothing.
  auto close = [&] {
    if (long long run = effectiveRun(chain); run != 0) ++out[run];
    chain.clear();
  };
  while (cur && cur->next(st)) {
    std::string code = clip(cur->text(0));
    if (code != employee) {
      close();
      employee = std::move(code);
    }
    chain.push_back(linkOf(*cur));
  }
  // No further row follows the last employee to close its chain.
  close();
  return out;
}

long long committedChanges(Connection& db, long long runId, Status& st) {
  auto cur = db.selectFixed(
      "SELECT COUNT(*) FROM SRFS4_CHANGE WHERE RUN_ID = ? AND RECORD_WRITTEN = 1",
      {Param::of(runId)}, st);
  if (!cur || !cur->next(st)) return 0;
  return static_cast<long long>(cur->real(0));
}

ProcedureMoves committedProcedureMoves(Connection& db, long long runId,
                                       const std::map<std::string, std::string>& names,
                                       Status& st) {
  ProcedureMoves moved;
  // Rows with the same procedure before and after are left out, and so are those where either is
  // NULL, since <> is not true for NULL.
  auto cur = db.selectFixed(
      "SELECT C.EMPLEADO, C.PROCEDURE_BEFORE, C.PROCEDURE_AFTER FROM SRFS4_CHANGE C WHERE "
      "C.RUN_ID = ? AND C.RECORD_WRITTEN = 1 AND C.PROCEDURE_BEFORE <> C.PROCEDURE_AFTER "
      "ORDER BY " +
          changeOrder(db),
      {Param::of(runId)}, st);
  while (cur && cur->next(st)) {
    const std::string employee = clip(cur->text(0));
    auto name = names.find(employee);
    moved.add(clip(cur->text(1)), clip(cur->text(2)),
              {employee, name == names.end() ? std::string() : name->second});
  }
  return moved;
}

}  // namespace srfs4::history
