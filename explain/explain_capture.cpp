// The connection of an explanation run (see explain_capture.h).
#include "explain/explain_capture.h"

#include <cctype>
#include <memory>

#include "core/text.h"

namespace srfs4::app {

namespace {

// The statement in upper case with runs of white space made one blank.
std::string normalized(const std::string& sql) {
  std::string out;
  bool space = false;
  for (unsigned char c : sql) {
    if (std::isspace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(static_cast<char>(std::toupper(c)));
  }
  return out;
}

bool isWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::string logTableOf(const std::string& sql) {
  std::string s = normalized(sql);
  for (const char* table : {"RRUI", "RRU"}) {
    std::string head = std::string("INSERT INTO ") + table;
    if (s.rfind(head, 0) == 0 && (s.size() == head.size() || !isWord(s[head.size()]))) return table;
  }
  return {};
}

Status ExplainConnection::execute(const std::string& sql, const std::vector<Param>& params) {
  std::string table = logTableOf(sql);
  if (table.empty()) {
    // Anything but a log line is refused, and answered as done, so that the
    // run goes on exactly as a normal run would.
    if (keepLines) blocked.push_back(sql);
    ++blockedCount;
    lastBlocked_ = true;
    return Status::success();
  }
  lastBlocked_ = false;
  Status st = inner().execute(sql, params);
  if (keepLines && st.ok() && table == "RRU" && !params.empty())
    rru.push_back(clip(params.back().text));
  return st;
}

Status ExplainConnection::executeScript(const std::string& sql) {
  if (keepLines) blocked.push_back(sql);
  ++blockedCount;
  lastBlocked_ = true;
  return Status::success();
}

long long ExplainConnection::changes() const { return lastBlocked_ ? 1 : inner().changes(); }

}  // namespace srfs4::app
