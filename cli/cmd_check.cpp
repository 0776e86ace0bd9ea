// srfs4 check --db DB --concept C [--from --to --year]: the configuration
// check of a company, one finding a line with its fix. Exit status 0 when
// no finding is an error, 1 when one is, 2 when the check could not be made.
#include <iostream>
#include <memory>

#include "cli/check_report.h"
#include "cli/commands.h"
#include "setup/config_check.h"
#include "setup/uvt_year.h"

namespace srfs4::app {

namespace {

struct CheckOptions {
  std::string db, conceptCode, from, to, year;
};

constexpr int kExitFindings = 1;

int checkCommand(const CheckOptions& o, const Lang& lang) {
  CheckRequest rq;
  std::string error;
  if (!readPeriodOptions(o.from, o.to, o.year, rq.from, rq.to, error, lang)) return fail(error);
  rq.conceptCode = o.conceptCode;
  rq.year = o.year;
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  if (refuseMissingPeriod(o.from, o.to, *db, lang) != kExitOk) return kExitUsage;
  const CheckResult result = checkConfiguration(*db, rq, lang);
  if (!result.failure.empty())
    return fail(trf(lang, "the check could not be made: {}", result.failure));
  printFindings(result, std::cout, lang);
  Status uvtRead;
  for (const std::string& line : uvtYearLines(uvtYearOf(*db, rq.to, o.year, uvtRead), lang))
    std::cout << line << "\n";
  const std::string counts = findingCounts(result, lang);
  if (result.hasErrors())
    std::cout << trf(lang, "check of concept {}: {}; a run would store wrong results or none",
                     o.conceptCode, counts);
  else if (result.findings.empty())
    std::cout << trf(lang, "check of concept {}: nothing to say", o.conceptCode);
  else
    std::cout << trf(lang, "check of concept {}: {}", o.conceptCode, counts);
  std::cout << "\n";
  return result.hasErrors() ? kExitFindings : kExitOk;
}

}  // namespace

void addCheckCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<CheckOptions>();
  CLI::App* cmd = app.add_subcommand(
      "check", tr(lang, "check a company's set-up before a run: each finding with its fix"));
  addPeriodOptions(*cmd, o->db, o->conceptCode, o->from, o->to, o->year, lang);
  cmd->callback([o, lang, &action] { action = [o, lang] { return checkCommand(*o, lang); }; });
}

}  // namespace srfs4::app
