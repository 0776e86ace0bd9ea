// A generated company of any size for load tests and benchmarks: the sample
// company's policy (parameters, tables, concept groups) with N employees of
// varied salaries, hire dates, employment histories, absences and declared
// deductions, and about a dozen payroll concepts paid every month. The same
// seed gives the same company, row for row.
#pragma once

#include <cstdint>
#include <string>

#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4 {

struct GeneratorOptions {
  long long employees = 0;  // 1 .. kMaxGeneratedEmployees
  int months = 18;          // months of payroll, ending with the window's last month
  uint64_t seed = 1;
};

inline constexpr long long kMaxGeneratedEmployees = 10'000'000;
inline constexpr int kMaxGeneratedMonths = 240;

// What a generation wrote.
struct GeneratorSummary {
  long long employees = 0;
  long long acuRows = 0;    // payroll accumulations
  long long otherRows = 0;  // employment history, absences, worker variables
  int32_t payrollFrom = 0;  // first day of the first month paid
  int32_t periodFrom = 0;   // the income window of the run the company is made for
  int32_t periodTo = 0;
};

// The options' problem in one line, or "" when they can be used.
std::string checkGeneratorOptions(const GeneratorOptions& o, const Lang& lang);

// Creates the host tables when missing and writes the company in one
// transaction: nothing is kept on failure. A database that already holds
// employees is refused (the generated codes would collide).
Status generateCompany(Connection& db, const GeneratorOptions& o,
                       GeneratorSummary* summary = nullptr);

}  // namespace srfs4
