// Helpers shared by the worker-variable steps (internal to variables/).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "core/daynum.h"
#include "core/run.h"
#include "core/text.h"
#include "host/host.h"

namespace srfs4::variables {

// True when PRF:VarAnual selects the "S" conversions (trailing blanks
// ignored, case as written).
inline bool annualFlag(const Run& r) { return sameText(r.PRF.VarAnual, "S"); }

// The worker variable `number` of the current employee; a non-finite answer
// counts as 0.
inline double workerVariable(Run& r, int number) {
  const double value = LEERVRBTRB(r, number);
  return std::isfinite(value) ? value : 0;
}

// The group's accumulation over the employee's window, F_I$ (truncated) to
// LOC:F_FIN; a non-finite answer counts as 0.
inline double windowAccumulation(Run& r, const std::string& group) {
  return groupAccumulation(r, group, truncDay(r.wb.F_I), r.LOC.F_FIN);
}

// A group accumulation converted by PRF:VarAnual: "S" divides it by Denom_2$
// (left as it is when there are no months to divide by), any other flag
// keeps it.
inline double convertedAccumulation(const Run& r, double amount) {
  if (!annualFlag(r)) return amount;
  return r.wb.Denom_2 > 0 ? amount / r.wb.Denom_2 : amount;
}

}  // namespace srfs4::variables
