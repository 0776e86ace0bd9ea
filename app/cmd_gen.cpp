// srfs4 gen --db DB --employees N [--months M] [--seed S]: writes a generated
// company of N employees (the sample company's policy, about a dozen payroll
// concepts a month) into a database, creating the tables when missing, and
// prints the run that recalculates it.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/commands.h"
#include "core/daynum.h"
#include "company/company_generator.h"
#include "host/connection.h"
#include "company/sample_company.h"

namespace srfs4::app {

namespace {

// Turns the command-line values into GeneratorOptions, has checkGeneratorOptions refuse bad ones
// before a database is opened, then lets generateCompany fill the database and reports from the
// summary it returns. The option parser writes into a shared GenOptions; its callback only stores
// genCommand in action, so the work starts when the caller runs that action. Errors leave through
// fail, whose result becomes the exit code.
struct GenOptions {
  std::string db;
  long long employees = 0;
  int months = 18;
  unsigned long long seed = 1;
};

int genCommand(const GenOptions& o) {
  GeneratorOptions g;
  g.employees = o.employees;
  g.months = o.months;
  g.seed = o.seed;
  std::string problem = checkGeneratorOptions(g);
  if (!problem.empty()) return fail(problem);

  Status st;
  // Opened directly with true, because the database may still have to be created; openHostDatabase
  // passes false and then checks the schema.
  std::unique_ptr<Connection> db = openDatabase(o.db, true, st);
  if (!db) return fail("cannot open the database " + o.db + ": " + st.text);

  // The steady clock keeps a change of system time out of the measurement, which leaves out
  // opening the database.
  auto started = std::chrono::steady_clock::now();
  GeneratorSummary sum;
  st = generateCompany(*db, g, &sum);
  if (!st.ok()) return fail(st.text);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  char took[32];
  std::snprintf(took, sizeof took, "%.1f", seconds);
  std::cout << "generated company: " << sum.employees << " employees, " << sum.acuRows
            << " payroll rows (ACU) from " << isoDate(sum.payrollFrom) << " to " << isoDate(sum.periodTo) << ", "
            << sum.otherRows << " other rows, seed " << o.seed << ", in " << took << " s\n";
  std::cout << "database: " << db->describe() << "\n";
  std::cout << "run: srfs4 run --db DB --concept " << kSampleConcept << " --from " << isoDate(sum.periodFrom)
            << " --to " << isoDate(sum.periodTo) << " --web --out DIR\n";
  return kExitOk;
}

}  // namespace

void addGenCommand(CLI::App& app, Action& action, const Lang& lang) {
  // The parser keeps references to these fields after this function returns, so the options live
  // on the heap, shared by callback and action.
  auto o = std::make_shared<GenOptions>();
  CLI::App* cmd = app.add_subcommand("gen", "write a generated company of N employees for load tests");
  cmd->add_option("--db", o->db, "SQLite file (created when missing) or PostgreSQL connection string")->required();
  cmd->add_option("--employees", o->employees, "number of employees")->required();
  cmd->add_option("--months", o->months, "months of payroll, ending with the window's last month (default 18)");
  cmd->add_option("--seed", o->seed, "seed of the random data (default 1); the same seed gives the same company");
  cmd->callback([o, &action]() { action = [o]() { return genCommand(*o); }; });
}

}  // namespace srfs4::app
