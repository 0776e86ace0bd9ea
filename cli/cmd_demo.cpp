// srfs4 demo: builds the sample company in a fresh database and runs the June
// recalculation over it as the web process would, then sums up the result.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/terminal_ui.h"
#include "company/sample_company.h"
#include "core/daynum.h"
#include "core/export_line.h"
#include "host/connection.h"
#include "host/host.h"
#include "host/pg_connection.h"
#include "i18n/local_format.h"
#include "i18n/system_error.h"
#include "run/export_columns.h"
#include "run/launcher.h"

namespace srfs4::app {

namespace {

struct DemoOptions {
  std::string db;  // "" = demo.db in `out`
  std::string out = "demo-out";
  Lang lang = Lang::english();
};

// Removes an SQLite file and its journals so that the demo starts afresh.
bool removeSqliteFile(const std::string& path, std::string& error, const Lang& lang) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::error_code ec;
    std::filesystem::remove(path + suffix, ec);
    if (ec) {
      error = trf(lang, "cannot remove {}: {}", path + suffix, ec.message());
      return false;
    }
  }
  return true;
}

// The employee codes of the export file's detail lines (the header skipped).
std::vector<std::string> exportedEmployees(const std::string& path) {
  std::vector<std::string> codes;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool header = true;
  const std::size_t column = columnOf("EMPLEADO");
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    const std::string_view code = exportField(line, column);
    if (!code.empty()) codes.emplace_back(code);
  }
  return codes;
}

int demoCommand(const DemoOptions& o) {
  const Lang& lang = o.lang;
  std::error_code ec;
  if (!o.out.empty()) {
    std::filesystem::create_directories(o.out, ec);
    if (ec)
      return fail(trf(lang, "cannot create the folder {}",
                      o.out + ": " + systemErrorText(lang, ec.value())));
  }
  std::string dbName =
      o.db.empty() ? (std::filesystem::path(o.out.empty() ? "." : o.out) / "demo.db").string()
                   : o.db;
  bool postgres = isPostgresConnectionString(dbName);
  std::string error;
  if (!postgres && !removeSqliteFile(dbName, error, lang)) return fail(error);

  Status st;
  std::unique_ptr<Connection> db = openDatabase(dbName, true, st, lang);
  if (!db) return fail(trf(lang, "cannot open the database {}: {}", dbName, st.text));
  st = createSchema(*db, lang);
  if (!st.ok())
    return fail(trf(lang, "cannot create the tables in {}: {}", db->describeIn(lang), st.text));
  if (postgres) {
    // A server database cannot be recreated here: it must be empty.
    auto cur = db->select("SELECT COUNT(*) FROM EMP", {}, st);
    if (!cur || !cur->next(st) || cur->real(0) > 0)
      return fail(trf(lang, "the database {} already holds employees; the demo needs an empty one",
                      db->describeIn(lang)));
  }

  SamplePeriod period = samplePeriod();
  st = buildSampleCompany(*db, period.from, period.to);
  if (!st.ok()) return fail(st.text);

  TerminalUi::Options uo;
  uo.lang = o.lang;
  TerminalUi ui(uo, std::cin, std::cerr);
  RunSettings s;
  s.conceptCode = kSampleConcept;
  s.from = period.from;
  s.to = period.to;
  s.user = "demo";
  s.outDir = o.out;
  s.web = true;
  s.lang = o.lang;
  s.reportAfterRun = true;  // the report a web run does not print, from its results
  // A real run that stores percentages: recorded in the history like any other.
  s.record = true;
  s.dbName = dbName;
  const RunOutcome out = launchRun(*db, s, &ui);
  if (!out.ok()) return fail(out.failure("srfs4 log --db " + hidePasswords(dbName)));
  const std::string exportPath = out.file("export");

  // The new percentages as stored in the employee records of those calculated.
  std::vector<double> percents;
  for (const std::string& code : exportedEmployees(exportPath)) {
    auto cur = db->select("SELECT PORC_RET FROM EMP WHERE EMPLEADO = ?", {Param::of(code)}, st);
    if (cur && cur->next(st)) percents.push_back(cur->real(0));
  }
  std::sort(percents.begin(), percents.end());

  const std::string shownName = hidePasswords(dbName);  // a connection string may hold one
  std::cout << trf(lang, "sample company: {}", shownName) << "\n";
  std::cout << trf(lang, "run: concept {}, period {} to {}, year {}, web mode", kSampleConcept,
                   localDate(lang, period.from), localDate(lang, period.to), yearOf(period.to))
            << "\n";
  std::cout << trf(lang, "employees calculated: {}", localCount(lang, out.calculated)) << "\n";
  if (!percents.empty()) {
    std::size_t n = percents.size();
    double median = n % 2 == 1 ? percents[n / 2] : (percents[n / 2 - 1] + percents[n / 2]) / 2;
    std::cout << trf(lang, "new withholding percentage: lowest {}, median {}, highest {}",
                     localPercent(lang, percents.front()), localPercent(lang, median),
                     localPercent(lang, percents.back()))
              << "\n";
  }
  std::cout << trf(lang, "export file: {}", exportPath) << "\n";
  std::cout << trf(lang, "workbook: {}", out.file("workbook")) << "\n";
  std::cout << trf(lang, "report: {} (drawn after the web run)", out.file("report")) << "\n";
  std::cout << trf(lang, "log: {}", "srfs4 log --db " + shownName) << "\n";
  return kExitOk;
}

}  // namespace

void addDemoCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<DemoOptions>();
  CLI::App* cmd = app.add_subcommand(
      "demo", tr(lang, "build a sample company and run the June recalculation on it"));
  cmd->add_option("--db", o->db,
                  tr(lang,
                     "database to create (default: demo.db in --out); an SQLite file is "
                     "replaced"));
  cmd->add_option("--out", o->out, tr(lang, "output folder (default: demo-out)"));
  cmd->callback([o, lang, &action]() {
    o->lang = lang;
    action = [o]() { return demoCommand(*o); };
  });
}

}  // namespace srfs4::app
