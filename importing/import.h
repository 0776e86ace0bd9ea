// srfs4 import: a CSV file (header row = column names) into one host table.
// The file is read as a stream (memory does not grow with it): each row is
// checked and staged in a temporary table inside one transaction; the checks
// that need the whole file (keys repeated in it, rows already stored) run
// over the staged rows; then the table is written and the transaction
// committed. Any bad row rolls everything back: nothing of the file is kept.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::app {

// What a workbook's cell holds (a CSV file's fields are all text).
enum class CellKind : unsigned char {
  Text,     // a text cell, or a CSV field
  Number,   // a number, written with a decimal point ("1423500", "19.35", "1.5E-3")
  Date,     // a number in a date format: the day's serial (46053 is 2026-01-31)
  Percent,  // a number in a percent format, as stored: 0.1935 shows as 19,35 %
};

// One record of a CSV text and the line it starts on (1 = the first line);
// for a workbook, the row and its cells, field i being column i.
struct CsvRecord {
  int line = 0;
  std::vector<std::string> fields;
  std::vector<CellKind> kinds;  // empty: every field is text
};

// Splits a CSV text into records: fields separated by `separator` (0: found
// from the first line as import finds it, see CsvReader), a field in
// double quotes may hold separators, line breaks and doubled quotes (""). Lines
// end in LF or CR LF; blank lines are skipped; a UTF-8 byte-order mark is
// ignored. False (and `error` naming the line) for an unterminated quote or
// text after a closing quote.
bool parseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error,
              char separator = 0);

// What the stored rows of the table become.
enum class ImportMode {
  Add,      // the file's rows are added; a key already stored is refused
  Update,   // rows whose key is stored are updated, the others added
  Replace,  // the table's rows are deleted first (ACU: only the months of the file)
};

struct ImportOptions {
  Lang lang = Lang::english();  // the language of every message
  std::string table;
  std::string fileName;  // the file, as messages name it
  ImportMode mode = ImportMode::Add;
  // Payroll rows (ACU, AUS, EMR) identical to stored rows or repeated in the
  // file are refused unless this is set: importing a file twice would
  // otherwise count its amounts twice.
  bool allowDuplicates = false;
  // How dates are written: "yyyy-mm-dd" (the default), "dd/mm/yyyy",
  // "mm/dd/yyyy", "dd-mm-yyyy".
  std::string dateFormat;
  // The file's character set when it is not UTF-8 (converted with iconv),
  // e.g. "windows-1252". A UTF-16 file with a byte-order mark needs none.
  std::string encoding;
  // The decimal mark of numbers: 0 = found from the file (its separator,
  // else its numbers), or '.' or ','.
  char decimalMark = 0;
  // A workbook's sheet to read ("" = the first one).
  std::string sheet;
  // Columns of the file that the table does not have are left out (and
  // named in a note) instead of refusing the file.
  bool ignoreColumns = false;
};

struct ImportReport {
  Status status;                             // failure: one line saying what and what to do
  std::vector<std::string> problems;         // each bad row found (at most kMaxProblems)
  long problemCount = 0;                     // every bad row found, listed or not
  std::vector<std::string> notes;            // what was changed or may be wrong (stored anyway)
  long rows = 0;                             // rows of the file stored
  long added = 0, updated = 0, removed = 0;  // by mode: new rows, updated, deleted first
  char separator = ',';
  std::string sheet;  // the workbook's sheet read ("" for a CSV file)
};

constexpr int kMaxProblems = 20;

// The names accepted by --mode and --date-format.
bool parseImportMode(const std::string& text, ImportMode& mode);
bool knownDateFormat(const std::string& text);

// Imports the bytes of `in` (the file named `source` in messages): a CSV
// text, or an Excel workbook (.xlsx), told apart by their first bytes.
ImportReport importStream(Connection& db, const ImportOptions& options, std::istream& in);

// The same for a text in memory, in add mode; the status text holds every
// problem line. On success `rows` is the number of rows stored.
Status importCsv(Connection& db, const std::string& table, const std::string& text, long& rows);

}  // namespace srfs4::app
