// srfs4 history --db DB [--runs | --run ID | --employee CODE]: the runs one a
// line (their id first), one run with its summary of changes, or one
// employee's semesters a row each; the runs and an employee's semesters also
// as a CSV file or a workbook (--format csv|xlsx, --out FILE).
#include <iostream>
#include <memory>
#include <set>

#include "cli/commands.h"
#include "cli/history_export.h"
#include "cli/terminal_text.h"
#include "core/text.h"
#include "history/change_chain.h"
#include "history/employee_semesters.h"
#include "history/history_tables.h"
#include "history/run_lock.h"
#include "history/run_record.h"
#include "history/semester_text.h"
#include "history/summary_text.h"
#include "host/connection.h"
#include "host/employee_names.h"
#include "run/export_columns.h"
#include "run/table_file.h"

namespace srfs4::app {

namespace {

struct HistoryOptions {
  std::string db;
  std::string employee;
  long long run = 0;
  bool runs = false;
  std::string format = "text";  // text, csv, xlsx
  std::string out;              // the file of csv or xlsx ("" for csv: standard output)
};

// The table written as asked: a CSV file (or standard output), or a workbook.
int writeTable(const Table& table, const HistoryOptions& o, const Lang& lang) {
  Status st;
  if (o.format == "xlsx") {
    st = writeTableWorkbook(table, lang, o.out);
  } else if (o.out.empty()) {
    std::cout << tableCsv(table, lang);
    std::cout.flush();
    if (!std::cout) return fail(tr(lang, "the CSV file could not be written to standard output"));
    return kExitOk;
  } else {
    st = writeTableCsv(table, lang, o.out);
  }
  if (!st.ok()) return fail(st.text);
  std::cout << trf(lang, "written: {}", o.out) << "\n";
  return kExitOk;
}

// The runs still marked "running" whose process goes on (each holds its
// mark while it goes); the others were killed part way, and their history
// holds the employees they committed.
std::set<long long> goingRuns(Connection& db, const std::string& dbName,
                              const std::vector<history::RunRecord*>& runs, const Lang& lang,
                              Status& st) {
  std::vector<long long> running;
  for (const history::RunRecord* run : runs)
    if (run->outcome == history::kRunning) running.push_back(run->id);
  return history::markedRuns(db, dbName, running, lang, st);
}

// What is read of a run when the history is shown, not stored with it: how
// many employees still hold its values, and for a run killed part way the
// changes it committed (its row was never given its end).
Status addStanding(Connection& db, const std::string& dbName,
                   std::vector<history::RunRecord*> runs, const Lang& lang) {
  Status st;
  std::map<long long, long long> holding = history::stillHolding(db, st);
  if (!st.ok()) return st;
  const std::set<long long> going = goingRuns(db, dbName, runs, lang, st);
  if (!st.ok()) return st;
  for (history::RunRecord* run : runs) {
    if (run->kind != history::RunKind::Real) continue;
    run->holding = holding.count(run->id) ? holding[run->id] : 0;
    if (run->outcome == history::kRunning && going.count(run->id) == 0) {
      run->outcome = "interrupted";
      run->summary.updated = history::committedChanges(db, run->id, st);
      if (!st.ok()) return st;
      if (history::procedureChangesKept(db, st))
        run->summary.procedures = history::committedProcedureMoves(db, run->id, {}, st);
      if (!st.ok()) return st;
    }
  }
  return st;
}

// Whether EMP holds the employee (codes compare with trailing blanks
// ignored); a read that fails counts as holding it, so that only a code
// that is surely unknown is refused.
bool employeeInEmp(Connection& db, const std::string& code) {
  Status st;
  auto cur = db.select("SELECT COUNT(*) FROM EMP WHERE RTRIM(EMPLEADO) = ?", {Param::of(code)}, st);
  if (!cur || !cur->next(st)) return true;
  return cur->text(0) != "0";
}

// A code that is neither in EMP nor in the history: a slip, said as such.
int unknownEmployee(const std::string& code, const Lang& lang) {
  return fail(trf(lang,
                  "there is no employee {} in EMP, and no run of the history changed one by "
                  "that code: check the code",
                  code));
}

int historyCommand(const HistoryOptions& o, const Lang& lang, const TimeZone& zone) {
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  if (refuseNotUtf8Code("--employee", o.employee, *db, lang) != kExitOk) return kExitUsage;
  // Reading creates nothing: a database no run has recorded has no history.
  Status st;
  if (!history::historyTablesExist(*db, st)) {
    if (!st.ok()) return fail(trf(lang, "cannot read the history: {}", st.text));
    if (o.run != 0)
      return fail(
          trf(lang, "there is no run {} in the history; srfs4 history --runs lists them", o.run));
    if (!o.employee.empty() && !employeeInEmp(*db, clip(o.employee)))
      return unknownEmployee(clip(o.employee), lang);
    std::cout << (o.employee.empty()
                      ? tr(lang, "no run in the history yet")
                      : trf(lang, "employee {}: no run of the history changed it", o.employee))
              << "\n";
    return kExitOk;
  }

  if (!o.employee.empty()) {
    const history::EmployeeRecord record = history::readEmployeeRecord(*db, o.employee, st);
    if (!st.ok())
      return fail(trf(lang, "cannot read the history (table {}): {}", "SRFS4_CHANGE", st.text));
    const auto rows = history::employeeSemesters(record, columnOf("BASE UVT"));
    const std::string code = clip(o.employee);
    if (rows.empty() && !employeeInEmp(*db, code)) return unknownEmployee(code, lang);
    const auto names = fullNames(*db, {code});
    const std::string name = names.count(code) ? names.at(code) : "";
    if (o.format != "text") return writeTable(employeeTable(code, name, rows, lang, zone), o, lang);
    for (const std::string& line : history::employeeLines(code, name, rows, lang, zone))
      std::cout << escapeControls(line) << "\n";
    return kExitOk;
  }

  if (o.run != 0) {
    std::optional<history::RunRecord> run = history::readRun(*db, o.run, st);
    if (!st.ok())
      return fail(trf(lang, "cannot read the history (table {}): {}", "SRFS4_RUN", st.text));
    if (!run)
      return fail(
          trf(lang, "there is no run {} in the history; srfs4 history --runs lists them", o.run));
    st = addStanding(*db, o.db, {&*run}, lang);
    if (!st.ok())
      return fail(trf(lang, "cannot read the history (table {}): {}", "SRFS4_CHANGE", st.text));
    std::cout << escapeControls(history::runLine(*run, lang, zone)) << "\n";
    if (run->kind == history::RunKind::Undo) {
      for (const auto& [employee, why] : run->leftAlone)
        std::cout << escapeControls(validUtf8(trf(lang, "  left alone {}: {}", employee, why)))
                  << "\n";
    } else {
      for (const std::string& line :
           history::summaryLines(run->summary, run->kind == history::RunKind::Simulation, lang))
        std::cout << escapeControls(line) << "\n";
    }
    if (!run->exportFile.empty())
      std::cout << trf(lang, "export file: {}", run->exportFile) << "\n";
    return kExitOk;
  }

  std::vector<history::RunRecord> runs = history::listRuns(*db, st);
  if (!st.ok())
    return fail(trf(lang, "cannot read the history (table {}): {}", "SRFS4_RUN", st.text));
  if (runs.empty()) std::cout << tr(lang, "no run in the history yet") << "\n";
  std::vector<history::RunRecord*> all;
  for (history::RunRecord& run : runs) all.push_back(&run);
  st = addStanding(*db, o.db, all, lang);
  if (!st.ok())
    return fail(trf(lang, "cannot read the history (table {}): {}", "SRFS4_CHANGE", st.text));
  // Codes, names, filters and messages are texts of the database: their
  // control characters are shown, not obeyed by the terminal.
  const auto reviews = history::allReviews(*db, st);
  if (!st.ok())
    return fail(trf(lang, "cannot read the history (table {}): {}", "SRFS4_REVIEW", st.text));
  if (o.format != "text") return writeTable(runsTable(runs, reviews, lang, zone), o, lang);
  const auto undone = history::undoneRuns(runs);
  static const std::vector<history::Review> kNone;
  if (!runs.empty()) {
    std::cout << tr(lang, "semesters:") << "\n";
    for (const std::string& line : history::semesterLines(runs, reviews, lang, zone))
      std::cout << "  " << escapeControls(line) << "\n";
    std::cout << tr(lang, "runs:") << "\n";
  }
  for (const history::RunRecord& run : runs) {
    auto rv = reviews.find(run.id);
    const std::vector<history::Review>& list = rv == reviews.end() ? kNone : rv->second;
    const std::string state = history::runState(run, list, undone.count(run.id) != 0);
    std::string line = history::runLine(run, lang, zone);
    if (!state.empty() && state != "failed")
      line += "  [" + history::stateText(state, list, lang, zone) + "]";
    std::cout << escapeControls(line) << "\n";
  }
  return kExitOk;
}

}  // namespace

void addHistoryCommand(CLI::App& app, Action& action, const Lang& lang, const TimeZone& zone) {
  auto o = std::make_shared<HistoryOptions>();
  CLI::App* cmd = app.add_subcommand(
      "history",
      tr(lang, "the runs and what they stored: every run, one run's summary, or one employee"));
  cmd->add_option("--db", o->db, tr(lang, "SQLite file or PostgreSQL connection string"))
      ->required();
  auto* runs = cmd->add_flag("--runs", o->runs,
                             tr(lang, "every run, one a line, its id first (the default)"));
  auto* run = cmd->add_option("--run", o->run, tr(lang, "one run with its summary of changes"));
  auto* employee =
      cmd->add_option("--employee", o->employee, tr(lang, "one employee's semesters, a row each, with its full name"));
  runs->excludes(run)->excludes(employee);
  run->excludes(employee);
  cmd->add_option("--format", o->format,
                  tr(lang,
                     "text (the default), csv or xlsx: the runs or the employee's semesters as a "
                     "file for a spreadsheet. The CSV file is written as Excel opens it in the "
                     "language of --lang: in Spanish ';' between fields, a decimal comma and dates "
                     "dd/mm/aaaa; in English ',' with a decimal point and dates YYYY-MM-DD; UTF-8 "
                     "with its mark, numbers not grouped, codes of digits as =\"001\". The "
                     "workbook holds numbers and dates as such"));
  cmd->add_option("--out", o->out,
                  tr(lang, "the file to write with --format csv (else standard output) or xlsx "
                           "(required)"));
  cmd->callback([o, lang, &zone, &action] {
    action = [o, lang, &zone] {
      if (o->format != "text" && o->format != "csv" && o->format != "xlsx")
        return fail(trf(lang, "--format {}: use text, csv or xlsx", o->format));
      if (o->format == "text" && !o->out.empty())
        return fail(tr(lang, "--out needs --format csv or --format xlsx"));
      if (o->format == "xlsx" && o->out.empty())
        return fail(tr(lang, "--format xlsx needs a file: give --out FILE.xlsx"));
      if (o->format != "text" && o->run != 0)
        return fail(tr(lang, "--format csv and xlsx export --runs or --employee, not --run"));
      return historyCommand(*o, lang, zone);
    };
  });
}

}  // namespace srfs4::app
