// Sorting and paging of a web run's result table.
#include "server/web_table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>

#include "core/export_line.h"
#include "history/summary.h"

namespace srfs4::app {

// Trimmed the same way as in lineFields, so a sort compares the text that a page shows.
std::string lineField(const std::string& line, std::size_t column) {
  return std::string(trimmedField(exportField(line, column)));
}

// The first match wins. Callers here pass titles.size() as the fallback, an index just past the
// last column, to mean that the title is absent.
std::size_t titleColumn(const ResultTable& t, const char* title, std::size_t fallback) {
  for (std::size_t i = 0; i < t.titles.size(); ++i)
    if (t.titles[i] == title) return i;
  return fallback;
}

namespace {

// A number of the export ("1,234.56", "-0.25"); a text that is none sorts first.
double numberKey(const std::string& text) {
  // strtod would stop at the first comma, so "1,234.56" is parsed as "1234.56".
  std::string digits;
  for (char c : text)
    if (c != ',') digits += c;
  char* end = nullptr;
  const double v = std::strtod(digits.c_str(), &end);
  // No characters consumed means no number. NaN, the one value unequal to itself, is turned away
  // too, because it would break the strict ordering that stable_sort requires.
  return end != digits.c_str() && v == v ? v : -1e300;
}

// "dd.mm.yyyy" -> yyyymmdd.
long dateKey(const std::string& text) {
  // Any other shape gets 0 and sorts before real dates. "31.12.2024" gives 20240000 + 1200 + 31 =
  // 20241231, so comparing the numbers compares year, month, then day.
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return 0;
  return std::atol(text.substr(6, 4).c_str()) * 10000 + std::atol(text.substr(3, 2).c_str()) * 100 +
         std::atol(text.substr(0, 2).c_str());
}

int64_t hundredths(const std::string& text) {
  auto p = history::Percent::parse(text);
  // Text that does not parse counts as 0, the same key as a real zero percentage.
  return p ? p->hundredths : 0;
}

// Returns row indexes, not keys: {30, 10, 20} ascending gives {1, 2, 0}. Descending swaps the
// operands instead of reversing the result, so rows with equal keys keep their file order in both
// directions.
template <typename Key>
std::vector<uint32_t> orderBy(const std::vector<Key>& keys, bool descending) {
  std::vector<uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return descending ? keys[b] < keys[a] : keys[a] < keys[b];
  });
  return order;
}

}  // namespace

std::vector<std::string> lineFields(const std::string& line) {
  std::vector<std::string> fields = exportFields(line);
  for (std::string& f : fields) f = std::string(trimmedField(f));
  return fields;
}

// The kind is looked up by the column's title, not its position, so it does not depend on the
// order of columns in the export.
ColumnKind columnKind(const ResultTable& t, std::size_t column) {
  if (column >= t.titles.size()) return ColumnKind::Text;
  const std::size_t c = columnOf(t.titles[column]);
  return c < exportColumns().size() ? exportColumns()[c].kind : ColumnKind::Text;
}

// A file that cannot be opened yields an empty table, not an error. Lines are stored unsplit, and
// fields are cut out only when sorting or paging needs them.
std::shared_ptr<const ResultTable> loadResultTable(const std::string& exportPath) {
  auto t = std::make_shared<ResultTable>();
  std::ifstream in(exportPath, std::ios::binary);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (header) {
      t->titles = lineFields(line);
      header = false;
    } else {
      t->lines.push_back(std::move(line));
    }
  }
  return t;
}

std::vector<uint32_t> sortedOrder(const ResultTable& t, int column, bool descending) {
  const std::size_t n = t.lines.size();
  // Tested before the range check because this column is computed and has no title of its own in
  // the table.
  if (column == kDifferenceColumn) {
    const std::size_t before = titleColumn(t, "PORC ANTERIOR", t.titles.size()),
                      after = titleColumn(t, "PORC ACTUAL", t.titles.size());
    std::vector<int64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i)
      keys[i] =
          hundredths(lineField(t.lines[i], after)) - hundredths(lineField(t.lines[i], before));
    return orderBy(keys, descending);
  }
  // Without a valid column the rows stay in file order, and descending has no effect.
  if (column < 0 || static_cast<std::size_t>(column) >= t.titles.size()) {
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    return order;
  }
  const std::size_t c = static_cast<std::size_t>(column);
  const ColumnKind kind = columnKind(t, c);
  // Codes compare as text, character by character, so "10" comes before "9".
  if (kind == ColumnKind::Code || kind == ColumnKind::Text) {
    std::vector<std::string> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = lineField(t.lines[i], c);
    return orderBy(keys, descending);
  }
  if (kind == ColumnKind::Date) {
    std::vector<long> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = dateKey(lineField(t.lines[i], c));
    return orderBy(keys, descending);
  }
  std::vector<double> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = numberKey(lineField(t.lines[i], c));
  return orderBy(keys, descending);
}

std::vector<std::pair<int64_t, int64_t>> percentPairs(const ResultTable& t) {
  const std::size_t before = titleColumn(t, "PORC ANTERIOR", t.titles.size()),
                    after = titleColumn(t, "PORC ACTUAL", t.titles.size());
  std::vector<std::pair<int64_t, int64_t>> out;
  out.reserve(t.lines.size());
  for (const std::string& line : t.lines)
    out.emplace_back(hundredths(lineField(line, before)), hundredths(lineField(line, after)));
  return out;
}

// Loading happens under the lock, so simultaneous first callers read the file once. Until
// forget(), later calls return the held table whatever path they pass.
std::shared_ptr<const ResultTable> RunTable::table(const std::string& exportPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!table_) table_ = loadResultTable(exportPath);
  return table_;
}

bool RunTable::held() {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_ != nullptr;
}

void RunTable::forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  table_.reset();
  order_.clear();
  column_ = kNoSort;
}

std::vector<std::vector<std::string>> RunTable::page(const std::string& exportPath, int column,
                                                     bool descending, std::size_t offset,
                                                     std::size_t limit, std::size_t& total) {
  // table() locks mutex_ itself, so it must finish before the lock below; std::mutex cannot be
  // taken twice by one thread. The shared pointer keeps the rows alive even if forget() runs
  // meanwhile.
  std::shared_ptr<const ResultTable> t = table(exportPath);
  std::lock_guard<std::mutex> lock(mutex_);
  // The order is kept between calls, so turning pages under one sort does not sort again.
  if (column != column_ || descending != descending_ || order_.size() != t->lines.size()) {
    order_ = sortedOrder(*t, column, descending);
    column_ = column;
    descending_ = descending;
  }
  total = t->lines.size();
  std::vector<std::vector<std::string>> rows;
  // Only the requested rows are split. With 120 rows, offset 100 and limit 50 give 20 rows; an
  // offset past the end gives none.
  for (std::size_t i = offset; i < total && rows.size() < limit; ++i)
    rows.push_back(lineFields(t->lines[order_[i]]));
  return rows;
}

// Keeps ids from least to most recently used and returns those pushed out; it releases no table
// itself. With keep_ at 2 and a, b held, using c returns a. Moving a known id to the back also
// prevents duplicates.
std::vector<std::string> HeldTables::used(const std::string& id) {
  auto it = std::find(order_.begin(), order_.end(), id);
  if (it != order_.end()) order_.erase(it);
  order_.push_back(id);
  std::vector<std::string> letGo;
  while (order_.size() > keep_) {
    letGo.push_back(order_.front());
    order_.pop_front();
  }
  return letGo;
}

void HeldTables::forget(const std::string& id) {
  auto it = std::find(order_.begin(), order_.end(), id);
  if (it != order_.end()) order_.erase(it);
}

}  // namespace srfs4::app
