// srfs4 import: a CSV file (header row = column names) into one host table,
// checked whole before anything is stored and stored in one transaction.
#pragma once

#include <string>
#include <vector>

#include "host/connection.h"

namespace srfs4::app {

// One record of a CSV text and the line it starts on (1 = the header).
struct CsvRecord {
  int line = 0;
  std::vector<std::string> fields;
};

// Splits a CSV text into records: fields separated by commas, a field in
// double quotes may hold commas, line breaks and doubled quotes (""). Lines
// end in LF or CR LF; blank lines are skipped; a UTF-8 byte-order mark is
// ignored. False (and `error` naming the line) for an unterminated quote or
// text after a closing quote.
bool parseCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error);

// Imports the CSV text into `table`. Every row is checked first (known
// columns, key columns present and filled, dates YYYY-MM-DD, numbers); the
// first bad row is refused with its line number and column and nothing of
// the file is stored. On success `rows` is the number of rows stored.
Status importCsv(Connection& db, const std::string& table, const std::string& text, long& rows);

}  // namespace srfs4::app
