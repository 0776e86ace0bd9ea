// The connection of a simulated run (see write_guard.h).
#include "host/write_guard.h"

#include <cctype>

namespace srfs4 {

namespace {

// The statement upper-cased without any white space: every text that reads
// the same way is either the same statement or no valid statement at all.
std::string squeezed(const std::string& sql) {
  std::string out;
  for (char c : sql) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isspace(u)) out.push_back(static_cast<char>(std::toupper(u)));
  }
  while (!out.empty() && out.back() == ';') out.pop_back();
  return out;
}

}  // namespace

bool addsLogLine(const std::string& sql) {
  // Only the one form the host writes a log line in: one row, one bound value.
  const std::string s = squeezed(sql);
  return s == "INSERTINTORRU(LINEA)VALUES(?)" || s == "INSERTINTORRUI(LINEA)VALUES(?)";
}

Status LogOnlyConnection::execute(const std::string& sql, const std::vector<Param>& params) {
  if (addsLogLine(sql)) {
    lastHeld_ = false;
    return inner().execute(sql, params);
  }
  ++heldBack_;
  lastHeld_ = true;
  return Status::success();
}

std::vector<WriteResult> LogOnlyConnection::executeBatch(const std::vector<Write>& writes) {
  // Every log line of the batch goes on in one batch of its own; the other
  // writes are held. The results stop where a log line failed, as the
  // batch's writes in their order would.
  std::vector<Write> lines;
  std::vector<std::size_t> at;  // each line's place in the batch
  for (std::size_t i = 0; i < writes.size(); ++i)
    if (addsLogLine(writes[i].sql)) {
      lines.push_back(writes[i]);
      at.push_back(i);
    }
  std::vector<WriteResult> done =
      lines.empty() ? std::vector<WriteResult>() : inner().executeBatch(lines);
  const bool whole = done.size() == lines.size() && (done.empty() || done.back().status.ok());
  const std::size_t end = whole ? writes.size() : (done.empty() ? 0 : at[done.size() - 1] + 1);
  std::vector<WriteResult> results;
  results.reserve(end);
  std::size_t line = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (line < at.size() && at[line] == i) {
      results.push_back(done[line++]);
      continue;
    }
    ++heldBack_;
    results.push_back({Status::success(), 1});
  }
  lastHeld_ = false;
  return results;
}

Status LogOnlyConnection::executeScript(const std::string&) {
  ++heldBack_;
  lastHeld_ = true;
  return Status::success();
}

// A held-back write answers as one row changed, as the real write would.
long long LogOnlyConnection::changes() const { return lastHeld_ ? 1 : inner().changes(); }

}  // namespace srfs4
