// srfs4: the semi-annual recalculation of the withholding-tax percentage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "cli/cli_language.h"
#include "cli/command_line.h"
#include "cli/cli_zone.h"
#include "cli/commands.h"
#include "host/pg_connection.h"

namespace {

// The first word of the line that is no option nor --lang's value, when it
// names no command ("" otherwise): CLI11 would only say a command is missing.
std::string unknownCommand(CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--lang" || a == "--tz") {
      ++i;
      continue;
    }
    if (a.empty() || a[0] == '-') continue;
    for (const CLI::App* sub : app.get_subcommands({}))
      if (sub->get_name() == a) return {};
    return std::string(a);
  }
  return {};
}

// A password written in an argument (--db postgresql://u:SECRET@h/db) shows
// in the process list for as long as the program runs (a server, for one):
// once the options are read, argv's own copy is overwritten with the text
// that hides it.
void hidePasswordsOfArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::size_t size = std::strlen(argv[i]);
    const std::string hidden = srfs4::hidePasswords(argv[i]);
    if (hidden == argv[i]) continue;
    std::memset(argv[i], 0, size);
    std::memcpy(argv[i], hidden.data(), std::min(size, hidden.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace srfs4::app;
  srfs4::Lang lang = srfs4::Lang::english();
  std::string error;
  if (!languageOfArguments(argc, argv, lang, error)) {
    std::cerr << "srfs4: " << error << "\n";
    return kExitUsage;
  }
  srfs4::TimeZone zone = srfs4::TimeZone::utc();
  if (!zoneOfArguments(argc, argv, zone, error, lang)) {
    std::cerr << "srfs4: " << error << "\n";
    return kExitUsage;
  }
  std::unique_ptr<CommandLine> line = makeCommandLine(lang, zone);
  CLI::App& app = line->app;
  const Action& action = line->action;
  if (std::string unknown = unknownCommand(app, argc, argv); !unknown.empty()) {
    std::cerr << "srfs4: " << trf(lang, "unknown command '{}' (see srfs4 --help)", unknown) << "\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "srfs4: " << trf(lang, "{} (see srfs4 --help)", parseErrorText(e, lang)) << "\n";
    return kExitUsage;
  }
  hidePasswordsOfArguments(argc, argv);
  if (!action) return kExitOk;
  try {
    return action();
  } catch (const std::exception& e) {
    std::cerr << "srfs4: " << e.what() << "\n";
    return kExitUsage;
  }
}
