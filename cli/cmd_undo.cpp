// srfs4 undo --db DB --run ID [--partial]: puts back what a run stored, for
// every employee whose latest change is the run's and whose values are still
// the ones the run wrote. Exits 3 when it left any employee alone.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "cli/run_command.h"
#include "history/summary_text.h"
#include "history/undo.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

struct UndoOptions {
  std::string db;
  long long run = 0;
  std::string user;
  bool partial = false;
};

int undoCommand(const UndoOptions& o, const Lang& lang) {
  if (o.run <= 0)
    return fail(tr(lang, "--run must be the id of a run (srfs4 history --runs lists them)"));
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  if (refuseNotUtf8Text("--user", o.user, *db, lang) != kExitOk) return kExitUsage;
  history::UndoOutcome out;
  const history::Who who{o.user.empty() ? loginName() : o.user, "cli"};
  Status st = history::undoRun(*db, o.db, o.run, who, o.partial, lang, out);
  if (!st.ok()) return fail(st.text);
  for (const std::string& line : history::undoLines(out, lang))
    std::cout << escapeControls(line) << "\n";
  return out.leftAlone.empty() ? kExitOk : kExitPartly;
}

}  // namespace

void addUndoCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<UndoOptions>();
  CLI::App* cmd = app.add_subcommand(
      "undo", tr(lang, "put back the percentages, procedures and health variables a run stored"));
  cmd->add_option("--db", o->db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--run", o->run, tr(lang, "the id of the run to undo (srfs4 history --runs)"))
      ->required();
  cmd->add_option("--user", o->user,
                  tr(lang, "user name recorded with the undo (default: the login name)"));
  cmd->add_flag("--partial", o->partial,
                tr(lang, "when later runs changed some of the run's employees, put back the others"));
  cmd->callback([o, lang, &action] { action = [o, lang] { return undoCommand(*o, lang); }; });
}

}  // namespace srfs4::app
