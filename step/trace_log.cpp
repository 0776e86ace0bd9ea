// The writer step of the trace log and the direct adds to RRU and RRUI.
#include "step/trace_log.h"

#include "host/host.h"

namespace srfs4 {

namespace {

// The file-error text of a failed add: the driver's own message when the host
// gave one, else the error number of the backend.
std::string fileErrorText(const Run& r, const Status& failed) {
  if (!r.fileError.empty()) return r.fileError;
  return failed.number != 0 ? line("error ", failed.number) : std::string();
}
}  // namespace

void writeLine(Run& r, std::string_view text) {
  // After the user chose to end the run at a stop message nothing more is
  // written: the run is closing.
  if (r.endRequested) return;
  if (isWebRun(r)) {
    // The error takes the place of the lost line; a second failure is not
    // checked. A web run's lines are sent in batches: the host makes the
    // replacement when the line's batch is sent.
    addRRU(r, text, [&r](const Status& failed) {
      return line(failed.text, " RRU ", fileErrorText(r, failed));
    });
    return;
  }
  if (addRRU(r, text)) return;
  std::string failure = line(r.err.text, " RRU ", fileErrorText(r, r.err));
  // Interactive: the stop message lets the user continue without the line
  // or end the run (the driver then closes it; the process is not ended).
  bool goOn = r.ui != nullptr ? r.ui->stop(failure) : true;
  if (!goOn) {
    r.endRequested = true;
    r.endMessage = failure;
  }
}

void addLineDirect(Run& r, std::string_view text) {
  if (r.endRequested) return;
  addRRU(r, text);
}

void progress(Run& r, std::string_view text) {
  if (r.endRequested) return;
  // The watcher learns it from the run itself, whenever the line reaches
  // the database.
  if (r.watch != nullptr) r.watch->line(text);
  addRRUI(r, text);
}

}  // namespace srfs4
