// The run's workbook (.xlsx beside the export file): the calculated
// employees with the export's columns as numbers and dates, the run's
// settings with its summary of changes, and the employees left out and why.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/decimal.h"
#include "core/export_line.h"
#include "host/connection.h"
#include "run/file_message.h"
#include "run/months_file.h"
#include "run/run_summary.h"

namespace srfs4 {

// The rows of a worksheet, as Excel and LibreOffice take them.
inline constexpr long kSheetRows = 1048576;

struct WorkbookContent {
  std::string exportPath;            // the export file whose lines become rows
  std::vector<LabelValue> settings;  // the run's settings, in order
  std::vector<LabelValue> summary;   // the summary of changes, in order
  std::vector<LabelValue> signatures;  // who prepared, reviewed and approved it (run/signatures.h)
  std::vector<SkippedEmployee> skipped;
  // The run's months of its employees (run/months_file.h): a sheet with one
  // row an employee and month; "" for none.
  std::string monthsPath;
  // The rows a sheet holds, its title row included (a spreadsheet's limit);
  // the months past it continue on further sheets, "Meses por empleado (2)"
  // and on. Smaller only in tests.
  long sheetRows = kSheetRows;
  // Told the number of employee rows written so far, every few hundred
  // rows (the progress of a watched run); may be empty.
  std::function<void(long rows)> rowsWritten;
};

// The workbook's name for an export file: its ".txt" replaced by ".xlsx"
// (".xlsx" added when the name has no ".txt").
std::string workbookPathFor(const std::string& exportPath);

// Writes the workbook to `xlsxPath`, complete or not at all: it is written
// under a temporary name in the same folder and renamed at the end. Fails
// (nothing left behind) when the export file cannot be read or the
// workbook cannot be written.
// A failure is also given as a message of the catalog in `failure`, for a
// command to say it in its language.
Status writeWorkbook(const WorkbookContent& content, const std::string& xlsxPath,
                     FileMessage* failure = nullptr);

// The workbook of a run written while the run goes on: each calculated
// employee's row is handed over as the export has its fields (the titles
// of the export's columns head it), and a thread of its own writes them
// into the employee sheet meanwhile. finish() adds the other sheets and
// puts the file in place: the same workbook as writeWorkbook() makes from
// the finished export file, with the same failures. A stream destroyed
// unfinished leaves nothing behind.
class WorkbookStream {
 public:
  // `sheetRows`: the rows a sheet of months holds (WorkbookContent::sheetRows).
  explicit WorkbookStream(std::string xlsxPath, long sheetRows = kSheetRows);
  ~WorkbookStream();
  WorkbookStream(const WorkbookStream&) = delete;
  WorkbookStream& operator=(const WorkbookStream&) = delete;

  // One employee's row: the fields of the export's columns, as its line
  // holds them (run/export_file.h: fieldsAsRecord).
  void addRow(std::vector<std::string> fields);
  // One employee's months, whole lines of the file of months
  // (run/months_file.h), written into the sheets of months meanwhile; once
  // any are handed over (also none), finish() does not read
  // content.monthsPath.
  void addMonths(std::string_view lines);
  // Completes the workbook; `content.exportPath` is not read again.
  Status finish(const WorkbookContent& content, FileMessage* failure = nullptr);
  const std::string& path() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The value of an export field as the workbook holds it.
struct CellValue {
  enum class Kind { Empty, Number, Date, Text };
  Kind kind = Kind::Empty;
  double number = 0;                 // Number: the exact decimal of the field, as a double
  int year = 0, month = 0, day = 0;  // Date
  std::string text;                  // Text (made safe for the workbook's XML)
};

// How export column `column` (0-based) of the given field becomes a cell:
// numbers from their exact decimal (grouping removed), "dd.mm.yyyy" as a
// date, the text columns as text; a numeric field that is not a number is
// kept as text so that nothing is lost.
CellValue exportCell(std::size_t column, const std::string& field);

// An exported amount ("  -1,234.50") as an exact decimal; nullopt when the
// field is blank or not a number.
std::optional<Decimal> exportDecimal(const std::string& field);

// A text as a workbook can hold it: control characters become blanks and
// bytes that are not UTF-8 become U+FFFD (either would make the file
// unreadable); a text longer than a cell takes (32,767 characters) is cut
// between two characters, ending "...".
std::string workbookText(const std::string& text);

}  // namespace srfs4
