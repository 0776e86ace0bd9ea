// The explanation of one employee for the page: the explain command's own
// explanation run, over a connection of its own.
#include "server/web_explain.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "explain/explain.h"
#include "explain/run_supports.h"
#include "explain/support_pdf.h"
#include "host/connection.h"

namespace srfs4::app {

// Success is signalled by an empty `error`, not by the returned text, so `error` is cleared first
// and callers test it.
std::string explainEmployee(const std::string& db, const CheckedRequest& request,
                            const std::string& employee, std::optional<double> previousPercent,
                            const Lang& lang, std::string& error) {
  error.clear();
  Status st;
  std::unique_ptr<Connection> own = openDatabase(db, false, st, lang);
  if (!own) {
    error = trf(lang, "Cannot open the database: {}", st.text);
    return {};
  }
  ExplainRequest q;
  q.lang = lang;
  q.conceptCode = request.conceptCode;
  q.from = request.from;
  q.to = request.to;
  q.year = request.year;
  q.employee = employee;
  q.user = "web";
  q.previousPercent = previousPercent;
  Explanation e = explainEmployeeRun(*own, q);
  if (!e.status.ok()) {
    error = e.status.text;
    return {};
  }
  return e.text;
}

std::string explainOnce(const std::string& db, WebRun& run, const std::string& employee,
                        std::optional<double> previousPercent, const Lang& lang,
                        std::string& error) {
  // Once this many are kept, the one stored earliest goes first; being asked for again does not
  // renew an entry.
  constexpr std::size_t kMaxKept = 200;  // explanations kept per run
  error.clear();
  // Kept per language too: the same employee asked from a page in the other
  // language gets the explanation in that language.
  const std::string key = std::string(lang.code()) + ":" + employee;
  // Held until return, even while the explanation runs: a second ask for the same key waits here
  // and then finds the stored text. Asks about other employees of this run queue up as well.
  std::lock_guard<std::mutex> lock(run.explainMutex);
  if (auto it = run.explained.find(key); it != run.explained.end()) return it->second;
  CheckedRequest q;
  {
    // The request is copied under `run.mutex` and the lock dropped before the slow part, so other
    // users of that mutex don't wait for the explanation. The order is `explainMutex`, then
    // `mutex`; taking them the other way round elsewhere could deadlock.
    std::lock_guard<std::mutex> runLock(run.mutex);
    q = run.request;
  }
  std::string text = explainEmployee(db, q, employee, previousPercent, lang, error);
  if (!error.empty()) return {};
  // The map and the queue must hold the same keys. With 200 kept, the 201st removes the front key
  // from both, then is added to both, leaving 200. The key cannot be queued twice, since the lock
  // has been held since the lookup missed.
  if (run.explainedOrder.size() >= kMaxKept) {
    run.explained.erase(run.explainedOrder.front());
    run.explainedOrder.pop_front();
  }
  run.explained.emplace(key, text);
  run.explainedOrder.push_back(key);
  return text;
}

int supportPdfBytes(const std::string& db, long long historyId, const std::string& employee,
                    const Lang& lang, DrawingTurn& turn, std::string& pdf, std::string& error) {
  Status st;
  std::unique_ptr<Connection> own = openDatabase(db, false, st, lang);
  if (!own) {
    error = trf(lang, "Cannot open the database: {}", st.text);
    return 500;
  }
  // A folder of its own for the files, removed with them.
  std::error_code ec;
  // mkdtemp replaces the X's in this buffer, so `folder` must be writable and holds the real name
  // only after the call.
  std::string folder =
      (std::filesystem::temp_directory_path(ec) / "srfs4-support-XXXXXX").string();
  if (ec || ::mkdtemp(folder.data()) == nullptr) {
    error = tr(lang, "cannot create a temporary folder for the supports");
    return 500;
  }
  // Runs on each return below, errors included. The PDF is already in memory by then, and the
  // error_code overload keeps remove_all from throwing inside a destructor.
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code e;
      std::filesystem::remove_all(path, e);
    }
  } remove{folder};
  std::string path;
  if (!employee.empty()) {
    Support s = runSupport(*own, historyId, employee, lang, st);
    if (!st.ok()) {
      error = st.text;
      return 404;
    }
    path = folder + "/support.pdf";
    st = writeSupportPdf(path, {&s}, lang, &turn);
  } else {
    RunSupportsRequest q;
    q.runId = historyId;
    q.outDir = folder;
    q.lang = lang;
    q.combinedOnly = true;
    q.turn = &turn;
    RunSupportsOutcome out = writeRunSupports(*own, q);
    st = out.status;
    path = out.combined;
  }
  // Both branches leave their result in `st` and `path`, so a failed write of either kind answers
  // 409.
  if (!st.ok()) {
    error = st.text;
    return 409;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  pdf = bytes.str();
  return 200;
}

}  // namespace srfs4::app
