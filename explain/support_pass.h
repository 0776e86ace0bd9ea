// The supports of many employees from one explanation pass: SRFS4 run once
// as an explanation run (nothing updated, no export file left behind, no
// employee traced) over a whole selection, with a sink of the run that
// makes each employee's support while the run's state is that employee's:
// the same figures, steps and months as the explanation of that employee
// alone, without a run (and its reads) per employee.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "explain/explain.h"
#include "explain/support.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::app {

struct SupportPassRequest {
  std::string conceptCode;             // CPT:Concepto
  int32_t from = 0, to = 0;            // GLO:F_I, GLO:F_F (day numbers)
  std::string year;                    // SYF:ANO ("" = the year of `to`)
  std::string filter;                  // the selection (GLO:FILTRADO), or
  std::vector<std::string> employees;  // these employees ("" filter, none: every active one)
  std::string user = "support";        // GLO:USUARIO
  std::string mark;                    // what the log's marking lines name ("srfs4 support")
  Lang lang = Lang::english();
  // The employee's percentage before the run being explained (a stored run
  // has stored its results since); nullopt, or no function: the percentage
  // the employee record holds now.
  std::function<std::optional<double>(const std::string& employee)> previousPercent;
};

// One employee the pass read, with its support.
struct PassedEmployee {
  std::string employee;  // clipped code
  bool calculated = false;
  SkipReason skip = SkipReason::None;
  std::string exportLine;  // calculated: its export line as a normal run writes it
  Support support;
  Run* run = nullptr;  // the run's state, this employee's while `each` is called
};

struct SupportPassOutcome {
  Status status;  // the run could not be set up or stopped (what was handed stays handed)
  long read = 0;  // employees the selection gave
  // The run's own values, for a support of an employee the pass did not
  // read: company, concept, period, year, UVT and the rules cited.
  Support runValues;
};

// Runs the pass over `db` and hands every employee it reads to `each`, in
// the run's order, while the run's state is that employee's.
SupportPassOutcome supportPass(Connection& db, const SupportPassRequest& request,
                               const std::function<void(PassedEmployee&)>& each);

}  // namespace srfs4::app
