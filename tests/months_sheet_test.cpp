// The workbook's sheet of months: one row an employee and month, the groups
// as numbers, the same sums as the employee's support; and the file the run
// keeps them in meanwhile.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "core/daynum.h"
#include "explain/explain.h"
#include "run/months_file.h"
#include "run/workbook.h"
#include "tests/fixture.h"
#include "tests/reliability_support.h"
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
