// One employee's history, a row per semester (see employee_semesters.h).
#include "history/employee_semesters.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/decimal.h"
#include "core/export_line.h"
#include "core/text.h"
#include "history/change_chain.h"
#include "history/history_tables.h"
#include "history/run_figures.h"

namespace srfs4::history {

namespace {

// Turns one employee's stored changes and simulations into a row per semester, with the run it
// shows and what became of that run. readEmployeeRecord loads the data; employeeSemesters then
// pairs undos with the changes they put back, groups by concept and period, and chooses the run
// for each row. The changes must come in the order they were made, because both the pairing and
// the choice of the latest run go by position.
std::string semesterKey(const RunRecord& r) {
  return r.conceptCode + "|" + r.periodFrom + "|" + r.periodTo;
}

// The whole UVT of an export field ("       242", "1,242"); nullopt when
// the field is no number.
std::optional<int64_t> wholeOf(std::string_view field) {
  std::string plain;
  for (char c : trimmedField(field))
    if (c != ',') plain.push_back(c);
  std::optional<Decimal> d = Decimal::parse(plain);
  if (!d) return std::nullopt;
  // Rounding to no decimals leaves a multiple of 10000, so the division is exact: 242 is held as
  // 2420000.
  return static_cast<int64_t>(d->rounded(0).scaled() / 10000);  // four places held
}

// A semester while it is gathered: its real changes of the employee (with
// the undo that put each back, 0 when none) and its simulations, in order.
struct Gathered {
  // The pointers lead into the EmployeeRecord being read, which must outlive this and stay
  // unchanged meanwhile.
  std::vector<std::pair<const std::pair<RunRecord, EmployeeChange>*, long long>> real;
  std::vector<const std::pair<RunRecord, PercentChange>*> simulated;
};

}  // namespace

Percent storedPercent(double value) {
  // NaN and infinities become a default Percent, as llround has no defined result for them.
  if (!std::isfinite(value)) return Percent{};
  // Rounds instead of truncating because a REAL may fall just under its hundredth: 0.29 * 100 is
  // 28.999999999999996, which must give 29.
  return Percent{static_cast<int64_t>(std::llround(value * 100))};
}

std::vector<SemesterRow> employeeSemesters(const EmployeeRecord& record,
                                           std::size_t baseUvtColumn) {
  // The chain of the employee's changes, and which undo put back each real
  // change: an undo cancels the latest change of its run before it.
  std::vector<ChainLink> chain;
  // Runs parallel to record.changes by index; 0 means that no undo has put the change back.
  std::vector<long long> undoneBy(record.changes.size(), 0);
  std::map<long long, const RunRecord*> undos;
  for (std::size_t i = 0; i < record.changes.size(); ++i) {
    const RunRecord& run = record.changes[i].first;
    chain.push_back({run.id, run.kind, run.undoes});
    if (run.kind != RunKind::Undo) continue;
    undos[run.id] = &run;
    // Starts at i - 1 and goes back to 0. A change already paired is passed over, so a second undo
    // of the same run takes the next older one. With run 5, run 7 and undo 8 of run 7, undoneBy
    // becomes 0, 8, 0.
    for (std::size_t j = i; j-- > 0;) {
      const RunRecord& earlier = record.changes[j].first;
      if (earlier.kind != RunKind::Undo && earlier.id == run.undoes && undoneBy[j] == 0) {
        undoneBy[j] = run.id;
        break;
      }
    }
  }
  // One answer for the whole employee, not one per semester: a change that no undo put back still
  // shows as Replaced when a run of another semester is the effective one.
  const long long effective = effectiveRun(chain);

  std::map<std::string, Gathered> semesters;
  for (std::size_t i = 0; i < record.changes.size(); ++i) {
    const auto& change = record.changes[i];
    // An undo opens no semester of its own; it reaches the rows only through undoneBy and undos.
    if (change.first.kind == RunKind::Undo) continue;
    semesters[semesterKey(change.first)].real.emplace_back(&change, undoneBy[i]);
  }
  for (const auto& sim : record.simulated) semesters[semesterKey(sim.first)].simulated.push_back(&sim);

  // Static, so that the reference reviewsOf returns for a run without reviews stays valid after
  // the call.
  static const std::vector<Review> kNone;
  auto reviewsOf = [&](long long id) -> const std::vector<Review>& {
    auto it = record.reviews.find(id);
    return it == record.reviews.end() ? kNone : it->second;
  };

  std::vector<SemesterRow> rows;
  for (const auto& [key, g] : semesters) {
    SemesterRow row;
    long long shownId = 0;
    // The latest real change not put back, else the latest real change.
    const std::pair<const std::pair<RunRecord, EmployeeChange>*, long long>* shown = nullptr;
    // There is no break on purpose: the last match wins, and that is the newest change.
    for (const auto& r : g.real)
      if (r.second == 0) shown = &r;
    if (shown == nullptr && !g.real.empty()) shown = &g.real.back();
    if (shown != nullptr) {
      const RunRecord& run = shown->first->first;
      const EmployeeChange& c = shown->first->second;
      row.run = run;
      shownId = run.id;
      if (shown->second != 0) {
        row.state = SemesterState::Undone;
        row.undoneBy = shown->second;
        if (auto u = undos.find(shown->second); u != undos.end()) row.undo = *u->second;
      } else if (effective == run.id) {
        row.state = SemesterState::InEffect;
      } else {
        row.state = SemesterState::Replaced;
        row.heldBy = effective;
      }
      row.before = storedPercent(c.percentBefore);
      if (c.recordWritten) row.after = storedPercent(c.percentAfter);
      row.procedureBefore = c.procedureBefore;
      // When the record was not written the employee kept its procedure, just as row.after stays
      // empty above.
      row.procedureAfter = c.recordWritten ? c.procedureAfter : c.procedureBefore;
      row.variableWritten = c.variableWritten;
      row.variable = c.variable;
      row.valueBefore = c.valueBefore;
      row.valueAfter = c.valueAfter;
      if (auto f = record.figures.find(run.id); f != record.figures.end())
        row.baseUvt = wholeOf(exportField(f->second, baseUvtColumn));
    } else {
      // A semester is only created along with a change or a simulation, so with no real change
      // there is at least one simulation here.
      const auto& sim = *g.simulated.back();
      row.run = sim.first;
      shownId = sim.first.id;
      row.state = SemesterState::Simulated;
      row.reviewState = runState(sim.first, reviewsOf(sim.first.id), false);
      row.before = sim.second.before;
      row.after = sim.second.after;
    }
    row.conceptCode = row.run.conceptCode;
    row.periodFrom = row.run.periodFrom;
    row.periodTo = row.run.periodTo;
    for (const auto& r : g.real)
      if (r.first->first.id != shownId)
        row.others.push_back({r.first->first.id, RunKind::Real, r.second, ""});
    for (const auto* sim : g.simulated)
      if (sim->first.id != shownId)
        row.others.push_back({sim->first.id, RunKind::Simulation, 0,
                              runState(sim->first, reviewsOf(sim->first.id), false)});
    // Real runs and simulations were added as two separate groups; sorting by id merges them.
    std::sort(row.others.begin(), row.others.end(),
              [](const OtherRun& a, const OtherRun& b) { return a.id < b.id; });
    rows.push_back(std::move(row));
  }
  // Periods are YYYY-MM-DD texts, so comparing them as text gives date order: 2023-12-31 comes
  // before 2024-06-30.
  std::sort(rows.begin(), rows.end(), [](const SemesterRow& a, const SemesterRow& b) {
    return std::tie(a.periodTo, a.periodFrom, a.conceptCode, a.run.id) <
           std::tie(b.periodTo, b.periodFrom, b.conceptCode, b.run.id);
  });
  return rows;
}

EmployeeRecord readEmployeeRecord(Connection& db, const std::string& employee, Status& st) {
  EmployeeRecord record;
  record.changes = employeeHistory(db, employee, st);
  if (!st.ok()) return record;
  record.figures = employeeFigures(db, employee, st);
  if (!st.ok()) return record;
  // Without the review tables the record keeps its changes and figures, with no simulations; that
  // alone is not an error.
  if (!reviewTablesExist(db, st) || !st.ok()) return record;
  record.simulated = employeeSimulated(db, employee, st);
  if (!st.ok()) return record;
  // Reviews are looked up only for simulations, so they are not read when the employee has none.
  if (!record.simulated.empty()) record.reviews = allReviews(db, st);
  return record;
}

}  // namespace srfs4::history
