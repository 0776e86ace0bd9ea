// The options of `srfs4 preset` and the command itself, apart from CLI11 so
// that tests can call them.
#pragma once

#include <ostream>
#include <string>

#include "i18n/lang.h"

namespace srfs4::app {

struct PresetOptions {
  std::string db;
  std::string conceptCode;  // --concept
  std::string law;          // --law YYYY
  std::string year;         // --year YYYY ("" = the law's year)
  int months = 12;          // --months
  bool force = false;       // --force
};

// Exit status when values the user set differ and --force was not given:
// nothing was written.
constexpr int kExitDifferences = 1;

// Runs the command, printing on `out`: 0 when written, kExitDifferences when
// stopped at differences, 2 (one line on standard error) for unusable options.
int presetCommand(const PresetOptions& o, std::ostream& out, const Lang& lang);

}  // namespace srfs4::app
