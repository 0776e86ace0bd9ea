// The configuration check that `srfs4 run` makes before the recalculation: a
// half-finished set-up (no income group, no tax table, a period without
// payroll) would store wrong percentages, or none, without a word.
#pragma once

#include <ostream>

#include "cli/terminal_ui.h"
#include "host/connection.h"
#include "i18n/lang.h"
#include "setup/config_check.h"

namespace srfs4::app {

struct PrecheckChoice {
  bool force = false;        // --force: go on whatever the check finds
  bool interactive = false;  // standard input is a terminal: the user may be asked
  // The command that lists every finding (srfs4 check with the run's
  // options), named after the counts.
  std::string checkCommand;
};

// Runs the check (without the scans of every payroll row), prints its errors
// and warnings on `err` with a line of the counts (notes too) and the command
// that lists them all, and says whether the run may go on: always without
// errors; with errors only when forced or when the user says so at the
// terminal. A refusal is the one line to show ("" when the run may go on).
// A check that cannot be made does not stop the run: the run's own reading
// of the tables reports what is wrong with them.
std::string precheckRefusal(Connection& db, CheckRequest request, const PrecheckChoice& choice,
                            TerminalUi& ui, std::ostream& err, const Lang& lang);

}  // namespace srfs4::app
