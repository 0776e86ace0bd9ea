// srfs4 notices --db DB --run ID --out DIR: the letter each employee gets
// with the percentage a stored run stored for them (one PDF with a page
// each, one PDF each) and the workbook for mail merge.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "explain/run_notices.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

// Writes the notices of one stored run and reports them. Parsing fills a shared NoticesOptions and
// the callback only sets the action; the work starts when that action calls noticesCommand, which
// opens the database, hands run, folder and language to writeRunNotices and prints the outcome. A
// request refused as a whole ends before anything reaches standard output, while single notices
// that failed are told after the summary.
struct NoticesOptions {
  std::string db;
  long long run = 0;
  std::string out = ".";
};

int noticesCommand(const NoticesOptions& o, const Lang& lang) {
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  RunNoticesRequest q;
  q.runId = o.run;
  q.outDir = o.out;
  q.lang = lang;
  RunNoticesOutcome out = writeRunNotices(*db, q);
  if (!out.status.ok()) return fail(out.status.text);
  // The number of files is passed twice: the first picks the singular or plural sentence, the
  // second fills its first {}.
  std::cout << trnf(lang, "{} notice written in {}, all of them in {}",
                    "{} notices written in {}, all of them in {}",
                    static_cast<long long>(out.files.size()), out.files.size(), o.out,
                    out.combined)
            << "\n";
  std::cout << trf(lang, "workbook for mail merge: {}", out.workbook) << "\n";
  // Some notices may exist although others failed, so the summary above is printed first. The
  // failures go to standard error and the command still ends through fail, so a script does not
  // take a partial result for a complete one.
  if (!out.failed.empty()) {
    for (const std::string& f : out.failed) std::cerr << "srfs4: " << f << "\n";
    return fail(trnf(lang, "{} notice could not be written", "{} notices could not be written",
                     static_cast<long long>(out.failed.size()), out.failed.size()));
  }
  return kExitOk;
}

}  // namespace

void addNoticesCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<NoticesOptions>();
  CLI::App* cmd = app.add_subcommand(
      "notices", tr(lang,
                    "write the notice (PDF letter) of every employee whose percentage a stored "
                    "run stored, and a workbook for mail merge"));
  cmd->add_option("--db", o->db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--run", o->run, tr(lang, "the id of the stored run (srfs4 history --runs)"))
      ->required();
  cmd->add_option("--out", o->out,
                  tr(lang, "folder for the notices (default: this folder; a new one is made "
                           "readable by its owner only)"));
  cmd->callback([o, lang, &action] { action = [o, lang] { return noticesCommand(*o, lang); }; });
}

}  // namespace srfs4::app
