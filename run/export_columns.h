// The columns of the export file, in their order: one table that the export
// writer, the workbook, the web table, the explanation and the tests read,
// so that a column is added by one entry here (with its value) and nowhere
// else.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/run.h"

namespace srfs4 {

// What a column holds, which decides how every reader shows and sorts it.
enum class ColumnKind {
  Code,     // a code (employee, procedure): a text sorted as written
  Text,     // a name
  Percent,  // a percentage with two decimals
  Money,    // an amount in whole pesos (or UVT), grouped with commas
  Months,   // a number of months with two decimals
  Date      // a date dd.mm.yyyy
};

// The kind's name as the web page reads it ("code", "text", "percent",
// "money", "months", "date").
std::string_view kindName(ColumnKind kind);

struct ExportColumn {
  std::string_view title;  // as the header line writes it (blanks included)
  ColumnKind kind;
  double width;              // the workbook's column width, in characters
  std::string_view picture;  // the picture the field is written in ("" for a code or a text)
  const char* meaning;       // what the figure is, in English, marked for the catalog
  // The value for the current employee: the text of a code or text column,
  // or the figure of a numeric one (the report text read back through the
  // picture it was written with) or the day number of a date. One of the two
  // is set.
  std::string_view (*text)(const Run&) = nullptr;
  double (*figure)(const Run&) = nullptr;
};

// The 25 columns of the export, in the order of the file.
std::span<const ExportColumn> exportColumns();

// The position of the column of that title (trailing blanks do not count:
// "BASE" finds "BASE "); exportColumns().size() when there is none.
std::size_t columnOf(std::string_view title);

// The employee's surnames and names in full, left-aligned (a blank surname
// does not push the names right): the name NOMBRE keeps the first 30
// characters of, for the outputs that show it whole (the workbook).
std::string employeeFullName(const Run& r);

// A column whose field is a number in the file (percentages, money, months).
inline bool numericColumn(ColumnKind kind) {
  return kind == ColumnKind::Percent || kind == ColumnKind::Money || kind == ColumnKind::Months;
}

}  // namespace srfs4
