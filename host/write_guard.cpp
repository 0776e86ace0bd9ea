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
  std::vector<WriteResult> results;
  results.reserve(writes.size());
  std::vector<Write> lines;
  auto passLines = [&] {
    if (lines.empty()) return true;
    std::vector<WriteResult> done = inner().executeBatch(lines);
    const bool whole = done.size() == lines.size() && done.back().status.ok();
    for (WriteResult& d : done) results.push_back(std::move(d));
    lines.clear();
    return whole;
  };
  for (const Write& w : writes) {
    if (addsLogLine(w.sql)) {
      lines.push_back(w);
      continue;
    }
    if (!passLines()) return results;
    ++heldBack_;
    results.push_back({Status::success(), 1});
  }
  passLines();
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
