/*
 * Turns a run's id into its history record or into a refusal in the reader's language: an id of 0
 * or less is refused before the database is asked, then a failed read, then an id without a run.
 */
#include "explain/history_run.h"

#include "i18n/lang.h"

namespace srfs4::app {

std::optional<history::RunRecord> historyRun(Connection& db, long long id, const Lang& L,
                                             Status& st) {
  if (id <= 0) {
    st = Status::error(tr(L, "--run must be the id of a run (srfs4 history --runs lists them)"));
    return std::nullopt;
  }
  std::optional<history::RunRecord> run = history::readRun(db, id, st);
  if (!st.ok()) {
    st = Status::error(trf(L, "cannot read the history: {}", st.text));
    return std::nullopt;
  }
  if (!run)
    st = Status::error(trf(L, "no run {} in the history (srfs4 history --runs lists them)", id));
  return run;
}

}  // namespace srfs4::app
