// The months of every calculated employee of a run, for the workbook's
// sheet of months: a sink of the run that, right after each employee's
// calculation, sums its accumulations month by month (run/employee_months.h)
// and appends one line a month to a scratch file beside the export file,
// so that the run holds none of them in memory. The file is removed with
// the sink.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "core/result_sink.h"
#include "run/employee_months.h"

namespace srfs4 {

class WorkbookStream;

class MonthsFile : public ResultSink {
 public:
  // `r` is the run the sink is one of (the months are summed from its
  // loaded accumulations). With `stream` (the run's workbook) the lines go
  // to it, written into its sheets while the run goes on, and no file is
  // made.
  MonthsFile(Run& r, std::string path, WorkbookStream* stream = nullptr);
  ~MonthsFile() override;
  MonthsFile(const MonthsFile&) = delete;
  MonthsFile& operator=(const MonthsFile&) = delete;

  void calculated(const Run& r) override;

  // The file, flushed and closed; "" when it could not be written whole.
  std::string close();

 private:
  Run& run_;
  std::string path_;
  WorkbookStream* stream_ = nullptr;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// One line of the file: the employee, the month's first day, each figure
// (blank where the policy names no group), the days of service and absence.
struct MonthLine {
  std::string employee;
  int32_t first = 0;
  std::array<std::optional<double>, kMonthFigures> amounts;
  double serviceDays = 0, absenceDays = 0;
};

// A line of the file read back; false when it is not one.
bool readMonthLine(const std::string& text, MonthLine& out);

}  // namespace srfs4
