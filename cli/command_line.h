// The whole command line of srfs4: every command with its options and their
// --help texts. main() parses with it; the manual pages are written from it
// at build time (cli/manual_page.h), so both say the same.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "i18n/time_zone.h"
#include "i18n/lang.h"

namespace srfs4::app {

struct CommandLine {
  CLI::App app;
  Action action;  // set by the chosen command while parsing
  std::string langOption, zoneOption;
  TimeZone zone = TimeZone::utc();
};

// Every command, in `lang`; `zone` is the zone the history's times are
// shown in.
std::unique_ptr<CommandLine> makeCommandLine(const Lang& lang, const TimeZone& zone);

}  // namespace srfs4::app
