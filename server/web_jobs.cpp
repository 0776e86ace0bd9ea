// The runs of the web process: request checks, the queue of runs and their
// one thread, a Run and a database connection per run, the run's log and
// progress lines as it writes them, and the folders of the runs.
#include "server/web_jobs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/daynum.h"
#include "core/export_line.h"
#include "core/text.h"
#include "explain/explain_capture.h"
#include "host/connection.h"
#include "history/review.h"
#include "host/host.h"
#include "i18n/local_format.h"
#include "pass/pass.h"
#include "run/launcher.h"
#include "run/output_file.h"

namespace srfs4::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxCodeLength = 20;  // EMP:EMPLEADO
constexpr std::size_t kMaxCodes = 5000;
constexpr const char* kWebUser = "web";  // GLO:USUARIO of web runs

bool isoDateText(const std::string& text, int32_t& day) {
  if (text.empty()) {
    day = 0;
    return true;
  }
  if (text.size() != 10) return false;
  std::optional<int32_t> d = parseIsoDate(text);
  if (!d || *d <= 0) return false;
  day = *d;
  return true;
}

// Why an employee code of a request is refused for bytes that are not
// UTF-8 text ("" = it is UTF-8): a page sends UTF-8, and the database would
// refuse them with an error of its own. The message shows the code with
// U+FFFD in place of each such byte.
std::string notUtf8CodeProblem(const std::string& code, const Lang& lang) {
  if (validUtf8(code) == code) return {};
  return trf(lang, "The employee code '{}' is refused: it is not UTF-8 text.", validUtf8(code));
}

// Why an employee code is refused ("" = usable). Codes become SQL literals
// through FNSQLFMT, but a code with quotes or control characters is no
// employee's code and is refused outright.
std::string codeProblem(const std::string& code, const Lang& lang) {
  if (std::string problem = notUtf8CodeProblem(code, lang); !problem.empty()) return problem;
  if (characterCount(code) > kMaxCodeLength)
    return trf(lang, "The employee code '{}' is refused: it is longer than {} characters.", code,
               kMaxCodeLength);
  for (unsigned char c : code) {
    if (c == '\'' || c == '"' || c == '`')
      return trf(lang, "The employee code '{}' is refused: it holds a quote.", code);
    if (c == '\\' || c == ';')
      return trf(lang, "The employee code '{}' is refused: it holds a '\\' or ';'.", code);
    if (c < 0x20 || c == 0x7F)
      return trf(lang, "The employee code '{}' is refused: it holds a control character.", code);
  }
  return {};
}

// The connection of one web run: every call goes to the run's own database
// connection; the lines the run adds to RRU are also kept for the page,
// which cannot read them from the database before the run commits. (The
// progress comes from the run itself: RunProgress.)
class TapConnection : public ForwardingConnection {
 public:
  TapConnection(Connection& db, WebRun& run) : ForwardingConnection(db), run_(run) {}

  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    Status st = ForwardingConnection::execute(sql, params);
    if (st.ok() && params.size() == 1 && logTableOf(sql) == "RRU") keep(params[0].text);
    return st;
  }

  // The batch goes on whole; the lines that went through are kept.
  std::vector<WriteResult> executeBatch(const std::vector<Write>& writes) override {
    std::vector<WriteResult> results = inner().executeBatch(writes);
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (results[i].status.ok() && writes[i].params.size() == 1 &&
          logTableOf(writes[i].sql) == "RRU")
        keep(writes[i].params[0].text);
    }
    return results;
  }

 private:
  void keep(const std::string& text) {
    std::lock_guard<std::mutex> lock(run_.mutex);
    if (run_.rru.size() < kMaxLogLines)
      run_.rru.push_back(text);
    else
      run_.logCut = true;
  }

  WebRun& run_;
};

std::string newRunId() {
  std::random_device rd;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string id;
  for (int i = 0; i < 16; ++i) id += "0123456789abcdef"[digit(rd)];
  return id;
}

// A message of the run as the page shows it: a capital first letter and a
// full stop.
std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.') text.push_back('.');
  return text;
}

std::string trimBlanks(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

std::string readableExport(const WebRun& run) {
  if (run.state == WebRun::State::Done) return run.exportPath;
  if (run.state == WebRun::State::Running) return run.progress.read().exportPath;
  return {};
}

bool resultsShown(const WebRun& run) {
  return run.state == WebRun::State::Running && run.resultsReady;
}

std::string phaseText(const RunProgress::Snapshot& s, const Lang& lang) {
  const bool counting = s.stepTotal > 0 && s.stepDone < s.stepTotal;
  switch (s.phase) {
    case RunProgress::Phase::Starting:
    case RunProgress::Phase::Employees:
      return {};
    case RunProgress::Phase::Workbook:
      return counting ? trf(lang, "Writing the workbook: {} of {} rows", localCount(lang, s.stepDone),
                            localCount(lang, s.stepTotal))
                      : tr(lang, "Writing the workbook");
    case RunProgress::Phase::Report:
      return counting ? trf(lang, "Drawing the report: page {} of {}", localCount(lang, s.stepDone),
                            localCount(lang, s.stepTotal))
                      : tr(lang, "Drawing the report");
    case RunProgress::Phase::History:
      return tr(lang, "Recording the run in the history");
  }
  return {};
}

std::vector<std::string> splitCodes(const std::string& list) {
  std::vector<std::string> codes;
  std::string code;
  for (char c : list) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!code.empty()) codes.push_back(code);
      code.clear();
    } else {
      code += c;
    }
  }
  if (!code.empty()) codes.push_back(code);
  return codes;
}

std::string checkRequest(const RunRequest& in, CheckedRequest& out, const Lang& lang) {
  out = CheckedRequest{};
  out.lang = lang;
  out.conceptCode = trimBlanks(in.conceptCode);
  if (out.conceptCode.empty()) return tr(lang, "Choose the policy concept.");
  if (validUtf8(out.conceptCode) != out.conceptCode)
    return trf(lang, "The policy concept '{}' is refused: it is not UTF-8 text.",
               validUtf8(out.conceptCode));
  if (!isoDateText(in.from, out.from))
    return trf(lang, "The first day of the period '{}' is not a date YYYY-MM-DD.", in.from);
  if (!isoDateText(in.to, out.to))
    return trf(lang, "The last day of the period '{}' is not a date YYYY-MM-DD.", in.to);
  if (!in.year.empty() && !isFourDigitYear(in.year))
    return trf(lang, "The year '{}' is not a four-digit year.", in.year);
  out.year = in.year;
  out.force = in.force;
  out.simulate = in.simulate;
  out.compareTo = in.compareTo;
  out.again = in.again;
  out.codes = splitCodes(in.employees);
  if (out.codes.size() > kMaxCodes)
    return trf(lang, "The employee filter names more than {} employees.", localCount(lang, kMaxCodes));
  for (const std::string& code : out.codes) {
    std::string problem = codeProblem(code, lang);
    if (!problem.empty()) return problem;
  }
  return {};
}

ExportTable readExportTable(const std::string& path) {
  ExportTable t;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields = exportFields(line);
    for (std::string& f : fields) f = std::string(trimmedField(f));
    if (header) {
      t.titles = std::move(fields);
      header = false;
    } else {
      t.rows.push_back(std::move(fields));
    }
  }
  return t;
}

namespace {

// The folders named run-<id> under `outDir` (not links), newest first.
std::vector<std::pair<fs::file_time_type, fs::path>> runFolders(const std::string& outDir) {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code ec;
  for (fs::directory_iterator it(outDir.empty() ? "." : outDir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() != 20 || name.rfind("run-", 0) != 0 ||
        !std::all_of(name.begin() + 4, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
      continue;
    std::error_code e;
    if (!it->is_directory(e) || it->is_symlink(e)) continue;
    found.emplace_back(fs::last_write_time(it->path(), e), it->path());
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  return found;
}

void removeFolders(const std::vector<fs::path>& folders) {
  for (const fs::path& p : folders) {
    std::error_code ec;
    fs::remove_all(p, ec);
  }
}

}  // namespace

WebRuns::WebRuns(std::string db, std::string outDir, Lang lang)
    : db_(std::move(db)), outDir_(std::move(outDir)), lang_(lang) {
  std::vector<fs::path> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = oldFolders();
  }
  removeFolders(old);
  // What runs of a server killed earlier left half-written (names and
  // salaries): the folder's own and those of the run folders kept.
  removeStaleTemporaries(outDir_);
  for (const auto& [time, path] : runFolders(outDir_)) removeStaleTemporaries(path.string());
  worker_ = std::thread([this]() { work(); });
}

// Every run accepted is made: the queue is worked through before the end.
WebRuns::~WebRuns() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// The runs' thread: one run at a time, in the order they were queued; after
// each, the oldest runs are forgotten and the folders beyond those kept go.
void WebRuns::work() {
  for (;;) {
    std::shared_ptr<WebRun> run;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this]() { return ending_ || !queue_.empty(); });
      if (queue_.empty()) return;
      run = queue_.front();
      queue_.pop_front();
      running_ = true;
    }
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      run->state = WebRun::State::Running;
    }
    execute(run);
    std::vector<fs::path> old;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      forgetOld();
      old = oldFolders();
    }
    removeFolders(old);
    run->threadEnded = true;
  }
}

// The run folders to remove: every folder of a remembered run stays, and of
// the others (forgotten runs, runs of earlier servers) the newest stay while
// fewer than kMaxKept folders are kept in all.
std::vector<fs::path> WebRuns::oldFolders() const {
  std::vector<fs::path> old;
  std::size_t kept = runs_.size();
  for (const auto& [time, path] : runFolders(outDir_)) {
    if (runs_.count(path.filename().string().substr(4)) != 0) continue;
    if (kept < static_cast<std::size_t>(kMaxKept))
      ++kept;
    else
      old.push_back(path);
  }
  return old;
}

int WebRuns::waitingBefore(const WebRun& run) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < queue_.size(); ++i)
    if (queue_[i].get() == &run) return static_cast<int>(i) + (running_ ? 1 : 0);
  return 0;
}

std::vector<std::pair<std::string, std::string>> WebRuns::concepts(std::string& error,
                                                                   const Lang& lang) const {
  std::vector<std::pair<std::string, std::string>> list;
  Status st;
  std::unique_ptr<Connection> db = openDatabase(db_, false, st, lang);
  if (!db) {
    error = trf(lang, "Cannot open the database: {}", st.text);
    return list;
  }
  auto cur = db->select("SELECT CONCEPTO, NOMBRE FROM CPT ORDER BY CONCEPTO", {}, st);
  while (cur && cur->next(st)) list.emplace_back(clip(cur->text(0)), clip(cur->text(1)));
  if (!st.ok()) error = trf(lang, "Cannot read the policy concepts (CPT): {}", st.text);
  return list;
}

std::shared_ptr<WebRun> WebRuns::start(const CheckedRequest& request, std::string& error,
                                       int& status) {
  error.clear();
  status = 202;
  {
    // The concept must exist before anything is run.
    Status st;
    std::unique_ptr<Connection> db = openDatabase(db_, false, st, request.lang);
    if (!db) {
      error = trf(request.lang, "Cannot open the database: {}", st.text);
      status = 500;
      return nullptr;
    }
    auto cur = db->select("SELECT CONCEPTO FROM CPT WHERE RTRIM(CONCEPTO) = ?",
                          {Param::of(request.conceptCode)}, st);
    bool found = cur && cur->next(st);
    if (!st.ok()) {
      error = trf(request.lang, "Cannot read the policy concepts (CPT): {}", st.text);
      status = 500;
      return nullptr;
    }
    if (!found) {
      error =
          trf(request.lang, "Unknown policy concept '{}' (not in table CPT).", request.conceptCode);
      status = 400;
      return nullptr;
    }
  }

  auto run = std::make_shared<WebRun>();
  run->request = request;
  std::unique_lock<std::mutex> lock(mutex_);
  if (ending_) {
    error = tr(request.lang, "The server is stopping; start the run again when it is back.");
    status = 503;
    return nullptr;
  }
  if (queue_.size() >= static_cast<std::size_t>(kMaxQueued)) {
    error =
        trf(request.lang, "Too many runs waiting to start ({}); wait for some to end.", kMaxQueued);
    status = 429;
    return nullptr;
  }
  do run->id = newRunId();
  while (runs_.count(run->id) != 0);
  run->folder = (fs::path(outDir_.empty() ? "." : outDir_) / ("run-" + run->id)).string();
  // The run's files hold names and salaries: the folder is its owner's only.
  if (std::string why = createPrivateFolder(run->folder, request.lang); !why.empty()) {
    error = trf(request.lang, "Cannot create the run's folder: {}", why);
    status = 500;
    return nullptr;
  }

  runs_[run->id] = run;
  order_.push_back(run->id);
  forgetOld();
  // The folders of the runs just forgotten go before the answer.
  std::vector<fs::path> old = oldFolders();
  queue_.push_back(run);
  lock.unlock();
  wake_.notify_one();
  removeFolders(old);
  return run;
}

void WebRuns::forgetOld() {
  std::size_t i = 0;
  while (order_.size() > static_cast<std::size_t>(kMaxKept) && i < order_.size()) {
    auto it = runs_.find(order_[i]);
    bool finished = true;
    if (it != runs_.end()) {
      std::lock_guard<std::mutex> lock(it->second->mutex);
      finished =
          it->second->state == WebRun::State::Done || it->second->state == WebRun::State::Failed;
    }
    if (finished) {
      if (it != runs_.end()) runs_.erase(it);
      heldTables_.forget(order_[i]);
      order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void WebRuns::tableUsed(const WebRun& run) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& id : heldTables_.used(run.id)) {
    auto it = runs_.find(id);
    if (it != runs_.end()) it->second->table.forget();
  }
}

bool WebRuns::holdsTable(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = runs_.find(id);
  return it != runs_.end() && it->second->table.held();
}

std::shared_ptr<WebRun> WebRuns::find(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = runs_.find(id);
  return it == runs_.end() ? nullptr : it->second;
}

std::shared_ptr<WebRun> WebRuns::byHistoryId(long long historyId) const {
  if (historyId <= 0) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, run] : runs_) {
    std::lock_guard<std::mutex> runLock(run->mutex);
    if (run->historyId == historyId) return run;
  }
  return nullptr;
}

bool WebRuns::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ || !queue_.empty();
}

void WebRuns::execute(std::shared_ptr<WebRun> run) {
  auto fail = [&](const std::string& why) {
    std::lock_guard<std::mutex> lock(run->mutex);
    run->state = WebRun::State::Failed;
    run->failure = why;
  };
  const Lang lang = run->request.lang;
  try {
    Status st;
    std::unique_ptr<Connection> own = openDatabase(db_, false, st, lang);
    if (!own) {
      fail(trf(lang, "Cannot open the database: {}", st.text));
    } else if (st = checkSchema(*own, lang); !st.ok()) {
      fail(st.text);
    } else if (run->request.approves != 0 &&
               !history::approvable(*own, run->request.approves, run->request.person, lang, st)) {
      // Decided while the approval waited its turn (another approver went first).
      fail(sentence(st.text));
    } else {
      TapConnection db(*own, *run);
      const CheckedRequest& q = run->request;
      RunSettings s;
      s.conceptCode = q.conceptCode;
      s.from = q.from;
      s.to = q.to;
      s.year = q.year;
      s.employees = q.codes;
      s.user = kWebUser;
      s.outDir = run->folder;
      s.web = true;
      s.reportAfterRun = true;  // the report a web run does not print, from its results
      s.drawingTurn = &drawingTurn_;
      s.lang = lang;
      // Recorded in the history under the person the page's token belongs to.
      s.record = true;
      s.dbName = db_;
      s.origin = "web";
      s.recordedUser = q.person;
      s.simulate = q.simulate;
      s.again = q.again;
      if (q.approves != 0) {
        s.filter = q.filter;
        s.approves = q.approves;
        s.approvalComment = q.comment;
      }
      RunHooks hooks;
      hooks.watch = &run->progress;
      hooks.beforeRun = [&](Run& r) {
        // The size of the selection, for the progress bar.
        const long total = countSelected(r);
        std::lock_guard<std::mutex> lock(run->mutex);
        run->total = total;
      };
      // The company's set-up is checked once the settings are found usable:
      // its errors and warnings go to the page, and errors stop the run
      // unless the page asked to run all the same.
      hooks.mayStart = [&](Run&) {
        const CheckRequest check{q.conceptCode, q.from, q.to, q.year, /*scanAllPayroll=*/false};
        CheckResult found = checkConfiguration(*own, check, lang);
        const int errors = found.blockingErrors();
        {
          std::lock_guard<std::mutex> lock(run->mutex);
          for (Finding& f : found.findings)
            if (f.severity != Severity::Note) run->check.push_back(std::move(f));
        }
        if (errors == 0 || q.force) return Status::success();
        return Status::error(trnf(lang,
                                  "The set-up has {} error (listed on the page): the run would "
                                  "store wrong results or none, so it was not made.",
                                  "The set-up has {} errors (listed on the page): the run would "
                                  "store wrong results or none, so it was not made.",
                                  errors, errors));
      };
      // The page shows the results while the report is drawn after them.
      hooks.resultsReady = [&](const RunOutcome& sofar) {
        std::lock_guard<std::mutex> lock(run->mutex);
        run->periodError = sofar.periodError;
        run->notices = sofar.notices;
        run->calculated = sofar.calculated;
        run->historyId = sofar.runId;
        run->summary = sofar.summary;
        run->exportPath = sofar.file("export");
        run->workbookPath = sofar.file("workbook");
        run->resultsReady = true;
      };
      const RunOutcome out = launchRun(db, s, nullptr, hooks);
      std::lock_guard<std::mutex> lock(run->mutex);
      run->periodError = out.periodError;
      run->notices = out.notices;
      run->calculated = out.calculated;
      run->historyId = out.runId;
      run->semesterClosed = out.semesterClosed;
      run->summary = out.summary;
      run->exportPath = out.file("export");
      run->workbookPath = out.file("workbook");
      run->reportPath = out.file("report");
      if (out.ok()) {
        run->state = WebRun::State::Done;
      } else {
        run->state = WebRun::State::Failed;
        const std::string why = out.failure(tr(lang, "the run's log"));
        run->failure = sentence(out.stopped.empty() ? why : trf(lang, "the run stopped: {}", why));
      }
    }
  } catch (const std::exception& e) {
    fail(trf(lang, "The run stopped: {}", e.what()));
  }
  // Rows read while the run made its other files are not kept for a run
  // that failed: nothing shows them any more.
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    failed = run->state == WebRun::State::Failed;
  }
  if (failed) run->table.forget();
}

}  // namespace srfs4::app
