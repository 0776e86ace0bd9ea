// The backend-neutral parts of the connection interface.
#include "host/connection.h"

namespace srfs4 {

// Runs a batch of writes in order through execute() and turns an update that had to change a row
// but changed none into a failure; the status of the last result tells whether a write failed.
std::vector<WriteResult> Connection::executeBatch(const std::vector<Write>& writes) {
  std::vector<WriteResult> results;
  results.reserve(writes.size());
  executeEach(writes, 0, writes.size(), results);
  return results;
}

bool Connection::executeEach(const std::vector<Write>& writes, std::size_t from, std::size_t to,
                             std::vector<WriteResult>& results) {
  for (std::size_t i = from; i < to; ++i) {
    const Write& w = writes[i];
    WriteResult result;
    result.status = execute(w.sql, w.params);
    if (result.status.ok()) result.changes = changes();
    // An unknown count of -1 passes; only an exact 0 fails the write.
    if (result.status.ok() && w.mustChangeRow && result.changes == 0)
      result.status = Status::error("no row was changed", kNoRowChanged);
    const bool failed = !result.status.ok();
    results.push_back(std::move(result));
    if (failed) return false;
  }
  return true;
}

}  // namespace srfs4
