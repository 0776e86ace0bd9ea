// srfs4 init --db DB: creates every host table (and the run's indexes) in
// a new or existing database, and the tables of the runs' history; tables
// that exist are left as they are.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "history/schema_version.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

int initCommand(const std::string& dbName, const Lang& lang) {
  Status st;
  std::unique_ptr<Connection> db = openDatabase(dbName, true, st, lang);
  if (!db) return fail(trf(lang, "cannot open the database {}: {}", dbName, st.text));
  st = createSchema(*db, lang);
  if (!st.ok()) return fail(st.text);
  st = checkSchema(*db, lang);
  if (!st.ok()) return fail(st.text);
  // The program's own tables: the history of the runs, made or upgraded.
  if (!upgradeOnFirstUse(*db, history::MissingTables::Create, std::cout, lang)) return kExitUsage;
  std::cout << trf(lang, "host tables ready in {}", db->describeIn(lang)) << "\n";
  return kExitOk;
}

}  // namespace

void addInitCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto db = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("init", tr(lang, "create the host tables in a database"));
  cmd->add_option("--db", *db,
                  tr(lang, "SQLite file (created when missing) or PostgreSQL connection string"))
      ->required();
  cmd->callback([db, lang, &action] { action = [db, lang] { return initCommand(*db, lang); }; });
}

}  // namespace srfs4::app
