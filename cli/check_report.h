// How the findings of the configuration check are printed: one line each,
// the severity first, then what is wrong and its fix; a count at the end.
#pragma once

#include <ostream>

#include "i18n/lang.h"
#include "setup/config_check.h"

namespace srfs4::app {

// Prints the findings of `minimum` severity or worse (Note: all of them).
void printFindings(const CheckResult& result, std::ostream& out, const Lang& lang,
                   Severity minimum = Severity::Note);

// "2 errors, 1 warning, 3 notes".
std::string findingCounts(const CheckResult& result, const Lang& lang);

}  // namespace srfs4::app
