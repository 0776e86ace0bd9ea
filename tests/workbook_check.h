// Checks a run's workbook against its export file, cell by cell: every
// field of every line is in the employee sheet as the number, date or text
// it shows, with the column's format, and the difference in points is the
// new percentage less the previous one.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "core/decimal.h"
#include "core/picture.h"
#include "run/workbook.h"
#include "tests/export_text.h"
#include "tests/program.h"
#include "tests/xlsx_reader.h"

namespace srfs4::testing {

inline std::string trimBlanks(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The format code a column's numbers must have by what the column holds
// ("" for codes and texts); the column after the export's is the difference
// in points.
inline std::string expectedFormat(std::size_t column) {
  if (column == exportColumns().size()) return "+0.00;-0.00;0.00";
  switch (exportColumns()[column].kind) {
    case ColumnKind::Code:
    case ColumnKind::Text:
      return "";
    case ColumnKind::Percent:
    case ColumnKind::Months:
      return "0.00";
    case ColumnKind::Date:
      return "dd/mm/yyyy";
    case ColumnKind::Money:
      return "#,##0";
  }
  return "";
}

// Returns the number of employee rows checked.
inline std::size_t checkWorkbookAgainstExport(const std::string& xlsxPath,
                                              const std::string& exportPath) {
  Xlsx x = readXlsx(xlsxPath);
  EXPECT_TRUE(x.ok) << xlsxPath;
  const XlsxSheet* sheet = x.sheet("Empleados calculados");
  if (sheet == nullptr) {
    ADD_FAILURE() << "no employee sheet in " << xlsxPath;
    return 0;
  }
  std::string text = readFile(exportPath);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  EXPECT_FALSE(lines.empty());
  const int32_t excelEpoch = dayNumber(1899, 12, 30);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    std::vector<std::string> fields = exportFields(lines[row]);
    EXPECT_EQ(fields.size(), exportColumns().size()) << lines[row];
    for (std::size_t col = 0; col < fields.size(); ++col) {
      std::string ref = cellRef(static_cast<int>(row), static_cast<int>(col));
      std::string field = trimBlanks(fields[col]);
      auto it = sheet->cells.find(ref);
      if (field.empty()) {
        EXPECT_TRUE(it == sheet->cells.end() || it->second.value.empty()) << ref;
        continue;
      }
      if (it == sheet->cells.end()) {
        ADD_FAILURE() << ref << " missing; the export has '" << field << "'";
        continue;
      }
      const XlsxCell& c = it->second;
      if (row == 0 || expectedFormat(col).empty()) {
        EXPECT_NE(c.type, "") << ref << " should be text";
        if (row > 0 && col == exportColumn("NOMBRE")) {
          // The workbook holds the name in full, the export its first 30 characters.
          EXPECT_EQ(c.value.rfind(workbookText(field), 0), 0u)
              << ref << ": '" << c.value << "' does not begin with '" << field << "'";
          continue;
        }
        EXPECT_EQ(c.value, workbookText(field)) << ref;
        continue;
      }
      EXPECT_EQ(c.type, "") << ref << " should be a number: " << c.value;
      if (static_cast<std::size_t>(c.style) >= x.numberFormats.size()) {
        ADD_FAILURE() << ref << " has no cell format";
        continue;
      }
      EXPECT_EQ(x.numberFormats[c.style], expectedFormat(col)) << ref;
      if (exportColumns()[col].kind == ColumnKind::Date) {
        int32_t day = excelEpoch + std::stoi(c.value);
        EXPECT_EQ(pictureDate(day, "d6."), field) << ref;
        continue;
      }
      std::optional<Decimal> want = exportDecimal(field);
      std::optional<Decimal> got = Decimal::parse(c.value);
      if (!want || !got) {
        ADD_FAILURE() << ref << " " << field << " / " << c.value;
        continue;
      }
      EXPECT_EQ(*got, *want) << ref << ": export '" << field << "', workbook " << c.value;
    }
    if (row == 0) continue;
    // The difference in points.
    const int difference = static_cast<int>(exportColumns().size());
    std::string ref = cellRef(static_cast<int>(row), difference);
    auto it = sheet->cells.find(ref);
    if (it == sheet->cells.end()) {
      ADD_FAILURE() << ref << " (difference) missing";
      continue;
    }
    EXPECT_EQ(x.numberFormats.at(it->second.style), expectedFormat(exportColumns().size())) << ref;
    std::optional<Decimal> got = Decimal::parse(it->second.value);
    if (!got) {
      ADD_FAILURE() << ref << " " << it->second.value;
      continue;
    }
    EXPECT_EQ(*got, *exportDecimal(fields[exportColumn("PORC ACTUAL")]) -
                        *exportDecimal(fields[exportColumn("PORC ANTERIOR")]))
        << ref;
  }
  // One row per line, then the totals row: each money column's exact sum
  // under a SUBTOTAL of the rows above it; title row frozen, filter over the
  // employees' rows only.
  std::string last =
      cellRef(static_cast<int>(lines.size()) - 1, static_cast<int>(exportColumns().size()));
  if (lines.size() > 1) {
    const int total = static_cast<int>(lines.size());
    auto label = sheet->cells.find(cellRef(total, 0));
    EXPECT_TRUE(label != sheet->cells.end() && label->second.value == "TOTAL");
    for (std::size_t col = 0; col < exportColumns().size(); ++col) {
      auto it = sheet->cells.find(cellRef(total, static_cast<int>(col)));
      if (exportColumns()[col].kind != ColumnKind::Money) {
        EXPECT_TRUE(col == 0 || it == sheet->cells.end()) << cellRef(total, static_cast<int>(col));
        continue;
      }
      Decimal sum;
      for (std::size_t row = 1; row < lines.size(); ++row)
        if (std::optional<Decimal> d = exportDecimal(exportFields(lines[row])[col])) sum = sum + *d;
      if (it == sheet->cells.end()) {
        ADD_FAILURE() << cellRef(total, static_cast<int>(col)) << " (total) missing";
        continue;
      }
      EXPECT_EQ(Decimal::fromReal(std::stod(it->second.value)), sum)
          << cellRef(total, static_cast<int>(col));
    }
    EXPECT_EQ(sheet->cells.count(cellRef(total + 1, 0)), 0u);
  }
  // Printed on landscape pages, one page wide.
  EXPECT_NE(sheet->xml.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos);
  EXPECT_NE(sheet->xml.find("<pageSetup fitToHeight=\"0\" orientation=\"landscape\"/>"),
            std::string::npos);
  EXPECT_NE(sheet->xml.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos);
  EXPECT_NE(sheet->xml.find("<autoFilter ref=\"A1:" + last + "\"/>"), std::string::npos) << last;
  return lines.empty() ? 0 : lines.size() - 1;
}

}  // namespace srfs4::testing
