// The differences since a simulation (see simulation_check.h).
#include "run/simulation_check.h"

#include <stdlib.h>

#include <filesystem>
#include <unordered_map>

#include "core/daynum.h"
#include "core/result_sink.h"
#include "core/text.h"
#include "history/review.h"
#include "i18n/local_format.h"
#include "run/launcher.h"

namespace srfs4 {

namespace {

// Today's new percentage of every employee the run calculates, as the
// export shows it (the figure an approval compares).
struct TodaysResults : ResultSink {
  // Results keyed by the clipped employee code. The map has no order of its own, so `order` keeps
  // the codes in the sequence in which they finished.
  std::unordered_map<std::string, history::Percent> after;
  std::vector<std::string> order;
  void finished(const EmployeeOutcome& outcome) override {
    if (!outcome.calculated) return;
    const std::string employee = clip(outcome.run.EMP.EMPLEADO);
    // Only the first outcome of an employee counts: emplace leaves an existing entry alone, and
    // the code joins `order` only when it was new. A percentage that cannot be parsed is held as a
    // default Percent, so the employee still counts as calculated.
    if (after.emplace(employee, history::Percent::parse(outcome.run.RPT.RFTE_ACT)
                                    .value_or(history::Percent{}))
            .second)
      order.push_back(employee);
  }
};

// A folder of its own for the check's files (names and salaries: the
// owner's only), removed with them.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::error_code ec;
    // mkdtemp replaces the six X in p's own buffer and creates the folder with access for its
    // owner only. On any failure `path` stays empty, which is what checkSimulation tests.
    std::string p = (std::filesystem::temp_directory_path(ec) / "srfs4-check-XXXXXX").string();
    if (!ec && ::mkdtemp(p.data()) != nullptr) path = p;
  }
  ~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

// Reads what the simulation recorded, runs its settings again with a sink that collects today's
// percentages, then matches the two sets by employee code. Each early return carries an error
// status and no differences, so a caller must look at `status` before the counts.
SimulationCheck checkSimulation(Connection& db, const std::string& dbName, long long id,
                                const std::string& user, const Lang& lang) {
  SimulationCheck out;
  Status st;
  std::optional<history::RunRecord> sim = history::readRun(db, id, st);
  if (!st.ok()) {
    out.status = Status::error(trf(lang, "cannot read the history: {}", st.text));
    return out;
  }
  if (!sim || sim->kind != history::RunKind::Simulation || sim->outcome != history::kDone) {
    out.status = Status::error(
        trf(lang, "run {} is not a simulation that ended: there is nothing to compare", id));
    return out;
  }
  const std::vector<history::PercentChange> simulated = history::simulatedResults(db, id, st);
  if (!st.ok()) {
    out.status = Status::error(trf(lang, "cannot read the history: {}", st.text));
    return out;
  }
  // Lives until the function returns, so the files of the run are removed on the failure paths
  // below as well.
  ScratchFolder scratch;
  if (scratch.path.empty()) {
    out.status = Status::error(tr(lang, "cannot create a temporary folder for the check"));
    return out;
  }
  RunSettings s;
  s.conceptCode = sim->conceptCode;
  s.from = parseIsoDate(sim->periodFrom).value_or(0);
  s.to = parseIsoDate(sim->periodTo).value_or(0);
  s.year = sim->taxYear;
  s.filter = sim->filter;
  s.user = user;
  s.outDir = scratch.path;
  s.web = true;
  // The run must stay a simulation: this is what keeps today's percentages from being stored on
  // the employees.
  s.simulate = true;
  s.lang = lang;
  s.dbName = dbName;
  TodaysResults today;
  RunHooks hooks;
  // The run gets a pointer to a local object, so `today` has to outlive launchRun.
  hooks.beforeRun = [&today](Run& r) { r.sinks.push_back(&today); };
  const RunOutcome run = launchRun(db, s, nullptr, hooks);
  if (!run.ok()) {
    out.status = Status::error(run.failure());
    return out;
  }
  out.simulated = static_cast<long>(simulated.size());
  out.today = static_cast<long>(today.order.size());
  // A working copy from which each matched employee is erased. What is left after the loop was
  // calculated today but not by the simulation.
  std::unordered_map<std::string, history::Percent> remaining = today.after;
  for (const history::PercentChange& c : simulated) {
    auto it = remaining.find(c.employee);
    if (it == remaining.end()) {
      out.differences.push_back({c.employee, c.after, std::nullopt});
      continue;
    }
    if (it->second != c.after) out.differences.push_back({c.employee, c.after, it->second});
    remaining.erase(it);
  }
  // Follows `order` rather than the map so the list comes out the same each time. With E1, E2 and
  // E3 simulated, and E1, a changed E2 and E4 today, the differences are E2, E3, E4.
  for (const std::string& e : today.order)
    if (auto it = remaining.find(e); it != remaining.end())
      out.differences.push_back({e, std::nullopt, it->second});
  return out;
}

std::string differenceText(const ResultDifference& d, const Lang& lang) {
  auto shown = [&](const std::optional<history::Percent>& p) {
    return p ? localPercentHundredths(lang, p->hundredths) : tr(lang, "not calculated");
  };
  return trf(lang, "{}: simulated {}, today {}", d.employee, shown(d.simulated), shown(d.today));
}

// An empty list of differences reads here as agreement, so call this only for a check whose status
// is ok.
std::vector<std::string> checkLines(const SimulationCheck& check, long long id, const Lang& lang,
                                    std::size_t most) {
  std::vector<std::string> lines;
  const long n = static_cast<long>(check.differences.size());
  if (n == 0) {
    lines.push_back(trf(lang,
                        "no differences since simulation {}: today's {} results are the "
                        "simulated ones, an approval stores exactly them",
                        id, check.today));
    return lines;
  }
  // The first n chooses the singular or plural sentence, the second fills its placeholder.
  lines.push_back(trnf(lang,
                       "{} employee's result differs today from simulation {} (the data changed "
                       "since): an approval would stop and store nothing; simulate again",
                       "{} employees' results differ today from simulation {} (the data changed "
                       "since): an approval would stop and store nothing; simulate again",
                       n, n, id));
  // With 250 differences and `most` at 200, the result is the heading, 200 employees and "and 50
  // more": 202 lines.
  for (std::size_t i = 0; i < check.differences.size() && i < most; ++i)
    lines.push_back("  " + differenceText(check.differences[i], lang));
  if (check.differences.size() > most)
    lines.push_back(trf(lang, "  and {} more", check.differences.size() - most));
  return lines;
}

}  // namespace srfs4
