// Starting a run: the one way every command and the web process run SRFS4.
// launchRun attaches the host, applies the settings, calls SRFS4, commits,
// and judges what happened in one outcome: how far the run got, what it
// calculated and skipped, which writes failed (log lines apart from
// results), and which files it left behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run.h"
#include "history/summary.h"
#include "i18n/lang.h"
#include "run/run_settings.h"

namespace srfs4 {

class Connection;
struct RunOutcome;

// What a caller may do around the procedure, on the same Run.
struct RunHooks {
  // After the settings are applied, before SRFS4 (count the selection for a
  // progress bar, mark the log, tune the host session).
  std::function<void(Run&)> beforeRun;
  // After the settings are applied and the database is found writable,
  // before beforeRun: a status that is not ok ends the launch there, as a
  // setup failure (nothing ran). The check of the company's set-up.
  std::function<Status(Run&)> mayStart;
  // After SRFS4 has returned and its writes are committed, before the
  // outcome is judged (read the run's figures, write more of its own).
  std::function<void(Run&)> afterRun;
  // Before the report a web run draws after its employees, when nothing has
  // failed so far: the outcome up to there (its employees stored, the export
  // file and the workbook complete, the summary of changes so far). The
  // launch's own outcome still includes the report's.
  std::function<void(const RunOutcome&)> resultsReady;
  // Where the run says how far it got, for a watcher on another thread
  // (null: nobody watches). It must outlive the launch.
  RunProgress* watch = nullptr;
};

// One file the run left behind.
struct RunFile {
  std::string kind;  // "export", "workbook", "report", "page" (a page copy of MetaFile), "index"
  std::string path;
};

// What the procedure told of the run as a whole, as figures; its log says
// it in its own words ("Fechas para el recalculo MAL DEFINIDAS", "Tabla
// ESSO ValorUVT No encontrado", "Calculos no realizados"), a caller in the
// reader's language.
struct ProcedureNotices {
  bool periodMissing = false;     // the period has no first or no last day
  bool uvtMissing = false;        // ESSO has no UVT value for `taxYear`
  std::string taxYear;            // SYF:ANO
  bool nobodyCalculated = false;  // the selection was gone through and nobody was calculated
  long selected = 0;              // ... of the employees it held
};

// What became of a run. Read failure() for the one line to show; ok() when
// there is none. New kinds of failure are added as fields here and as a
// case of failure(), so that every caller reports them alike.
struct RunOutcome {
  // ---- How far the run got ----
  Status setup;             // the settings could not be applied: nothing ran
  std::string stopped;      // the run stopped part-way (its exception's text)
  bool ended = false;       // the user ended the run at a stop message ...
  std::string stopMessage;  // ... this one
  int periodError = 0;      // the period or the UVT was unusable: nobody was processed
  // Nobody was calculated because of the run's set-up: why the pass stopped
  // before its first employee (with the year, the tax class or the
  // database's error it names), or how many employees were selected when
  // every one of them ended in an error. A failure.
  SetupStop setupStop = SetupStop::None;
  std::string setupStopValue;
  long allInError = 0;
  // The selection was read and holds nobody: not a failure, said apart.
  bool emptySelection = false;

  ProcedureNotices notices;

  // ---- Employees ----
  long selected = 0;    // rows of the selection processed
  long calculated = 0;  // employees that reached the printing step
  long skipped = 0;     // selected, but passed by a skip rule

  // ---- Writes to the database ----
  std::string lostTransaction;  // why a commit failed: the employees since the last commit are lost
  Status lostCause;             // the database's own answer behind it (ok: not known)
  std::string lostEmployee;     // the employee whose history could not be stored, if that was it
  // What the answer means for the way out: a damaged database is not mended
  // by running again, a full disk needs room first.
  enum class Lost { Other, Damaged, DiskFull } lostKind = Lost::Other;
  long failedResults = 0;       // employee updates and variables, commits, rolled-back transactions
  Status firstFailedResult;
  long failedLogLines = 0;  // lines of the log tables RRU and RRUI
  Status firstFailedLogLine;

  // ---- Files ----
  std::string outputFailure;   // the first file that could not be written whole (not kept)
  std::vector<RunFile> files;  // written and present, in the order written
  std::vector<std::string>
      fileFailures;  // one line each: a file the run should have left and did not

  // ---- The history (a run with RunSettings::record) ----
  long long runId = 0;         // the run's id in the history (0: not recorded)
  bool simulation = false;     // nothing was stored: the summary says what would have been
  history::Summary summary;    // employees read, calculated, skipped by rule; changes; mean, median
  std::string historyFailure;  // the end of the run could not be stored in the history
  // A run that commits once (an approval, a stored run confirmed) and did
  // not: why (the approval's differences, a decision taken meanwhile, the
  // answer no); nothing of it was stored.
  std::string refusedAtEnd;
  bool declined = false;                // the answer to "store?" was no
  bool semesterClosed = false;          // refused: a stored run covers the semester
  std::vector<std::string> differing;  // an approval: employees not as simulated

  // The path of the first file of that kind, "" when none.
  std::string file(std::string_view kind) const;

  Lang lang = Lang::english();  // of the settings: the language of failure()

  // Why the pass stopped before its first employee, in `lang` ("" when it
  // did not): the reason failure() gives.
  std::string setupStopText() const;
  // The lost transaction in `lang`, with the database's words and the way out.
  std::string lostTransactionText() const;

  // The one line that says what failed and what to do ("" when nothing
  // did). `logHint` is where the user reads the run's log ("" names the
  // command "srfs4 log").
  std::string failure(std::string_view logHint = {}) const;
  bool ok() const { return failure().empty(); }
};

// Runs SRFS4 over `db` with the settings. `ui` answers the run's questions
// (nullptr: nobody to ask). A run that stops with an exception is caught and
// told in the outcome; the employees committed before stay committed.
RunOutcome launchRun(Connection& db, const RunSettings& settings, Ui* ui = nullptr,
                     const RunHooks& hooks = {});

}  // namespace srfs4
