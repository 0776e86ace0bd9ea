// The employee pass: policy parameters, the selection of employees and the
// loop over them, the result of each employee and its update.
#pragma once

#include <string>

#include "core/run.h"
#include "i18n/lang.h"

namespace srfs4 {

// Start of the employee pass: trace switches, period and UVT check, run-level
// parameters, the policy record; then the employee selection and loop.
void employeePass(Run& r);

// The selection of employees and the loop over them.
void employeeLoop(Run& r);

// The result of one employee after the pipeline: decision under the
// procedure-1 rules, report detail, export line, employee update.
void resultStep(Run& r);

// The selection statement: active employees (state one blank) that are not
// excluded from settlements, and the host's filter GLO:FILTRADO in
// parentheses, so that a condition with OR cannot reach inactive or
// excluded employees.
std::string selectionText(Run& r);

// The selection statement as it is sent: selectionText in the order of the
// employee codes, so that a company gives its employees in the same order
// run after run and on every backend (the work block carries values from one
// employee to the next, so the order can reach results).
std::string selectionInOrder(Run& r);

// How many employees the selection holds (for a progress count); 0 when it
// cannot be counted.
long countSelected(Run& r);

// Why the selection leaves out the employee of that code, in words ("" when
// it takes it; the host's filter aside): the rule of selectionText told of
// the employee's own record, in `lang`.
std::string outsideSelection(Run& r, const std::string& code, const Lang& lang);

}  // namespace srfs4
