#include "host/write_batch.h"

#include <cctype>
#include <iterator>
#include <map>

namespace srfs4 {

namespace {

constexpr std::string_view kInsert = "INSERT INTO ";
constexpr std::string_view kValues = " VALUES (";

}  // namespace

namespace {

constexpr std::string_view kUpsert = " ON CONFLICT ";

// Where the row of bound values of an insert ends (after its ")"), or npos
// when the statement is not an insert of one row of placeholders.
std::size_t rowEnd(const std::string& sql) {
  if (sql.rfind(kInsert, 0) != 0) return std::string::npos;
  const std::size_t values = sql.find(kValues);
  if (values == std::string::npos) return std::string::npos;
  for (std::size_t i = values + kValues.size(); i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == ')') return i + 1;
    if (c != '?' && c != ',' && c != ' ') return std::string::npos;
  }
  return std::string::npos;
}

}  // namespace

bool isPlainInsert(const std::string& sql) { return rowEnd(sql) == sql.size(); }

bool isUpsert(const std::string& sql) {
  const std::size_t end = rowEnd(sql);
  // The clause after the row binds nothing: the values are the row's only.
  return end != std::string::npos && sql.compare(end, kUpsert.size(), kUpsert) == 0 &&
         sql.find('?', end) == std::string::npos;
}

std::string manyRowInsert(const std::string& sql, std::size_t rows) {
  const std::size_t end = rowEnd(sql);
  const std::size_t values = sql.find(kValues);
  const std::string row =
      sql.substr(values + kValues.size() - 1, end - (values + kValues.size() - 1));
  std::string out = sql.substr(0, end);
  out.reserve(sql.size() + (rows - 1) * (row.size() + 2));
  for (std::size_t i = 1; i < rows; ++i) {
    out += ", ";
    out += row;
  }
  return out + sql.substr(end);
}

std::string insertTable(const std::string& sql) {
  if (!isPlainInsert(sql) && !isUpsert(sql)) return {};
  const std::size_t start = kInsert.size();
  const std::size_t end = sql.find_first_of(" (", start);
  return sql.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool namesTable(const std::string& sql, const std::string& table) {
  auto word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
  };
  for (std::size_t at = sql.find(table); at != std::string::npos; at = sql.find(table, at + 1)) {
    const bool before = at == 0 || !word(sql[at - 1]);
    const bool after = at + table.size() >= sql.size() || !word(sql[at + table.size()]);
    if (before && after) return true;
  }
  return false;
}

std::vector<WriteGroup> groupWrites(const std::vector<Write>& writes, std::size_t from,
                                    std::size_t to, std::size_t maxRows, std::size_t maxParams) {
  std::vector<WriteGroup> groups;
  // The group each insert statement may still join, with its table.
  struct Open {
    std::size_t group;
    std::string table;
  };
  std::map<std::string, Open> open;
  for (std::size_t i = from; i < to; ++i) {
    const Write& w = writes[i];
    // Another row of an insert whose group is open (the common case) joins it.
    if (!w.mustChangeRow) {
      auto it = open.find(w.sql);
      if (it != open.end()) {
        WriteGroup& g = groups[it->second.group];
        const std::size_t params = writes[g.members.front()].params.size();
        if (w.params.size() == params && g.members.size() < maxRows &&
            (g.members.size() + 1) * params <= maxParams) {
          g.members.push_back(i);
          continue;
        }
      }
    }
    const std::string table = w.mustChangeRow ? std::string() : insertTable(w.sql);
    if (!table.empty()) {
      // Another statement into the same table keeps its place among the rows.
      for (auto other = open.begin(); other != open.end();)
        other = other->first != w.sql && other->second.table == table ? open.erase(other)
                                                                      : std::next(other);
      groups.push_back(WriteGroup{{i}});
      open[w.sql] = Open{groups.size() - 1, table};
      continue;
    }
    groups.push_back(WriteGroup{{i}});
    // Any other write that names an insert's table closes its group.
    for (auto it = open.begin(); it != open.end();)
      it = namesTable(w.sql, it->second.table) ? open.erase(it) : std::next(it);
  }
  return groups;
}

}  // namespace srfs4
