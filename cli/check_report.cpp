/*
 * Writes the findings of a configuration check line by line and sums them up by severity, both in
 * the given language and without changing the result.
 */
#include "cli/check_report.h"

namespace srfs4::app {

void printFindings(const CheckResult& result, std::ostream& out, const Lang& lang,
                   Severity minimum) {
  for (const Finding& f : result.findings) {
    // Greater values are milder: with a minimum of Warning, a Note is skipped.
    if (static_cast<int>(f.severity) > static_cast<int>(minimum)) continue;
    out << trf(lang, "{}: {} Fix: {}", severityWord(f.severity, lang), f.problem, f.fix) << "\n";
  }
}

std::string findingCounts(const CheckResult& result, const Lang& lang) {
  const int errors = result.count(Severity::Error), warnings = result.count(Severity::Warning),
            notes = result.count(Severity::Note);
  // The count goes in twice, to choose singular or plural and to fill the {}.
  return trnf(lang, "{} error", "{} errors", errors, errors) + ", " +
         trnf(lang, "{} warning", "{} warnings", warnings, warnings) + ", " +
         trnf(lang, "{} note", "{} notes", notes, notes);
}

}  // namespace srfs4::app
