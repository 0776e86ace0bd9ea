// The months of an employee's window: each month's income by concept group,
// mandatory and voluntary contributions, health, days of service and
// absences, summed from the accumulations the run loaded for the employee
// (O_SALPRO over each month), with their totals. Made right after the
// employee's calculation, while its accumulations are the loaded ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/run.h"

namespace srfs4 {

// The figures of a month, in the order the tables show them.
enum class MonthFigure {
  Salary,     // the salary group (income of the period)
  Second,     // the second salary group
  Earned,     // the earned-income group
  Interest,   // the interest group
  Bonus,      // the bonus group, taken off the income
  Mandatory,  // mandatory pension and solidarity contributions
  Voluntary,  // voluntary pension and AFC savings
  Health,     // mandatory health contributions
  Exempt,     // the exempt group
};
inline constexpr std::size_t kMonthFigures = 9;

// A figure's column: its concept group and the days the step summed it over.
struct MonthColumn {
  MonthFigure figure = MonthFigure::Salary;
  std::string group;  // clipped
  int32_t first = 0, last = 0;
};

struct EmployeeMonth {
  int32_t first = 0, last = 0;  // the month's days inside the table's span
  std::array<double, kMonthFigures> amounts{};  // 0 where the column's days miss the month
  double serviceDays = 0;  // days of service (360-day count, a full month 30)
  double absenceDays = 0;  // absence days of the absence group
};

struct EmployeeMonths {
  std::vector<MonthColumn> columns;  // the groups the policy names, in MonthFigure order
  std::vector<EmployeeMonth> months;
  std::array<double, kMonthFigures> totals{};  // each column summed over its months
  double serviceDays = 0, absenceDays = 0;
  bool has(MonthFigure f) const;
};

// The months of the current employee. `calculated`: the employee went
// through the whole pipeline (the contributions' and health's own windows
// are then the employee's); otherwise only the window's groups are shown.
EmployeeMonths employeeMonths(Run& r, bool calculated);

// The English title of a figure's column, marked for the catalog, and its
// short form for narrow tables.
const char* monthFigureTitle(MonthFigure f);
const char* monthFigureShortTitle(MonthFigure f);

}  // namespace srfs4
