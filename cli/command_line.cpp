// The commands of srfs4 in the order --help lists them (see command_line.h).
#include "cli/command_line.h"

#include "cli/cli_language.h"
#include "cli/cli_zone.h"

namespace srfs4::app {

// The commands and options are handed references to members of this heap object (action, zone,
// langOption, zoneOption). Returning the pointer leaves their addresses unchanged, so the caller
// must keep the result until the action has run.
std::unique_ptr<CommandLine> makeCommandLine(const Lang& lang, const TimeZone& zone) {
  auto c = std::make_unique<CommandLine>();
  c->zone = zone;
  CLI::App& app = c->app;
  app.name("srfs4");
  app.description(tr(lang,
                     "srfs4: semi-annual recalculation of the income-tax withholding percentage "
                     "(second withholding procedure)"));
  translateHelp(app, lang);
  // A line without a subcommand fails in parse; main() looks for an unknown word before that, so
  // that it can name it.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("srfs4 ") + SRFS4_VERSION,
                       tr(lang, "print the version of srfs4 and exit"));
  Action& action = c->action;
  addInitCommand(app, action, lang);
  addImportCommand(app, action, lang);
  addLogCommand(app, action, lang);
  addRunCommand(app, action, lang);
  addDemoCommand(app, action, lang);
  addExplainCommand(app, action, lang);
  addPresetCommand(app, action, lang);
  // The member is passed, not the parameter: a reference the command keeps then lasts as long as
  // the CommandLine.
  addServeCommand(app, action, lang, c->zone);
  addGenCommand(app, action, lang);
  addCheckCommand(app, action, lang);
  addParamsCommand(app, action, lang);
  addSchemaCommand(app, action, lang);
  addHistoryCommand(app, action, lang, c->zone);
  addUndoCommand(app, action, lang);
  addUpgradeCommand(app, action, lang);
  addSupportCommand(app, action, lang);
  addNoticesCommand(app, action, lang);
  addConceptsCommand(app, action, lang);
  addReviewCommands(app, action, lang);
  // main() reads --lang and --tz from argv before this line is built; registering them lets parse
  // accept them too.
  addLanguageOption(app, c->langOption, lang);
  addZoneOption(app, c->zoneOption, lang);
  return c;
}

}  // namespace srfs4::app
