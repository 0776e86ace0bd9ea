// srfs4 upgrade --db DB: brings the program's own tables (the history of the
// runs) to this program's version, in one transaction, and says what it
// found and did. Every other command does the same on first use; this one
// lets an administrator do it at a time of their choosing, after installing
// a newer srfs4.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "history/schema_version.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

int upgradeCommand(const std::string& dbName, const Lang& lang) {
  Status st;
  std::unique_ptr<Connection> db = openDatabase(dbName, false, st, lang);
  if (!db) return fail(trf(lang, "cannot open the database {}: {}", dbName, st.text));
  warnIfPasswordGiven(dbName, lang);
  history::SchemaUpgrade done;
  st = history::upgradeSchema(*db, lang, history::MissingTables::Create, done);
  if (!st.ok()) return fail(st.text);
  if (done.upgraded())
    std::cout << history::upgradeNotice(done, *db, lang) << "\n";
  else if (done.from == 0)
    std::cout << trf(lang, "created the program's tables in {} (version {})", db->describeIn(lang),
                     done.to)
              << "\n";
  else
    std::cout << trf(lang, "the program's tables of {} are at version {}: nothing to upgrade",
                     db->describeIn(lang), done.to)
              << "\n";
  return kExitOk;
}

}  // namespace

void addUpgradeCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto db = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "upgrade", tr(lang, "bring the program's own tables of a database to this version"));
  cmd->add_option("--db", *db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->callback(
      [db, lang, &action] { action = [db, lang] { return upgradeCommand(*db, lang); }; });
}

}  // namespace srfs4::app
