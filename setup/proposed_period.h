// The period a recalculation is proposed when none is given: the last twelve
// months that hold payroll rows, as the web page and the command line offer it.
#pragma once

#include <string>

#include "core/status.h"
#include "host/connection.h"

namespace srfs4 {

// From the first day of the month eleven months before the latest payroll
// date to the last day of that date's month (`months` 6: five months
// before). Both "" when the date is not one.
struct ProposedPeriod {
  std::string from, to;  // YYYY-MM-DD
};
ProposedPeriod periodOfLatest(const std::string& latestIsoDate, int months = 12);

// The latest FECHA of ACU as YYYY-MM-DD ("" when ACU is empty).
Status latestPayrollDate(Connection& db, std::string& latest);

}  // namespace srfs4
