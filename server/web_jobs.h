// The runs of the web process: what the page asks for (checked before
// anything runs), the queue of runs (one at a time over the server's one
// database, each with its own Run and database connection), their progress,
// their results and their folders.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/web_table.h"
#include "core/drawing_turn.h"
#include "core/run_progress.h"
#include "history/summary.h"
#include "i18n/lang.h"
#include "run/launcher.h"
#include "setup/config_check.h"

namespace srfs4::app {

// What the page sends to start a run, as texts.
struct RunRequest {
  std::string conceptCode;
  std::string from, to;        // YYYY-MM-DD or empty (no date: the run reports it)
  std::string year;            // four digits or empty (the year of `to`)
  std::string employees;       // employee codes separated by commas, blanks or lines
  bool force = false;          // run even when the set-up check finds errors
  bool simulate = false;       // nothing stored: the page's first run
  std::string compareTo = {};  // the simulation (its web run id) this real run stores, or ""
  bool again = false;          // store a semester that a stored run covers already
};

// A request checked and converted: dates as day numbers, codes one by one.
struct CheckedRequest {
  std::string conceptCode;
  int32_t from = 0, to = 0;
  std::string year;
  std::vector<std::string> codes;
  bool force = false;
  Lang lang = Lang::english();  // of the page that asked: the run's messages and check
  std::string person;           // who asked (the token's holder), for the history
  bool simulate = false;
  std::string compareTo;  // a web run id, or ""
  bool again = false;     // store a semester that a stored run covers already
  // An approval: the simulation's id in the history, the reviewer's comment,
  // and the simulation's own selection (its GLO:FILTRADO as the history kept
  // it, made by the program from the page's codes or by the command line).
  long long approves = 0;
  std::string comment;
  std::string filter;
};

// Checks the texts of a request (dates, year, employee codes); the concept
// is checked against the database when the run is started. Returns "" and
// fills `out`, or the message for the page.
std::string checkRequest(const RunRequest& in, CheckedRequest& out, const Lang& lang);

// Employee codes of a list: separated by commas, blanks, tabs or line ends.
std::vector<std::string> splitCodes(const std::string& list);

// The export file read back: the titles and the fields of each line, blanks
// around each field removed.
struct ExportTable {
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> rows;
};
ExportTable readExportTable(const std::string& path);

// One run of the web process.
struct WebRun {
  enum class State { Queued, Running, Done, Failed };

  // Fixed when the run is created.
  std::string id;  // 16 hexadecimal digits
  CheckedRequest request;
  std::string folder;  // the run's own output folder
  long total = 0;      // employees the selection holds (0 = not known)

  // Written by the run's thread, read by the server under `mutex`.
  mutable std::mutex mutex;
  State state = State::Queued;
  std::string failure;           // why the run could not be made (Failed)
  std::vector<Finding> check;    // the set-up check's errors and warnings
  std::vector<std::string> rru;  // the run's log lines, in order
  bool logCut = false;           // more log lines than are kept
  int periodError = 0;           // the period or the UVT was unusable
  ProcedureNotices notices;      // what the procedure told of the run (the page's messages)
  long calculated = 0;           // employees written to the export file
  std::string exportPath;        // set when the run is done and the file exists
  std::string workbookPath;      // the workbook beside it, once written
  std::string reportPath;        // the report drawn after the run, once written
  // The run's employees, export file and workbook are done and nothing has
  // failed so far: its figures above are set while the report is drawn.
  bool resultsReady = false;
  long long historyId = 0;       // the run's id in the history (0: not recorded)
  bool semesterClosed = false;   // refused: a stored run covers its semester (may be asked again)
  history::Summary summary;      // its summary of changes, once it has ended

  std::atomic<bool> threadEnded{false};  // the run has nothing left to do

  // How far the run has got: published by the run as it goes (employees
  // begun, the phase it is in, the export file once complete), read by the
  // page's requests without the mutex.
  RunProgress progress;

  // The result table once read, and its last order (the page's sorting and paging).
  mutable RunTable table;

  // The explanations given for this run's employees, by employee code, so
  // that asking again neither runs nor logs anything. `explainMutex` is held
  // while one is made (a second ask for it waits and takes the first's).
  std::mutex explainMutex;
  std::map<std::string, std::string> explained;  // under explainMutex
  std::deque<std::string> explainedOrder;        // codes, oldest first

  // Held while the notices of a stored run are written into its folder
  // (server/web_notices.h), so that they are written once.
  std::mutex noticesMutex;
};

// The log lines a run keeps in memory for the page (the database keeps all).
constexpr std::size_t kMaxLogLines = 20000;

// The export file whose rows the page may show for a run: once the run is
// done, or while it makes its other files after its export file was
// completed; "" otherwise (not yet, or the run failed). Under run.mutex.
std::string readableExport(const WebRun& run);

// Whether a running run's results are shown while its report is drawn
// (resultsReady). Under run.mutex.
bool resultsShown(const WebRun& run);

// What a running run is doing after its employees, for the page: the phase
// and its steps ("Drawing the report: page 3 of 40"), "" while it starts or
// goes through its employees (the page shows those as counts).
std::string phaseText(const RunProgress::Snapshot& s, const Lang& lang);

// Starts, holds and finishes the runs of one server. Runs are numbered by
// random ids and made one after another, in the order they were asked for:
// two writers over one database would only wait for each other. The oldest
// finished runs are forgotten and their folders removed.
class WebRuns {
 public:
  // `db`: the database every run opens for itself; `outDir`: the folder
  // under which each run gets its own folder; `lang`: of the refusals.
  WebRuns(std::string db, std::string outDir, Lang lang = Lang::english());
  ~WebRuns();  // makes the runs still queued and waits for them
  WebRuns(const WebRuns&) = delete;
  WebRuns& operator=(const WebRuns&) = delete;

  // Queues a run. On success returns the run and leaves `error` empty; when
  // nothing can be run (unknown concept, too many runs waiting, no database,
  // no folder) returns null and sets `error` and `status` (the HTTP status).
  std::shared_ptr<WebRun> start(const CheckedRequest& request, std::string& error, int& status);

  // The run of that id, or null.
  std::shared_ptr<WebRun> find(const std::string& id) const;

  // The policy concepts (CPT) as (code, name), read from the database.
  std::vector<std::pair<std::string, std::string>> concepts(std::string& error,
                                                            const Lang& lang) const;

  // How many runs are made before this one starts (the one in progress and
  // those queued ahead of it); 0 once it has started.
  int waitingBefore(const WebRun& run) const;

  const std::string& database() const { return db_; }
  // The server's one turn at Cairo's text: its runs' reports and the page's
  // supports and notices take it (core/drawing_turn.h).
  DrawingTurn& drawingTurn() { return drawingTurn_; }

  // The remembered run recorded in the history under that id, or null.
  std::shared_ptr<WebRun> byHistoryId(long long historyId) const;

  // Whether a run is going or waiting (an undo must not overlap one).
  bool busy() const;

  // The run's rows were read for the page: the rows of the runs used longest
  // ago beyond the last kTablesHeld are let go (read again when asked).
  void tableUsed(const WebRun& run);
  // Whether the run of that id holds its rows in memory now.
  bool holdsTable(const std::string& id) const;

  static constexpr int kMaxQueued = 20;  // runs waiting to start
  static constexpr int kMaxKept = 50;    // runs remembered (and folders kept)
  static constexpr int kTablesHeld = 4;  // runs whose rows stay in memory

 private:
  void work();                                            // the runs' thread
  void execute(std::shared_ptr<WebRun> run);              // makes one run
  void forgetOld();                                       // under mutex_
  std::vector<std::filesystem::path> oldFolders() const;  // under mutex_

  std::string db_, outDir_;
  DrawingTurn drawingTurn_;
  Lang lang_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::shared_ptr<WebRun>> runs_;
  std::vector<std::string> order_;             // ids, oldest first
  HeldTables heldTables_{kTablesHeld};         // the runs whose rows stay in memory
  std::deque<std::shared_ptr<WebRun>> queue_;  // runs waiting to start, first first
  bool running_ = false;                       // a run is in progress
  bool ending_ = false;                        // the destructor has begun
  std::thread worker_;
};

}  // namespace srfs4::app
