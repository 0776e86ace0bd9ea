// The runs of the web process: what the page asks for (checked before
// anything runs), and each run started on a thread of its own with its own
// Run and its own database connection, its progress and its results.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace srfs4::app {

// What the page sends to start a run, as texts.
struct RunRequest {
  std::string conceptCode;
  std::string from, to;      // YYYY-MM-DD or empty (no date: the run reports it)
  std::string year;          // four digits or empty (the year of `to`)
  std::string employees;     // employee codes separated by commas, blanks or lines
};

// A request checked and converted: dates as day numbers, codes one by one.
struct CheckedRequest {
  std::string conceptCode;
  int32_t from = 0, to = 0;
  std::string year;
  std::vector<std::string> codes;
};

// Checks the texts of a request (dates, year, employee codes); the concept
// is checked against the database when the run is started. Returns "" and
// fills `out`, or the message for the page.
std::string checkRequest(const RunRequest& in, CheckedRequest& out);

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
  enum class State { Running, Done, Failed };

  // Fixed when the run is created.
  std::string id;            // 16 hexadecimal digits
  CheckedRequest request;
  std::string folder;        // the run's own output folder
  long total = 0;            // employees the selection holds (0 = not known)

  // Written by the run's thread, read by the server under `mutex`.
  mutable std::mutex mutex;
  State state = State::Running;
  std::string failure;                  // why the run could not be made (Failed)
  std::vector<std::string> rru;         // the run's log lines, in order
  std::vector<std::string> rrui;        // the run's progress lines
  bool logCut = false;                  // more log lines than are kept
  long processed = 0;                   // " Procesando el Empleado " lines seen
  std::string current;                  // the last progress line
  int periodError = 0;                  // the period or the UVT was unusable
  long calculated = 0;                  // employees written to the export file
  std::string exportPath;               // set when the run is done and the file exists
  std::string workbookPath;             // the workbook beside it, once written

  std::atomic<bool> threadEnded{false};   // the run's thread has nothing left to do
};

// The log lines a run keeps in memory for the page (the database keeps all).
constexpr std::size_t kMaxLogLines = 20000;

// Starts, holds and finishes the runs of one server. Runs are numbered by
// random ids; the oldest finished runs are forgotten (their folders stay).
class WebRuns {
 public:
  // `db`: the database every run opens for itself; `outDir`: the folder
  // under which each run gets its own folder.
  WebRuns(std::string db, std::string outDir);
  ~WebRuns();  // waits for the runs in progress
  WebRuns(const WebRuns&) = delete;
  WebRuns& operator=(const WebRuns&) = delete;

  // Starts a run. On success returns the run and leaves `error` empty; when
  // nothing can be run (unknown concept, too many runs, no database, no
  // folder) returns null and sets `error` and `status` (the HTTP status).
  std::shared_ptr<WebRun> start(const CheckedRequest& request, std::string& error, int& status);

  // The run of that id, or null.
  std::shared_ptr<WebRun> find(const std::string& id) const;

  // The policy concepts (CPT) as (code, name), read from the database.
  std::vector<std::pair<std::string, std::string>> concepts(std::string& error) const;

  const std::string& database() const { return db_; }

  static constexpr int kMaxRunning = 4;   // runs in progress at once
  static constexpr int kMaxKept = 50;     // runs remembered

 private:
  void execute(std::shared_ptr<WebRun> run);
  void forgetOld();   // under mutex_

  std::string db_, outDir_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WebRun>> runs_;
  std::vector<std::string> order_;         // ids, oldest first
  std::vector<std::pair<std::shared_ptr<WebRun>, std::thread>> threads_;
  int running_ = 0;
};

}  // namespace srfs4::app
