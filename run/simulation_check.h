// What an approver sees before approving: the simulation's settings run
// again as a simulation (nothing stored, nothing recorded in the history;
// its log lines are written as any simulation's) and each employee's result
// set against the one the simulation recorded. An approval stores only when
// every result is found again (history/review.h), so the employees listed
// here are those that would stop it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/run_record.h"
#include "history/summary.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4 {

// One employee whose result today is not the simulation's.
struct ResultDifference {
  std::string employee;
  std::optional<history::Percent> simulated;  // nullopt: the simulation did not calculate it
  std::optional<history::Percent> today;      // nullopt: today it is not calculated
};

struct SimulationCheck {
  Status status;       // the check could not be made (nothing compared)
  long simulated = 0;  // employees the simulation calculated
  long today = 0;      // employees calculated today
  std::vector<ResultDifference> differences;  // in the simulation's order, then today's others
};

// Checks simulation `id` (a simulation that ended) over `db`, whose --db
// text is `dbName`; `user` is recorded as the run's user in its log lines.
SimulationCheck checkSimulation(Connection& db, const std::string& dbName, long long id,
                                const std::string& user, const Lang& lang);

// "E0002: simulated 12.34 %, today 13.00 %" (or "not calculated" on either
// side), in `lang`.
std::string differenceText(const ResultDifference& d, const Lang& lang);

// The lines that say the check's outcome: how many differ, then each
// (`most` at most, then how many more).
std::vector<std::string> checkLines(const SimulationCheck& check, long long id, const Lang& lang,
                                    std::size_t most = 200);

}  // namespace srfs4
