// srfs4 concepts --db DB: the policy concepts of table CPT, one a line (code,
// a tab, its name), for the person who chooses --concept and for the shell's
// completion of it. It reads the host table only: the program's own tables
// are neither read nor upgraded, so a completion never writes.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "core/text.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

int conceptsCommand(const std::string& dbName, const Lang& lang) {
  Status st;
  std::unique_ptr<Connection> db = openDatabase(dbName, false, st, lang);
  if (!db) return fail(trf(lang, "cannot open the database {}: {}", dbName, st.text));
  auto cur = db->select("SELECT CONCEPTO, NOMBRE FROM CPT ORDER BY CONCEPTO", {}, st);
  int count = 0;
  while (cur && cur->next(st)) {
    std::cout << escapeControls(validUtf8(clip(cur->text(0)))) << "\t"
              << escapeControls(validUtf8(clip(cur->text(1)))) << "\n";
    ++count;
  }
  if (!st.ok()) return fail(trf(lang, "cannot read the policy concepts (table CPT): {}", st.text));
  if (count == 0)
    std::cerr << "srfs4: "
              << tr(lang, "no policy concept in table CPT yet; srfs4 preset --concept CODE adds one")
              << "\n";
  return kExitOk;
}

}  // namespace

void addConceptsCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto db = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "concepts", tr(lang, "list the policy concepts of a database (table CPT): code and name"));
  cmd->add_option("--db", *db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->callback(
      [db, lang, &action] { action = [db, lang] { return conceptsCommand(*db, lang); }; });
}

}  // namespace srfs4::app
