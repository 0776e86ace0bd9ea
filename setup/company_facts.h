// What the configuration check needs to know of a company, read from its
// tables in a few selections: the policy parameters, the policy record, the
// withholding table, the UVT, the concept groups, the worker variables, the
// employees and the payroll of the period.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "host/connection.h"
#include "setup/config_check.h"

namespace srfs4 {

struct ParRow {
  std::string conceptCode;
  std::string name;
  std::string value;
};

struct PolicyRecordFacts {
  std::string taxClass;           // CLASE_TIMP
  int prepaidHealthVariable = 0;  // VRB_SLD
  int housingVariable = 0;        // N_VAR_TRAB
  double exemptPercent = 0;       // EXN_SEM
};

struct CompanyFacts {
  // Lists of codes hold at most a few examples; the count says how many there are.
  static constexpr std::size_t kExamples = 5;

  std::vector<ParRow> par;                       // every row of PAR
  std::map<std::string, std::string> ownValues;  // upper-cased name -> value of the concept's row
  std::map<std::string, std::string> defaultValues;  // upper-cased name -> value of the * row
  bool conceptExists = false;
  long prfRows = 0;
  PolicyRecordFacts prf;
  long timRows = 0;  // rows of the policy record's tax class
  std::string year, previousYear;
  double uvtOfYear = 0, uvtOfYearBefore = 0;
  std::vector<std::string> policyConcepts;  // CPT.CONCEPTO, clipped
  std::set<std::string> groups;  // AGRUPACION codes (clipped)
  std::set<std::string> groupedConcepts;
  // Group -> its concepts (clipped) with their factor, in AGR's order.
  std::map<std::string, std::vector<std::pair<std::string, double>>> groupConcepts;
  // The groups the parameters in force name (as the run reads them, cut to
  // their width) -> whether ACU holds a row of the period for one of their
  // concepts; only for groups with rows in AGR, only when a period is given.
  std::map<std::string, bool> groupHasPayroll;
  // The payroll of the period by concept (clipped): rows and the sum of VALOR.
  // Read by the full check, and by the check before a run when a group the
  // run needs has no payroll (to say why).
  struct ConceptPayroll {
    long rows = 0;
    double amount = 0;
  };
  std::map<std::string, ConceptPayroll> periodConcepts;
  bool periodConceptsRead = false;
  // A payroll row by its key, with what is said of it: the date stays
  // YYYY-MM-DD here, the check writes it in its reader's form.
  struct PayrollRow {
    std::string employee, conceptCode, date;
    std::string detail;  // " (2)": rows of the key; ": NaN": the amount
  };
  // Payroll rows of the period that share a key (employee, concept, date).
  std::vector<PayrollRow> sharedPayrollKeys;  // E1, 001, 2026-01-15 (2)
  long sharedPayrollKeyCount = 0;
  // Payroll rows of the period whose amount is not a number (NaN, an
  // infinity, a text) or is beyond the exact range: E1, 001, 2026-01-15: NaN.
  std::vector<PayrollRow> refusedAmounts;
  long refusedAmountCount = 0;
  // PostgreSQL: the extensions the session's role may use to write outside
  // a filter's read-only transaction ("dblink", "postgres_fdw").
  std::vector<std::string> writesAround;
  std::map<int, long> vtrEmployees;  // worker-variable number -> employees that have it
  long employees = 0;
  std::vector<std::string> paddedEmployeeCodes;
  long paddedEmployeeCodeCount = 0;
  std::vector<std::string> withoutHireDate;
  long withoutHireDateCount = 0;
  int monthsInWindow = 0;
  std::vector<std::string> monthsWithoutPayroll;  // "2026-01", ...
  int32_t lastPayrollDay = 0;
  std::vector<std::string> conceptsInNoGroup;
  long conceptsInNoGroupCount = 0;
  std::vector<std::string> payrollOfUnknownEmployees;
  long payrollOfUnknownEmployeeCount = 0;
  long payrollRowsOfUnknownEmployees = 0;
  std::vector<std::string> paddedPayrollCodes;
  long paddedPayrollCodeCount = 0;

  // The value in force for the concept: its own row, else the * row; null when neither.
  const std::string* parameterValue(std::string_view name) const;
  // Where that value comes from: "concept", "*" or "" (the built-in default).
  std::string parameterSource(std::string_view name) const;
};

Status readCompanyFacts(Connection& db, const CheckRequest& request, CompanyFacts& facts);

// The group a group parameter names, as the run reads it: the value in
// force, cut to the parameter's width, clipped ("" when blank or unknown).
std::string groupOfParameter(const CompanyFacts& facts, std::string_view parameter);

// The groups the run needs payroll rows of: without them nobody is taxed
// right (income, mandatory pension, mandatory health).
bool groupNeedsPayroll(std::string_view parameter);

// A concept code as a spreadsheet may have changed it: blanks and leading
// zeros taken off ("001" and " 1" give "1"; "000" gives "0").
std::string conceptWithoutZeros(const std::string& code);

// The number of calendar months from `from` to `to` when the period is a run
// of whole months (the first day of a month to the last day of a month); 0 otherwise.
int wholeMonths(int32_t from, int32_t to);

}  // namespace srfs4
