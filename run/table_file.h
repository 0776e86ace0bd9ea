// A table the program exports for a person to open in a spreadsheet (the
// history's): a title row and rows of typed cells, written as a CSV file or
// a one-sheet workbook.
//
// The CSV file is written as Excel of the reader's language opens it by a
// double click: in Spanish fields separated by ';', a decimal comma and
// dates dd/mm/aaaa (Excel in Spanish takes ',' as its decimal mark, so a
// comma cannot separate the fields); in English ',' with a decimal point and
// dates YYYY-MM-DD. Both are UTF-8 with its mark (without it Excel reads the
// accents as Windows-1252) and end their lines CR LF; numbers are not
// grouped, codes of digits are written ="001" so that Excel keeps their
// zeros, and a text that Excel would take for a formula (one that begins
// with =, +, -, @) gets a ' in front.
//
// The workbook holds numbers as numbers and dates as dates, with the
// language's formats, the title row frozen, a filter, printed on landscape
// pages one page wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/decimal.h"
#include "core/status.h"
#include "i18n/lang.h"

namespace srfs4 {

struct TableCell {
  enum class Kind {
    Empty,
    Text,     // a name, a state, a message
    Code,     // a code (employee, concept): a text Excel must not turn into a number
    Whole,    // a count or an id
    Money,    // whole pesos (or UVT), grouped in the workbook
    Percent,  // two decimals
    Date,     // a day (day number, core/daynum.h)
    Moment,   // a day and a time of the day (in the zone the table is shown in)
  };
  Kind kind = Kind::Empty;
  std::string text;
  Decimal number;
  int32_t day = 0;
  int32_t seconds = 0;  // Moment: since midnight

  static TableCell empty() { return {}; }
  static TableCell textOf(std::string t) { return of(Kind::Text, std::move(t)); }
  static TableCell codeOf(std::string t) { return of(Kind::Code, std::move(t)); }
  static TableCell whole(long long v) {
    return numeric(Kind::Whole, Decimal::parse(std::to_string(v)).value_or(Decimal{}));
  }
  static TableCell money(Decimal v) { return numeric(Kind::Money, v); }
  static TableCell percent(Decimal v) { return numeric(Kind::Percent, v); }
  static TableCell date(int32_t d) { return moment(d, 0, Kind::Date); }
  static TableCell moment(int32_t d, int32_t s, Kind kind = Kind::Moment) {
    TableCell c;
    if (d == 0) return c;
    c.kind = kind;
    c.day = d;
    c.seconds = s;
    return c;
  }

 private:
  static TableCell of(Kind kind, std::string t) {
    TableCell c;
    c.kind = kind;
    c.text = std::move(t);
    return c;
  }
  static TableCell numeric(Kind kind, Decimal v) {
    TableCell c;
    c.kind = kind;
    c.number = v;
    return c;
  }
};

struct Table {
  std::string sheet;                // the workbook's sheet name (at most 31 characters)
  std::vector<std::string> titles;  // the title row
  std::vector<double> widths;       // the workbook's column widths, in characters
  std::vector<std::vector<TableCell>> rows;
};

// The CSV file's bytes in the reader's language (see above).
std::string tableCsv(const Table& table, const Lang& lang);

// Writes the table as a CSV file (`path`) or a workbook: whole or not at all
// (run/output_file.h). On failure `st` names the file and why.
Status writeTableCsv(const Table& table, const Lang& lang, const std::string& path);
Status writeTableWorkbook(const Table& table, const Lang& lang, const std::string& path);

}  // namespace srfs4
