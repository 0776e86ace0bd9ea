// srfs4: the semi-annual recalculation of the withholding-tax percentage.
#include <cstdio>
#include <iostream>

#include "app/commands.h"

// Offers one parser and one shared action to each command's registration, parses the arguments,
// and only then calls the action if one was set. Parsing and running have separate handlers, so
// errors from both end as exit codes.
int main(int argc, char** argv) {
  using namespace srfs4::app;
  CLI::App app{"srfs4: semi-annual recalculation of the income-tax withholding percentage "
               "(second withholding procedure)"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(SRFS4_VERSION));
  Action action;
  addInitCommand(app, action);
  addImportCommand(app, action);
  addLogCommand(app, action);
  addRunCommand(app, action);
  addDemoCommand(app, action);
  addExplainCommand(app, action);
  addPresetCommand(app, action);
  addServeCommand(app, action);
  addGenCommand(app, action);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests derive from ParseError, so they are caught before it; otherwise
    // they would be reported as usage errors.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "srfs4: " << e.what() << " (see srfs4 --help)\n";
    return kExitUsage;
  }
  if (!action) return kExitOk;
  try {
    return action();
  } catch (const std::exception& e) {
    std::cerr << "srfs4: " << e.what() << "\n";
    return kExitUsage;
  }
}
