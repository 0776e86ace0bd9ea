// The manual pages of srfs4, in roff (man(7)), written from the command
// line itself (cli/command_line.h): srfs4(1) with the list of commands, the
// exit status, the environment and the files, and one page per command
// (srfs4-run(1), ...) with the options and texts its --help shows.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "i18n/lang.h"

namespace srfs4::app {

struct ManualPage {
  std::string file;  // "srfs4.1", "srfs4-run.1", ...
  std::string text;  // the page in roff
};

// Every page of the command line `app`, in `lang`; `date` (YYYY-MM-DD) goes
// in each page's title line.
std::vector<ManualPage> manualPages(const CLI::App& app, const Lang& lang, const std::string& date);

// The text with roff's special characters made plain: backslashes, and a
// dot or quote that would start a line read as a request.
std::string roffText(const std::string& text);

}  // namespace srfs4::app
