// The workbook's sheet of months: one row an employee and month, the groups
// as numbers, the same sums as the employee's support; and the file the run
// keeps them in meanwhile.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "explain/explain.h"
#include "run/months_file.h"
#include "run/workbook.h"
#include "tests/fixture.h"
#include "tests/reliability_support.h"
#include "tests/temp_dir.h"
#include "tests/xlsx_reader.h"

namespace srfs4 {
namespace {

TEST(MonthsFile, LinesReadBack) {
  const struct {
    const char* line;
    bool ok;
    double salary;
    bool bonus;
  } cases[] = {
      {"E1|2025-06-01|29907000.00||||0.00|1046800.00|5000000.00|837400.00||30.00|0.00", true,
       29907000, true},
      {"E1|2025-06-01|1.50|||||||||30.00|1.25", true, 1.5, false},
      {"E1|2025-13-01|1|||||||||30|0", false, 0, false},
      {"E1|2025-06-01|1|2", false, 0, false},
      {"E1|2025-06-01|nan|||||||||30|0", true, 0, false},
  };
  for (const auto& c : cases) {
    MonthLine m;
    ASSERT_EQ(readMonthLine(c.line, m), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(m.employee, "E1");
    EXPECT_EQ(m.first, dayNumber(2025, 6, 1));
    EXPECT_DOUBLE_EQ(m.amounts[0].value_or(0), c.salary) << c.line;
    EXPECT_EQ(m.amounts[static_cast<std::size_t>(MonthFigure::Bonus)].has_value(), c.bonus);
  }
}

// The sheets of months of a workbook: their names, the months in order
// across them, numbers as numbers, each sheet's filter over its rows.
void expectMonthSheets(const std::string& xlsx, const std::vector<std::string>& sheets, int months) {
  const testing::Xlsx book = testing::readXlsx(xlsx);
  ASSERT_TRUE(book.ok);
  std::vector<std::string> names;
  for (const testing::XlsxSheet& s : book.sheets)
    if (s.name.rfind("Meses por empleado", 0) == 0) names.push_back(s.name);
  EXPECT_EQ(names, sheets);
  // The months read back in order across the sheets, numbers as numbers.
  int next = 0;
  for (const std::string& name : names) {
    const testing::XlsxSheet& sheet = *book.sheet(name);
    EXPECT_EQ(sheet.cells.at("A1").value, "EMPLEADO") << name;
    EXPECT_EQ(sheet.cells.at("M1").value, "AUSENCIAS") << name;
    int rows = 0;
    for (int row = 2; sheet.cells.count("A" + std::to_string(row)) != 0; ++row, ++next) {
      ++rows;
      const testing::XlsxCell& salary = sheet.cells.at("C" + std::to_string(row));
      EXPECT_EQ(salary.type, "") << name << " row " << row;
      EXPECT_EQ(salary.value, std::to_string(1000000 + next) + ".5") << name << " row " << row;
      EXPECT_EQ(sheet.cells.at("A" + std::to_string(row)).value,
                "E" + std::to_string(1000 + next / 12));
    }
    EXPECT_LE(rows, 99) << name;
    EXPECT_NE(sheet.xml.find("<autoFilter ref=\"A1:M" + std::to_string(rows + 1) + "\""),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(next, months);
}

// Every month is written: past a sheet's rows (100 here, title row
// included) the months continue on the next sheet, with its titles, in
// order; no empty sheet follows a full one.
TEST(MonthsSheet, ContinuesOnFurtherSheetsPastASheetsRows) {
  const struct {
    int months;
    std::vector<std::string> sheets;
  } cases[] = {
      {0, {"Meses por empleado"}},
      {99, {"Meses por empleado"}},
      {100, {"Meses por empleado", "Meses por empleado (2)"}},
      {250, {"Meses por empleado", "Meses por empleado (2)", "Meses por empleado (3)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.months);
    testing::TempDir dir("srfs4-months-sheet");
    WorkbookContent content;
    content.exportPath = dir.path() + "/export.txt";
    std::ofstream(content.exportPath) << "EMPLEADO|\r\n";
    content.monthsPath = dir.path() + "/months.tmp";
    {
      std::ofstream months(content.monthsPath);
      for (int i = 0; i < c.months; ++i)
        months << "E" << 1000 + i / 12 << "|" << isoDate(dayNumber(2025, 6 + i % 12 % 7, 1))
               << "|" << 1000000 + i << ".50|||||||||30.00|" << i % 3 << ".00\n";
    }
    content.sheetRows = 100;
    // The same sheets from the file, and from the lines handed to the
    // workbook while a run goes on.
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(streamed ? "streamed" : "from the file");
      const std::string xlsx = dir.path() + (streamed ? "/streamed.xlsx" : "/book.xlsx");
      if (streamed) {
        WorkbookStream stream(xlsx, content.sheetRows);
        std::ifstream in(content.monthsPath);
        stream.addMonths({});
        for (std::string line; std::getline(in, line);) stream.addMonths(line + "\n");
        WorkbookContent handed = content;
        handed.monthsPath = dir.path() + "/not-read.tmp";
        ASSERT_TRUE(stream.finish(handed).ok());
      } else {
        ASSERT_TRUE(writeWorkbook(content, xlsx).ok());
      }
      expectMonthSheets(xlsx, c.sheets, c.months);
    }
    // A workbook given up before its end leaves nothing, its months neither.
    {
      WorkbookStream abandoned(dir.path() + "/given-up.xlsx", content.sheetRows);
      std::ifstream in(content.monthsPath);
      for (std::string line; std::getline(in, line);) abandoned.addMonths(line + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/given-up.xlsx"));
  }
}


// The demo company's run: every calculated employee has its twelve months
// in the sheet, and their sums are its support's.
TEST(MonthsSheetRun, OneRowAnEmployeeAndMonthWithTheSupportsSums) {
  testing::Fixture fx;
  testing::Fixture::Options o = testing::sampleRun(fx);
  testing::Fixture::Result run = fx.run(o);
  ASSERT_TRUE(run.setup.ok()) << run.setup.text;
  const testing::Xlsx book = testing::readXlsx(workbookPathFor(run.exportPath));
  ASSERT_TRUE(book.ok);
  ASSERT_EQ(book.sheets.size(), 4u);
  EXPECT_EQ(book.sheets[1].name, "Meses por empleado");
  const testing::XlsxSheet& sheet = book.sheets[1];
  EXPECT_EQ(sheet.cells.at("A1").value, "EMPLEADO");
  EXPECT_EQ(sheet.cells.at("C1").value, "SALARIO");
  // Rows by employee: their count and the sum of each column.
  std::map<std::string, int> rows;
  std::map<std::string, double> salary, pension;
  for (int row = 2;; ++row) {
    auto code = sheet.cells.find("A" + std::to_string(row));
    if (code == sheet.cells.end()) break;
    ++rows[code->second.value];
    auto number = [&](const char* column) {
      auto c = sheet.cells.find(column + std::to_string(row));
      return c == sheet.cells.end() ? 0.0 : std::stod(c->second.value);
    };
    salary[code->second.value] += number("C");
    pension[code->second.value] += number("H");
    EXPECT_EQ(sheet.cells.at("B" + std::to_string(row)).type, "");  // a date is a number
  }
  EXPECT_EQ(static_cast<long>(rows.size()), run.calculated);
  for (const char* code : {"E0001", "E0002"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(rows[code], 12);
    app::ExplainRequest q;
    q.conceptCode = o.conceptCode;
    q.from = parseIsoDate(o.from).value_or(0);
    q.to = parseIsoDate(o.to).value_or(0);
    q.employee = code;
    app::Explanation e = app::explainEmployeeRun(fx.db(), q);
    ASSERT_TRUE(e.calculated) << e.text;
    const EmployeeMonths& m = e.support.months;
    EXPECT_NEAR(salary[code], m.totals[static_cast<std::size_t>(MonthFigure::Salary)], 0.005);
    EXPECT_NEAR(pension[code], m.totals[static_cast<std::size_t>(MonthFigure::Mandatory)], 0.005);
  }
}

}  // namespace
}  // namespace srfs4
