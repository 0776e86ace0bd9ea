// srfs4 log --db DB [--tail N]: prints the lines of the log table RRU, the
// oldest first; with --tail only the last N.
#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "core/text.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

struct LogOptions {
  std::string db;
  long long tail = 0;
  bool tailGiven = false;  // without --tail, every line
};

int logCommand(const LogOptions& o, const Lang& lang) {
  if (o.tailGiven && o.tail < 0) return fail(tr(lang, "--tail must be 0 or more lines"));
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  Status st;
  std::vector<std::string> lines;
  std::unique_ptr<Cursor> cur =
      o.tailGiven
          ? db->select("SELECT LINEA FROM RRU ORDER BY ID DESC LIMIT ?", {Param::of(o.tail)}, st)
          : db->select("SELECT LINEA FROM RRU ORDER BY ID", {}, st);
  while (cur && cur->next(st)) lines.push_back(clip(cur->text(0)));
  if (!st.ok()) return fail(trf(lang, "cannot read the log (table RRU): {}", st.text));
  if (o.tailGiven) std::reverse(lines.begin(), lines.end());
  // Lines another program added may hold bytes that are not UTF-8, and any
  // line may hold a name with terminal control sequences: shown escaped.
  for (const std::string& l : lines) std::cout << escapeControls(validUtf8(l)) << "\n";
  std::cout.flush();
  return kExitOk;
}

}  // namespace

void addLogCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<LogOptions>();
  CLI::App* cmd =
      app.add_subcommand("log", tr(lang, "print the log lines of the runs (table RRU)"));
  cmd->add_option("--db", o->db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  CLI::Option* tail = cmd->add_option("--tail", o->tail, tr(lang, "print only the last N lines"));
  cmd->callback([o, tail, lang, &action] {
    o->tailGiven = tail->count() > 0;
    action = [o, lang] { return logCommand(*o, lang); };
  });
}

}  // namespace srfs4::app
