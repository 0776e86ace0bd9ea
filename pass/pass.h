// The employee pass: policy parameters, the selection of employees and the
// loop over them, the result of each employee and its update.
#pragma once

#include "core/run.h"

namespace srfs4 {

// Start of the employee pass: trace switches, period and UVT check, run-level
// parameters, the policy record; then the employee selection and loop.
void employeePass(Run& r);

// The selection of employees and the loop over them.
void employeeLoop(Run& r);

// The result of one employee after the pipeline: decision under the
// procedure-1 rules, report detail, export line, employee update.
void resultStep(Run& r);

}  // namespace srfs4
