// srfs4 run: sets the host globals from the command line and calls SRFS4.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/interrupt_watch.h"
#include "cli/run_command.h"
#include "cli/run_precheck.h"
#include "cli/terminal_text.h"
#include "cli/terminal_ui.h"
#include "core/daynum.h"
#include "core/text.h"
#include "history/summary_text.h"
#include "host/connection.h"
#include "host/host.h"
#include "host/pg_connection.h"
#include "i18n/local_format.h"
#include "run/launcher.h"
#include "run/report.h"
#include "setup/uvt_year.h"

namespace srfs4::app {

// Turns the command line into RunSettings, launches the run and reports its outcome. Options that
// need no database are checked first; then the connection is opened, the texts are checked with
// it, and its lock wait and statement timeout are set before launchRun uses it. The launcher calls
// back into this code to check the set-up, to confirm the storing and to print notices. Some of
// those callbacks refer to locals of runCommand, so they must not be kept after it returns.
std::string loginName() {
  // The account of the effective user id comes first; USER is the fallback when that id has no
  // entry. The name is copied into the returned string at once, because a later getpwuid call may
  // overwrite the library's buffer. The result is empty when neither source gives a name.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
    return pw->pw_name;
  if (const char* u = std::getenv("USER"); u != nullptr) return u;
  return {};
}

// Cuts the list at its commas, drops the blanks before each code and skips empty parts: "E1,
// E2,,E3" gives E1, E2 and E3. Order and duplicates stay as typed.
std::vector<std::string> splitEmployees(const std::string& list) {
  std::vector<std::string> codes;
  std::size_t start = 0;
  // The loop also runs with start equal to the size, where substr still allows an empty part. For
  // "E1," the second pass starts at 3, finds nothing and sets start to 4, which ends the loop.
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

int runCommand(const RunOptions& o) {
  const Lang& lang = o.lang;
  RunSettings s;
  std::string error;
  // Also fills s.from and s.to, which the set-up check and the UVT lines use later.
  if (!readPeriodOptions(o.from, o.to, o.year, s.from, s.to, error, lang)) return fail(error);
  std::string dest;
  // From here on an empty dest means that no device was given. An unknown name comes back empty
  // too, so it has to be refused here or it would pass for a missing option.
  if (!o.dest.empty()) {
    dest = TerminalUi::destinationName(o.dest);
    if (dest.empty())
      return fail(
          trf(lang, "--dest '{}' is not one of impresora, disco, archivo, metafile", o.dest));
  }
  std::vector<std::string> codes;
  if (!o.employees.empty()) {
    codes = splitEmployees(o.employees);
    // A list such as "," holds no code. Passed on, its empty vector would look the same as no
    // --employees at all, and the run would not be limited to anybody.
    if (codes.empty()) return fail(tr(lang, "--employees names no employee"));
  }
  if (o.copies < 1) return fail(tr(lang, "--copies must be at least 1"));
  if (o.jobs < 0 || o.jobs > kMostReportJobs)
    return fail(trf(lang, "--jobs must be a number of threads from 1 to {} (0: the machine's cores)",
                    kMostReportJobs));

  TerminalUi::Options uo;
  uo.answers = o.yes  ? TerminalUi::Answers::Yes
               : o.no ? TerminalUi::Answers::No
                      : TerminalUi::Answers::Ask;
  uo.destination = dest;
  uo.tmpfile = o.tmpfile;
  uo.lang = o.lang;
  // interactiveInput is used only after this call. It decides whether --dest may be missing,
  // whether the set-up check may ask, and whether storing has to be confirmed.
  uo = TerminalUi::detect(uo);
  if (!o.web && dest.empty() && !uo.interactiveInput)
    return fail(
        tr(lang, "no output device: give --dest (or --web); standard input is not a terminal"));

  // Negative times are refused before durations are made of them for the connection; 0 is accepted
  // for both.
  if (o.lockWait < 0) return fail(tr(lang, "--lock-wait must be 0 or more seconds"));
  if (o.statementTimeout < 0)
    return fail(tr(lang, "--statement-timeout must be 0 or more seconds"));
  std::unique_ptr<Connection> db = openHostDatabase(o.db, lang);
  if (!db) return kExitUsage;
  // These checks take the connection, so they can only follow its opening. Each has printed its
  // own reason when it refuses, and only the exit status is left to return.
  if (refuseNotUtf8Code("--concept", o.conceptCode, *db, lang) != kExitOk) return kExitUsage;
  if (refuseNotUtf8Code("--employees", o.employees, *db, lang) != kExitOk) return kExitUsage;
  if (refuseNotUtf8Text("--user", o.user, *db, lang) != kExitOk) return kExitUsage;
  if (refuseMissingPeriod(o.from, o.to, *db, lang) != kExitOk) return kExitUsage;
  // Another run writing the same database is waited for, and said.
  db->setLockWait(std::chrono::seconds(o.lockWait), [lang, &o](const std::string&) {
    std::cerr
        << "srfs4: "
        << trf(lang,
               "the database {} is being written by another program; waiting for it (up to {} s)",
               o.db, o.lockWait)
        << "\n";
  });
  // The limit belongs to the connection, so it is set before the run sends its statements. A
  // failure ends the command rather than start a run without the limit asked for.
  Status st = db->setStatementTimeout(std::chrono::seconds(o.statementTimeout));
  if (!st.ok()) return fail(trf(lang, "cannot set the statement timeout: {}", st.text));
  // A filter of the user's own as a superuser could reach outside its
  // read-only selection.
  if (!o.filter.empty()) warnIfSuperuser(*db, o.lang);
  // Ctrl-C or SIGTERM: the server stops the run's statement before the
  // program ends.
  InterruptWatch interrupts([&db] { db->interrupt(); }, lang);
  // The dialogue is given standard error, which keeps its text out of the results when standard
  // output is redirected to a file.
  TerminalUi ui(uo, std::cin, std::cerr);

  s.conceptCode = o.conceptCode;
  s.year = o.year;
  s.filter = o.filter;
  // Empty when --employees was not given; the parser refuses that option together with --filter,
  // so at most one of the two narrows the run.
  s.employees = codes;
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
  s.jobs = o.jobs;
  s.lang = o.lang;
  // The company's set-up is checked once the settings are found usable.
  RunHooks hooks;
  // The launcher calls this hook, and an error status carries the reason for the refusal back to
  // it. The command put together here is the check the user can repeat by hand, so it has the same
  // concept and period, with --year only if one was given and the passwords in the connection
  // string hidden.
  hooks.mayStart = [&](Run&) {
    const CheckRequest check{o.conceptCode, s.from, s.to, o.year};
    std::string command = "srfs4 check --db " + hidePasswords(o.db) + " --concept " +
                          o.conceptCode + " --from " + o.from + " --to " + o.to;
    if (!o.year.empty()) command += " --year " + o.year;
    std::string refusal = precheckRefusal(*db, check, {o.force, uo.interactiveInput, command}, ui,
                                          std::cerr, o.lang);
    return refusal.empty() ? Status::success() : Status::error(refusal);
  };
  s.simulate = o.simulate;
  s.again = o.again;
  // A run at a terminal asks before it stores, with what it would store;
  // without a terminal (scripts, --web) or with --yes nothing is asked.
  if (!o.simulate && !o.web && uo.interactiveInput && uo.answers == TerminalUi::Answers::Ask)
    s.confirmStore = [&ui, lang](long updated) {
      // The count is passed as a number to choose between singular and plural, and as localCount
      // text to be shown in the user's language.
      return ui.confirm(trnf(lang, "Store {} percentage?", "Store {} percentages?", updated,
                             localCount(lang, updated)),
                        false);
    };
  // Recorded in the history under the user of the command line.
  s.record = true;
  s.dbName = o.db;
  s.origin = "cli";
  // Another real run of the semester going on is waited for, and said.
  s.notice = [](const std::string& line) { std::cerr << "srfs4: " << line << std::endl; };
  const RunOutcome out = launchRun(*db, s, &ui, hooks);
  // Printed before the outcome is looked at, so the user also learns the id of a run that was
  // declined or failed after it got one.
  if (out.runId != 0)
    std::cout << (o.simulate ? trf(lang, "simulation {}", out.runId)
                             : trf(lang, "run {}", out.runId))
              << "\n";
  // A no to the question about storing is an answer and not an error: its text goes to standard
  // output and the status is kExitOk. The test stands before ok() so that this case does not end
  // in fail.
  if (out.declined) {
    std::cout << out.failure() << "\n";
    return kExitOk;
  }
  if (!out.ok()) return fail(out.failure());

  if (o.simulate) std::cout << tr(lang, "simulation: nothing was stored in EMP or EMV") << "\n";
  // The summary names employees by their codes, texts of the database: a
  // control character in one is shown, not obeyed by the terminal.
  for (const std::string& line : history::summaryLines(out.summary, o.simulate, lang))
    std::cout << escapeControls(line) << "\n";

  std::cout << trf(lang, "employees calculated: {}", localCount(lang, out.calculated)) << "\n";
  Status uvtRead;
  for (const std::string& line : uvtYearLines(uvtYearOf(*db, s.to, o.year, uvtRead), lang))
    std::cout << line << "\n";
  // Two reasons for a result without employees are kept apart. An empty selection is tested first,
  // since its count is 0 as well; otherwise people were selected but none was calculated, and the
  // user is sent to the log.
  if (out.emptySelection)
    std::cout << tr(lang,
                    "no employee matches the selection (the active employees, narrowed by "
                    "--filter or --employees): nothing was calculated")
              << "\n";
  else if (out.calculated == 0)
    std::cout << trf(lang, "nobody was calculated; the log says why: {}",
                     "srfs4 log --db " + hidePasswords(o.db) + " --tail 20")
              << "\n";
  // An empty path means there is no such file to name, so its line is left out; the same holds for
  // the workbook and the report.
  if (std::string path = out.file("export"); !path.empty())
    std::cout << trf(lang, "export file: {}", path) << "\n";
  if (std::string path = out.file("workbook"); !path.empty())
    std::cout << trf(lang, "workbook: {}", path) << "\n";
  if (std::string path = out.file("report"); !path.empty())
    std::cout << trf(lang, "report: {}", path) << "\n";
  return kExitOk;
}

void addRunCommand(CLI::App& app, Action& action, const Lang& lang) {
  // Shared because the parser writes into these fields after this function has returned, and the
  // action reads them later still.
  auto o = std::make_shared<RunOptions>();
  CLI::App* cmd =
      app.add_subcommand("run", tr(lang, "recalculate the withholding percentage (SRFS4)"));
  addPeriodOptions(*cmd, o->db, o->conceptCode, o->from, o->to, o->year, lang);
  auto* filter =
      cmd->add_option("--filter", o->filter, tr(lang, "SQL condition selecting employees"));
  auto* employees =
      cmd->add_option("--employees", o->employees, tr(lang, "employee codes, separated by commas"));
  // The parser refuses the two ways of selecting employees together, so runCommand has no rule for
  // which one wins.
  filter->excludes(employees);
  employees->excludes(filter);
  cmd->add_option("--dest", o->dest,
                  tr(lang,
                     "output device of a run at the terminal: impresora (the report, a PDF; "
                     "printed from the preview, it goes to the printer with lp), disco (the "
                     "report PDF; printed from the preview, it is written into --tmpfile), "
                     "archivo (the export file --tmpfile .txt, its workbook .xlsx "
                     "beside it, and the report PDF), metafile (the report PDF and one page "
                     "picture --tmpfile NNN.wmf a page with the index .wsy); --web writes the "
                     "export file and the workbook in --out"));
  cmd->add_option("--tmpfile", o->tmpfile,
                  tr(lang, "output file of an interactive run (SYF:TMPFILE)"));
  cmd->add_flag("--web", o->web,
                tr(lang, "run as the web process: no questions, export file in --out"));
  cmd->add_flag(
      "--simulate", o->simulate,
      tr(lang, "the whole run (export, report, log) without storing anything in EMP or EMV"));
  cmd->add_option("--out", o->out, tr(lang, "output folder (default: the current folder)"));
  cmd->add_option("--user", o->user, tr(lang, "user name (default: the login name)"));
  auto* yes = cmd->add_flag("--yes", o->yes, tr(lang, "answer every question with yes"));
  auto* no = cmd->add_flag("--no", o->no, tr(lang, "answer every question with no"));
  // This reaches only the set-up check, through precheckRefusal. Storing a period that is already
  // covered needs --again; neither option implies the other.
  cmd->add_flag("--force", o->force, tr(lang, "run even when the set-up check finds errors"));
  cmd->add_flag("--again", o->again,
                tr(lang, "store a concept and period that a stored run covers already"));
  // Without this, --yes would win silently, because runCommand tests it first.
  yes->excludes(no);
  no->excludes(yes);
  cmd->add_option("--copies", o->copies, tr(lang, "printed copies (default 1)"));
  cmd->add_option("--font", o->font, tr(lang, "typeface replacing the report's font"));
  cmd->add_option("--font-size", o->fontSize, tr(lang, "size in points of --font (default 8)"));
  cmd->add_flag("--landscape", o->landscape, tr(lang, "landscape report (taller page body)"));
  cmd->add_option("--printer", o->printer, tr(lang, "printer for lp (default: the system's)"));
  cmd->add_option("--jobs", o->jobs,
                  tr(lang,
                     "threads that compress and write the report's page pictures while its "
                     "pages are drawn (the report and its pictures are the same whatever the "
                     "number; default: the machine's cores, at most 8; 0 = that default)"));
  cmd->add_option("--lock-wait", o->lockWait,
                  tr(lang,
                     "seconds to wait for another program writing the same SQLite database "
                     "(default 120)"));
  cmd->add_option("--statement-timeout", o->statementTimeout,
                  tr(lang,
                     "seconds a PostgreSQL statement (the employee selection) may run, 0 = "
                     "no limit (default 600)"));
  cmd->callback([o, lang, &action]() {
    // runCommand gets nothing but the options, so the language must be put into them before the
    // action runs.
    o->lang = lang;
    action = [o]() { return runCommand(*o); };
  });
}

}  // namespace srfs4::app
