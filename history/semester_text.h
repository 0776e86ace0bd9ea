// An employee's semesters (employee_semesters.h) as text: the words of each
// row that the terminal, the CSV file and the workbook share, and the
// terminal's table. Figures and dates are the reader's (i18n/local_format.h).
#pragma once

#include <string>
#include <vector>

#include "history/employee_semesters.h"
#include "i18n/lang.h"
#include "i18n/time_zone.h"

namespace srfs4::history {

// The semester by the month its recalculation is made in, the month after
// the period ends: "junio 2026" / "June 2026" (the period itself when it has
// no end).
std::string semesterLabel(const std::string& periodTo, const Lang& lang);

// What became of the row's run: "in effect", "replaced by run 7", "undone
// by run 4 (luis, 04/01/2027 12:03)", or a simulation's state ("simulated,
// nothing stored", ...).
std::string rowStateText(const SemesterRow& row, const Lang& lang, const TimeZone& zone);

// The semester's other runs: "run 3 undone by run 4, simulation 1
// (submitted)"; "" when none.
std::string otherRunsText(const SemesterRow& row, const Lang& lang);

// The health variable's change in whole pesos: "VRB 1.200.000 -> 1.250.000";
// "-" when the run did not write it.
std::string variableText(const SemesterRow& row, const Lang& lang);

// The terminal's table: the employee and its name, then a title line and a
// line a semester, in columns.
std::vector<std::string> employeeLines(const std::string& employee, const std::string& name,
                                       const std::vector<SemesterRow>& rows, const Lang& lang,
                                       const TimeZone& zone);

}  // namespace srfs4::history
