// srfs4 gen --db DB --employees N [--months M] [--seed S]: writes a generated
// company of N employees (the sample company's policy, about a dozen payroll
// concepts a month) into a database, creating the tables when missing, and
// prints the run that recalculates it.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "company/company_generator.h"
#include "company/sample_company.h"
#include "core/daynum.h"
#include "host/connection.h"

namespace srfs4::app {

namespace {

// Fills a database with a generated company and reports what was written and how to run it.
// Parsing puts the options into a shared GenOptions and sets the action; the work happens when the
// caller later invokes that action, which calls genCommand. There the limits are checked first,
// then the database is opened, filled and summed up in the printed lines.
struct GenOptions {
  std::string db;
  long long employees = 0;
  // The help texts below repeat this default and the seed's by hand, so a change here needs one
  // there.
  int months = 18;
  unsigned long long seed = 1;
};

int genCommand(const GenOptions& o, const Lang& lang) {
  GeneratorOptions g;
  g.employees = o.employees;
  g.months = o.months;
  g.seed = o.seed;
  // Comes before the database is opened, since opening may create the file: refused numbers leave
  // nothing behind.
  std::string problem = checkGeneratorOptions(g, lang);
  if (!problem.empty()) return fail(problem);

  Status st;
  std::unique_ptr<Connection> db = openDatabase(o.db, true, st, lang);
  if (!db) return fail(trf(lang, "cannot open the database {}: {}", o.db, st.text));

  // The clock starts after opening, so the time printed is that of generating alone.
  auto started = std::chrono::steady_clock::now();
  GeneratorSummary sum;
  st = generateCompany(*db, g, &sum);
  if (!st.ok()) return fail(st.text);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  char took[32];
  std::snprintf(took, sizeof took, "%.1f", seconds);
  std::cout << trf(lang,
                   "generated company: {} employees, {} payroll rows (ACU) from {} to {}, {} "
                   "other rows, seed {}, in {} s",
                   sum.employees, sum.acuRows, isoDate(sum.payrollFrom), isoDate(sum.periodTo),
                   sum.otherRows, o.seed, took)
            << "\n";
  std::cout << trf(lang, "database: {}", db->describeIn(lang)) << "\n";
  // The dates are those of the period to calculate, not of the payroll, which starts earlier: 18
  // months from 2024-12-01 give a run from 2025-06-01 to 2026-05-31. DB and DIR are left for the
  // user to fill in.
  std::cout << trf(lang, "run: {}",
                   "srfs4 run --db DB --concept " + std::string(kSampleConcept) + " --from " +
                       isoDate(sum.periodFrom) + " --to " + isoDate(sum.periodTo) +
                       " --web --out DIR")
            << "\n";
  return kExitOk;
}

}  // namespace

void addGenCommand(CLI::App& app, Action& action, const Lang& lang) {
  // Shared because the options are written during parsing, after this function has returned; the
  // lambdas' copies keep them alive.
  auto o = std::make_shared<GenOptions>();
  CLI::App* cmd = app.add_subcommand(
      "gen", tr(lang, "write a generated company of N employees for load tests"));
  cmd->add_option("--db", o->db,
                  tr(lang, "SQLite file (created when missing) or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--employees", o->employees, tr(lang, "number of employees"))->required();
  cmd->add_option("--months", o->months,
                  tr(lang, "months of payroll, ending with the window's last month (default 18)"));
  cmd->add_option("--seed", o->seed,
                  tr(lang,
                     "seed of the random data (default 1); the same seed gives the same "
                     "company"));
  // The callback sets the action without running it. It refers to the caller's action, which must
  // therefore outlive the parsing, while lang is copied.
  cmd->callback([o, lang, &action]() { action = [o, lang]() { return genCommand(*o, lang); }; });
}

}  // namespace srfs4::app
