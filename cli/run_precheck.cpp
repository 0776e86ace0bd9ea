#include "cli/run_precheck.h"

#include "cli/check_report.h"

namespace srfs4::app {

std::string precheckRefusal(Connection& db, CheckRequest request, const PrecheckChoice& choice,
                            TerminalUi& ui, std::ostream& err, const Lang& lang) {
  request.scanAllPayroll = false;
  const CheckResult result = checkConfiguration(db, request, lang);
  if (!result.failure.empty()) return {};
  printFindings(result, err, lang, Severity::Warning);
  if (!result.findings.empty())
    err << "srfs4: "
        << trf(lang, "the set-up check before the run: {}; {} lists them all, notes too",
               findingCounts(result, lang), choice.checkCommand)
        << "\n";
  const int errors = result.blockingErrors();
  if (errors == 0) return {};
  if (choice.force) {
    err << trnf(lang, "srfs4: {} error in the set-up; the run goes on (--force)",
                "srfs4: {} errors in the set-up; the run goes on (--force)", errors, errors)
        << "\n";
    return {};
  }
  if (choice.interactive &&
      ui.confirm(trnf(lang,
                      "The set-up has {} error: the run would store wrong results or none. "
                      "Go on all the same?",
                      "The set-up has {} errors: the run would store wrong results or none. "
                      "Go on all the same?",
                      errors, errors),
                 false))
    return {};
  return trnf(lang,
              "the run was not made: the set-up has {} error (above); fix it, or give --force to "
              "run all the same (srfs4 check lists every finding)",
              "the run was not made: the set-up has {} errors (above); fix them, or give --force "
              "to run all the same (srfs4 check lists every finding)",
              errors, errors);
}

}  // namespace srfs4::app
