// srfs4 support --db DB --run ID --out DIR: the supports of every employee
// of a stored run, one PDF each and one with all of them.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/run_command.h"
#include "explain/run_supports.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

// Parsing fills one shared options object, and the subcommand's callback only stores an action;
// the work starts when that action is invoked later. It then opens the database, hands a request
// to writeRunSupports and turns the outcome into console lines and an exit code. A support that
// could not be written fails the command even when others were written.
struct SupportOptions {
  std::string db;
  long long run = 0;
  std::string out = ".";
  std::string employee;
};

int supportCommand(const SupportOptions& o, const Lang& lang) {
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  RunSupportsRequest q;
  q.runId = o.run;
  q.outDir = o.out;
  q.employee = o.employee;
  q.lang = lang;
  RunSupportsOutcome out = writeRunSupports(*db, q);
  if (!out.status.ok()) return fail(out.status.text);
  // The count goes in twice: first to choose the singular or plural text, then to fill the first
  // placeholder.
  std::cout << trnf(lang, "{} support written in {}, and all of them in {}",
                    "{} supports written in {}, and all of them in {}",
                    static_cast<long long>(out.files.size()), out.files.size(), o.out,
                    out.combined)
            << "\n";
  // Changed figures are only a notice on standard output; they leave the exit code as it is.
  if (!out.changed.empty()) {
    std::cout << trnf(lang,
                      "{} employee's figures differ today from those the run recorded (the "
                      "company's data changed after it); their supports say so:",
                      "{} employees' figures differ today from those the run recorded (the "
                      "company's data changed after it); their supports say so:",
                      static_cast<long long>(out.changed.size()), out.changed.size())
              << "\n";
    for (const std::string& e : out.changed) std::cout << "  " << e << "\n";
  }
  if (!out.failed.empty()) {
    // The success lines are already out by now, so a partly failed run shows both, with each
    // reason on standard error before the total.
    for (const std::string& f : out.failed) std::cerr << "srfs4: " << f << "\n";
    return fail(trnf(lang, "{} support could not be written", "{} supports could not be written",
                     static_cast<long long>(out.failed.size()), out.failed.size()));
  }
  return kExitOk;
}

}  // namespace

void addSupportCommand(CLI::App& app, Action& action, const Lang& lang) {
  // Shared ownership keeps the options alive after this function returns: the parser writes into
  // them and the stored action reads them later.
  auto o = std::make_shared<SupportOptions>();
  CLI::App* cmd = app.add_subcommand(
      "support", tr(lang, "write the supports (PDF) of every employee of a stored run"));
  cmd->add_option("--db", o->db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--run", o->run, tr(lang, "the id of the stored run (srfs4 history --runs)"))
      ->required();
  cmd->add_option("--out", o->out, tr(lang, "folder for the PDF files (default: this folder)"));
  cmd->add_option("--employee", o->employee, tr(lang, "only this employee's support"));
  cmd->callback([o, lang, &action] { action = [o, lang] { return supportCommand(*o, lang); }; });
}

}  // namespace srfs4::app
