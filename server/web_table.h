// The result table of a web run as the page reads it: the export file's
// lines kept once per run, sorted and cut into pages by the server, so that
// the browser holds one page of rows whatever the size of the company.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "run/export_columns.h"

namespace srfs4::app {

// The export file read back: its titles and its lines (unsplit, to keep
// 100,000 employees in little memory).
struct ResultTable {
  std::vector<std::string> titles;
  std::vector<std::string> lines;
};
std::shared_ptr<const ResultTable> loadResultTable(const std::string& exportPath);

// The fields of one line, blanks around each removed.
std::vector<std::string> lineFields(const std::string& line);
// Field `column` of a line (blanks around it removed), without splitting the rest.
std::string lineField(const std::string& line, std::size_t column);
// The column of that title in the file, or `fallback`.
std::size_t titleColumn(const ResultTable& t, const char* title, std::size_t fallback);
// What the file's column `column` holds, by its title in the table of the
// export's columns (a title the table does not know is a text).
ColumnKind columnKind(const ResultTable& t, std::size_t column);

// The column to sort by: an export column, or the difference in points
// between PORC ACTUAL and PORC ANTERIOR.
inline constexpr int kDifferenceColumn = -2;
inline constexpr int kNoSort = -1;

// The order of the lines sorted by `column` as its kind says (codes and
// texts as texts, dates as dates, the others as numbers), ties in file order.
std::vector<uint32_t> sortedOrder(const ResultTable& t, int column, bool descending);

// Each line's previous and new percentage in hundredths (for the charts).
std::vector<std::pair<int64_t, int64_t>> percentPairs(const ResultTable& t);

// A run's table and its last order, made once and reused by the pages that
// follow (one sort per click, not per page).
class RunTable {
 public:
  // The rows of the page: at most `limit` from `offset` in the order asked.
  // `total` is the number of lines. Empty table when the file is missing.
  std::vector<std::vector<std::string>> page(const std::string& exportPath, int column,
                                             bool descending, std::size_t offset, std::size_t limit,
                                             std::size_t& total);
  std::shared_ptr<const ResultTable> table(const std::string& exportPath);
  // Lets go of the rows (a run that failed after they were read shows none,
  // a run not looked at for a while gives their memory back).
  void forget();
  // Whether the rows are in memory now.
  bool held();

 private:
  std::mutex mutex_;
  std::shared_ptr<const ResultTable> table_;
  int column_ = kNoSort;
  bool descending_ = false;
  std::vector<uint32_t> order_;
};

// Which runs keep their rows in memory: the few whose table was used last
// (a run of 100,000 employees holds about 36 MB of them). The others let go
// of theirs and read them again from the export file when asked.
class HeldTables {
 public:
  explicit HeldTables(std::size_t keep) : keep_(keep) {}
  // The run `id` used its table: the runs that must let go of theirs now.
  std::vector<std::string> used(const std::string& id);
  // A run no longer remembered.
  void forget(const std::string& id);

 private:
  std::size_t keep_;
  std::deque<std::string> order_;  // the runs holding rows, the last used last
};

}  // namespace srfs4::app
