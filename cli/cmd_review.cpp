// srfs4 approve / srfs4 reject --db DB --run ID: the decision on a
// simulation. Approving makes the simulation's run for real and stores its
// results only if every one of them is found again; rejecting records the
// decision and its comment. The person is the --user given (the command
// line is trusted, as for every command).
#include <chrono>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/run_command.h"
#include "core/daynum.h"
#include "core/figure_text.h"
#include "history/review.h"
#include "history/summary_text.h"
#include "host/connection.h"
#include "run/launcher.h"
#include "run/simulation_check.h"

namespace srfs4::app {

namespace {

// An approval's check found results that differ.
constexpr int kExitDifferences = 1;

struct ReviewOptions {
  std::string db;
  long long run = 0;
  std::string comment;
  std::string user;
  std::string out;
  bool again = false;
  bool check = false;
};

// What approving would find: the differences since the simulation, nothing
// stored. 0 when there are none, 1 when an approval would stop.
int checkCommand(const ReviewOptions& o, Connection& db, const std::string& person,
                 const Lang& lang) {
  const SimulationCheck check = checkSimulation(db, o.db, o.run, person, lang);
  if (!check.status.ok()) return fail(check.status.text);
  for (const std::string& line : checkLines(check, o.run, lang)) std::cout << line << "\n";
  return check.differences.empty() ? kExitOk : kExitDifferences;
}

int approveCommand(const ReviewOptions& o, const Lang& lang) {
  if (o.run <= 0)
    return fail(tr(lang, "--run must be the id of a run (srfs4 history --runs lists them)"));
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  if (refuseNotUtf8Text("--user", o.user, *db, lang) != kExitOk ||
      refuseNotUtf8Text("--comment", o.comment, *db, lang) != kExitOk)
    return kExitUsage;
  const std::string person = o.user.empty() ? loginName() : o.user;
  if (o.check) return checkCommand(o, *db, person, lang);
  Status st;
  std::optional<history::RunRecord> sim = history::approvable(*db, o.run, person, lang, st);
  if (!sim) return fail(st.text);
  // Another program writing the database is waited for as a run waits for
  // it (run's --lock-wait by default), and said.
  const int lockWait = RunOptions{}.lockWait;
  db->setLockWait(std::chrono::seconds(lockWait), [lang, &o, lockWait](const std::string&) {
    std::cerr
        << "srfs4: "
        << trf(lang,
               "the database {} is being written by another program; waiting for it (up to {} s)",
               o.db, lockWait)
        << "\n";
  });

  // The simulation's own settings, made for real.
  RunSettings s;
  s.conceptCode = sim->conceptCode;
  s.from = parseIsoDate(sim->periodFrom).value_or(0);
  s.to = parseIsoDate(sim->periodTo).value_or(0);
  s.year = sim->taxYear;
  s.filter = sim->filter;
  s.user = person;
  s.outDir = o.out;
  s.web = true;  // nobody is asked anything: the approval is the answer
  s.reportAfterRun = true;
  s.lang = lang;
  s.record = true;
  s.dbName = o.db;
  s.origin = "cli";
  s.again = o.again;
  s.approves = o.run;
  s.approvalComment = o.comment;
  // Another real run of the semester going on is waited for, and said.
  s.notice = [](const std::string& line) { std::cerr << "srfs4: " << line << std::endl; };
  const RunOutcome out = launchRun(*db, s);
  if (out.runId != 0) std::cout << trf(lang, "approval of simulation {}: run {}", o.run, out.runId) << "\n";
  if (!out.ok()) {
    const int code = fail(out.failure());
    if (!out.differing.empty())
      std::cerr << trf(lang,
                       "srfs4: srfs4 approve --run {} --check lists them with the simulated and "
                       "today's percentage",
                       o.run)
                << "\n";
    return code;
  }
  for (const std::string& line : history::summaryLines(out.summary, false, lang))
    std::cout << line << "\n";
  std::cout << trf(lang, "simulation {} approved by {}; its percentages are stored", o.run, person)
            << "\n";
  if (std::string path = out.file("export"); !path.empty())
    std::cout << trf(lang, "export file: {}", path) << "\n";
  if (std::string path = out.file("workbook"); !path.empty())
    std::cout << trf(lang, "workbook: {}", path) << "\n";
  if (std::string path = out.file("report"); !path.empty())
    std::cout << trf(lang, "report: {}", path) << "\n";
  return kExitOk;
}

int rejectCommand(const ReviewOptions& o, const Lang& lang) {
  if (o.run <= 0)
    return fail(tr(lang, "--run must be the id of a run (srfs4 history --runs lists them)"));
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  if (refuseNotUtf8Text("--user", o.user, *db, lang) != kExitOk ||
      refuseNotUtf8Text("--comment", o.comment, *db, lang) != kExitOk)
    return kExitUsage;
  const history::Who who{o.user.empty() ? loginName() : o.user, "cli"};
  Status st = history::rejectSimulation(*db, o.run, who, o.comment, lang);
  if (!st.ok()) return fail(st.text);
  std::cout << trf(lang, "simulation {} rejected by {}; nothing was stored", o.run, who.user)
            << "\n";
  return kExitOk;
}

void addCommon(CLI::App& cmd, ReviewOptions& o, const Lang& lang) {
  cmd.add_option("--db", o.db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  cmd.add_option("--run", o.run, tr(lang, "the id of the simulation (srfs4 history --runs)"))
      ->required();
  cmd.add_option("--comment", o.comment, tr(lang, "the reviewer's comment, kept in the history"));
  cmd.add_option("--user", o.user,
                 tr(lang,
                    "who decides, recorded as given (default: the login name; the command line "
                    "is trusted: whoever runs it may name anyone, but never the person who "
                    "prepared or submitted the simulation)"));
}

}  // namespace

void addReviewCommands(CLI::App& app, Action& action, const Lang& lang) {
  auto a = std::make_shared<ReviewOptions>();
  CLI::App* approve = app.add_subcommand(
      "approve", tr(lang,
                    "approve a simulation: its run made for real stores exactly its percentages, "
                    "or nothing if any result differs"));
  addCommon(*approve, *a, lang);
  approve->add_option("--out", a->out, tr(lang, "output folder (default: the current folder)"));
  approve->add_flag("--check", a->check,
                    tr(lang,
                       "store nothing: make the simulation's run again as a simulation and list "
                       "the employees whose result differs today from the simulated one, with "
                       "both percentages (exit 1 when any does: an approval would stop)"));
  approve->add_flag("--again", a->again,
                    tr(lang, "store a concept and period that a stored run covers already"));
  approve->callback([a, lang, &action] { action = [a, lang] { return approveCommand(*a, lang); }; });

  auto r = std::make_shared<ReviewOptions>();
  CLI::App* reject = app.add_subcommand(
      "reject", tr(lang, "reject a simulation with a comment: nothing is stored"));
  addCommon(*reject, *r, lang);
  reject->callback([r, lang, &action] { action = [r, lang] { return rejectCommand(*r, lang); }; });
}

}  // namespace srfs4::app
