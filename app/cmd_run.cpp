// srfs4 run: sets the host globals from the command line and calls SRFS4.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "app/commands.h"
#include "app/run_command.h"
#include "app/terminal_ui.h"
#include "core/daynum.h"
#include "core/text.h"
#include "host/connection.h"
#include "host/pg_connection.h"
#include "host/host.h"
#include "run/driver.h"
#include "run/run_settings.h"

namespace srfs4::app {

namespace {

// Prepares a Run from the command line, calls SRFS4 on it and judges the outcome from the fields
// the run leaves behind. Options that can be refused without a database are checked first, then
// the database is opened and tested for writing, and only then are host, user interface and
// settings attached. SRFS4 returns nothing, so commitFailure, failedWrites and the Run's own error
// fields are read afterwards, and the first trouble found decides the message. Files and counts
// are printed only when none was found.
std::string loginName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
    return pw->pw_name;
  if (const char* u = std::getenv("USER"); u != nullptr) return u;
  return {};
}


}  // namespace

// Cuts the list at commas and strips blanks on both sides; pieces with nothing left are dropped. "
// E1, ,E2 " gives E1 and E2, and a list of commas alone gives no codes, which runCommand refuses.
std::vector<std::string> splitEmployees(const std::string& list) {
  std::vector<std::string> codes;
  std::size_t start = 0;
  // The test is <= because a list without a further comma sets comma to size(), so start becomes
  // size() + 1 and ends the loop.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string code = clip(list.substr(start, comma - start));
    std::size_t first = code.find_first_not_of(' ');
    if (first != std::string::npos) codes.push_back(code.substr(first));
    start = comma + 1;
  }
  return codes;
}

// Builds the SQL condition on EMP.EMPLEADO from the codes. It expects at least one code, as an
// empty list would leave "IN ()"; runCommand calls it only when there are some.
std::string employeeFilter(Run& r, const std::vector<std::string>& codes) {
  std::string filter = "EMP.EMPLEADO IN (";
  // Each code once, as the keys compare it (trailing blanks ignored, and
  // without the NUL characters a literal cannot hold): SQLite 3.40 reports
  // "database disk image is malformed" for an IN list over a key with
  // trailing-blank collation that holds two such equal texts.
  std::set<std::string> listed;
  for (const std::string& code : codes) {
    std::string key;
    for (char c : code)
      if (c != '\0') key.push_back(c);
    // The set holds the cleaned keys, so "E1" and "E1 " count as one and only the first is
    // written.
    if (!listed.insert(clip(key)).second) continue;
    // The insert has already happened, so a size above 1 means an earlier code stands in the list
    // and needs a comma after it.
    if (listed.size() > 1) filter += ", ";
    filter += FNSQLFMT(r, code);
  }
  return filter + ")";
}

int runCommand(const RunOptions& o) {
  RunSettings s;
  std::string error;
  if (!readPeriodOptions(o.from, o.to, o.year, s.from, s.to, error, Lang::english())) return fail(error);
  std::string dest;
  if (!o.dest.empty()) {
    // destinationName returns an empty text for a name it does not know, which is why an empty
    // --dest is kept out of this test.
    dest = TerminalUi::destinationName(o.dest);
    if (dest.empty())
      return fail("--dest '" + o.dest + "' is not one of impresora, disco, archivo, metafile");
  }
  std::vector<std::string> codes;
  if (!o.employees.empty()) {
    codes = splitEmployees(o.employees);
    if (codes.empty()) return fail("--employees names no employee");
  }
  if (o.copies < 1) return fail("--copies must be at least 1");

  TerminalUi::Options uo;
  // --yes is looked at first; the parser refuses it together with --no. With neither, questions
  // are asked.
  uo.answers = o.yes ? TerminalUi::Answers::Yes
                     : o.no ? TerminalUi::Answers::No : TerminalUi::Answers::Ask;
  uo.destination = dest;
  uo.tmpfile = o.tmpfile;
  uo.lang = o.lang;
  uo = TerminalUi::detect(uo);
  // Without a device, a web run or a terminal there is nobody to ask where the output goes, so the
  // run stops before the database is opened.
  if (!o.web && dest.empty() && !uo.interactiveInput)
    return fail("no output device: give --dest (or --web); standard input is not a terminal");

  std::unique_ptr<Connection> db = openHostDatabase(o.db, Lang::english());
  if (!db) return kExitUsage;
  Status st;
  // A database the run cannot write (read-only, or locked by another writer
  // past the wait) would lose every result: refused before the run.
  st = db->begin();
  // The condition matches no row, so nothing is deleted, yet the database has to grant write
  // access to execute it.
  if (st.ok()) st = db->execute("DELETE FROM RRU WHERE 1 = 0");
  // Rolled back whether or not the test succeeded, so the run does not start inside this
  // transaction.
  db->rollback();
  if (!st.ok()) return fail("the database " + o.db + " cannot be written: " + st.text);

  Run r;
  r.db = db.get();
  attachHost(r);
  // db and ui are locals that the Run only points to; both have to stay alive until the last use
  // of r below.
  TerminalUi ui(uo, std::cin, std::cerr);
  r.ui = &ui;

  s.conceptCode = o.conceptCode;
  s.year = o.year;
  // Codes take the place of --filter. The filter is built here and not earlier because FNSQLFMT
  // needs the Run.
  s.filter = codes.empty() ? o.filter : employeeFilter(r, codes);
  s.user = o.user.empty() ? loginName() : o.user;
  s.outDir = o.out;
  s.web = o.web;
  s.dest = dest;
  s.tmpfile = o.tmpfile;
  s.copies = o.copies;
  s.font = o.font;
  s.fontSize = o.fontSize;
  s.landscape = o.landscape;
  s.printer = o.printer;
  st = applySettings(r, s);
  if (!st.ok()) return fail(st.text);

  SRFS4(r);

  // Asked first, since a failed commit means that results already counted were not saved.
  if (std::string why = commitFailure(r); !why.empty())
    return fail("the run's last employees could not be saved (" + why +
                "); the employees saved before stay saved, run it again");
  if (r.endRequested) return fail("the run was ended at a stop message; see srfs4 log");
  std::error_code ec;
  Status lost;
  // lost receives the first failed write; its table is added to the message only when known.
  if (long n = failedWrites(r, &lost); n > 0)
    return fail(std::to_string(n) + (n == 1 ? " write" : " writes") +
                " to the database failed (the first: " + lost.text +
                (lost.table.empty() ? "" : " in " + lost.table) +
                "); the run's results are not all stored");
  // An output file that could not be written whole is not kept; the
  // employees' results were committed before the files were closed.
  if (!r.outputFailure.empty())
    return fail(r.outputFailure + "; the results of the " + std::to_string(r.wb.employeeCounter) +
                " employees calculated are stored in the database; make room or pick another "
                "--out and run it again");
  // A web run must leave an export file, so its absence is an error here; further down, in other
  // modes, a file that does not exist is just not mentioned. The error code argument keeps the
  // file checks from throwing.
  if (o.web && !std::filesystem::is_regular_file(r.exportPath, ec))
    return fail("the export file " + r.exportPath + " could not be written; see srfs4 log");
  if (!r.workbookError.empty())
    return fail(r.workbookError + "; the export file " + r.exportPath + " is complete");
  std::cout << "employees calculated: " << r.wb.employeeCounter << "\n";
  // Zero employees still ends with kExitOk. The hint repeats the database name, so hidePasswords
  // is applied before it is printed.
  if (r.wb.employeeCounter == 0)
    std::cout << "nobody was calculated; the log says why: srfs4 log --db " << hidePasswords(o.db)
              << " --tail 20\n";
  if (!r.exportPath.empty() && std::filesystem::exists(r.exportPath, ec))
    std::cout << "export file: " << r.exportPath << "\n";
  if (!r.workbookPath.empty()) std::cout << "workbook: " << r.workbookPath << "\n";
  if (!r.reportPath.empty() && std::filesystem::exists(r.reportPath, ec))
    std::cout << "report: " << r.reportPath << "\n";
  return kExitOk;
}

void addRunCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "recalculate the withholding percentage (SRFS4)");
  addPeriodOptions(*cmd, o->db, o->conceptCode, o->from, o->to, o->year, lang);
  auto* filter = cmd->add_option("--filter", o->filter, "SQL condition selecting employees");
  auto* employees =
      cmd->add_option("--employees", o->employees, "employee codes, separated by commas");
  // Each option excludes the other because both end up in the one filter setting.
  filter->excludes(employees);
  employees->excludes(filter);
  cmd->add_option("--dest", o->dest, "output device: impresora, disco, archivo or metafile");
  cmd->add_option("--tmpfile", o->tmpfile, "output file of an interactive run (SYF:TMPFILE)");
  cmd->add_flag("--web", o->web, "run as the web process: no questions, export file in --out");
  cmd->add_option("--out", o->out, "output folder (default: the current folder)");
  cmd->add_option("--user", o->user, "user name (default: the login name)");
  auto* yes = cmd->add_flag("--yes", o->yes, "answer every question with yes");
  auto* no = cmd->add_flag("--no", o->no, "answer every question with no");
  yes->excludes(no);
  no->excludes(yes);
  cmd->add_option("--copies", o->copies, "printed copies (default 1)");
  cmd->add_option("--font", o->font, "typeface replacing the report's font");
  cmd->add_option("--font-size", o->fontSize, "size in points of --font (default 8)");
  cmd->add_flag("--landscape", o->landscape, "landscape report (taller page body)");
  cmd->add_option("--printer", o->printer, "printer for lp (default: the system's)");
  cmd->callback([o, lang, &action]() {
    o->lang = lang;
    action = [o]() { return runCommand(*o); };
  });
}

}  // namespace srfs4::app
