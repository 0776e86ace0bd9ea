// The run's summary of changes (history/summary.h) as the rows the workbook
// and the report's last page show, in Spanish: these documents are read by
// the payroll analysts, whatever the language of the command.
#pragma once

#include <vector>

#include "history/summary.h"
#include "run/run_summary.h"

namespace srfs4 {

std::vector<LabelValue> summaryRows(const history::Summary& s, bool simulation);

}  // namespace srfs4
