// How a value of the workbook's summary sheet becomes a cell: the run's
// settings and summary are texts as the report prints them ("1,234",
// "52,374.00", "30.11.2026"); the sheet holds them as numbers and dates, so
// that a spreadsheet can sum and sort them, and a text that holds figures
// with them in the Spanish form the sheet is written in ("0,50 antes").
#pragma once

#include <string>

namespace srfs4 {

struct SummaryCell {
  enum class Kind { Empty, Number, Date, Text };
  Kind kind = Kind::Empty;
  double number = 0;                 // Number: from its exact decimal
  int places = 0;                    // its decimals as written (the cell's format shows as many)
  bool grouped = false;              // written with thousands grouped (a year "2026" is not)
  int year = 0, month = 0, day = 0;  // Date
  std::string text;                  // Text: its figures with a decimal comma and grouping points
};

SummaryCell summaryCell(const std::string& value);

// The figures inside a text in the Spanish form: "0.50 antes, 1,234.50
// después" -> "0,50 antes, 1.234,50 después"; codes such as "E0001" and
// dates are left alone.
std::string spanishFigures(const std::string& text);

}  // namespace srfs4
