// The history as tables to open in a spreadsheet (run/table_file.h): every
// run a row (history --runs --format csv|xlsx), or one employee's semesters
// (history --employee X --format csv|xlsx). Times are in the zone the
// command shows them in, named in the titles.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "history/employee_semesters.h"
#include "history/review.h"
#include "history/run_record.h"
#include "i18n/lang.h"
#include "i18n/time_zone.h"
#include "run/table_file.h"

namespace srfs4::app {

// The runs, the oldest first, each with its state (review.h: runState).
Table runsTable(const std::vector<history::RunRecord>& runs,
                const std::map<long long, std::vector<history::Review>>& reviews,
                const Lang& lang, const TimeZone& zone);

// One employee's semesters, a row each, with its code and full name.
Table employeeTable(const std::string& employee, const std::string& name,
                    const std::vector<history::SemesterRow>& rows, const Lang& lang,
                    const TimeZone& zone);

}  // namespace srfs4::app
