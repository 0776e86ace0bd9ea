#include "host/write_batch.h"

namespace srfs4 {

namespace {

constexpr std::string_view kInsert = "INSERT INTO ";
constexpr std::string_view kValues = " VALUES (";

}  // namespace

bool isPlainInsert(const std::string& sql) {
  if (sql.rfind(kInsert, 0) != 0) return false;
  const std::size_t values = sql.rfind(kValues);
  if (values == std::string::npos || sql.back() != ')') return false;
  // Between the parentheses only placeholders, commas and blanks.
  for (std::size_t i = values + kValues.size(); i + 1 < sql.size(); ++i) {
    const char c = sql[i];
    if (c != '?' && c != ',' && c != ' ') return false;
  }
  return true;
}

std::string manyRowInsert(const std::string& sql, std::size_t rows) {
  const std::size_t values = sql.rfind(kValues);
  const std::string row = sql.substr(values + kValues.size() - 1);  // "(?, ..., ?)"
  std::string out = sql;
  out.reserve(sql.size() + (rows - 1) * (row.size() + 2));
  for (std::size_t i = 1; i < rows; ++i) {
    out += ", ";
    out += row;
  }
  return out;
}

std::vector<WriteGroup> groupWrites(const std::vector<Write>& writes, std::size_t from,
                                    std::size_t to, std::size_t maxRows, std::size_t maxParams) {
  std::vector<WriteGroup> groups;
  std::size_t i = from;
  while (i < to) {
    WriteGroup g{i, 1};
    const Write& w = writes[i];
    if (!w.mustChangeRow && isPlainInsert(w.sql)) {
      const std::size_t params = w.params.size();
      while (i + g.count < to && g.count < maxRows && (g.count + 1) * params <= maxParams) {
        const Write& next = writes[i + g.count];
        if (next.mustChangeRow || next.sql != w.sql || next.params.size() != params) break;
        ++g.count;
      }
    }
    groups.push_back(g);
    i += g.count;
  }
  return groups;
}

}  // namespace srfs4
