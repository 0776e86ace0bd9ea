// The figures a stored run wrote for each employee it calculated: its export
// lines, kept in the program's own table SRFS4_FIGURES (one row of about 300
// bytes an employee, stored with the end of the run in one batch) so that
// the supports of the run can be written later, also once its export file
// has been replaced by the next run's.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/skip_detail.h"
#include "history/summary.h"
#include "host/connection.h"

namespace srfs4::history {

// Reads the run's export file (its header first, then one line an
// employee) and stores its lines for the run, inside the caller's
// transaction. A missing file stores nothing (the run wrote none).
Status storeRunFigures(Connection& db, long long runId, const std::string& exportPath);

struct RecordedFigures {
  std::string employee;  // clipped code, as the line's first field
  std::string line;      // the export line as written, without CR LF
};

// The lines a run recorded, in the order it wrote them; empty when it
// recorded none (a simulation, a run without an export file, a run made
// before srfs4 kept them).
std::vector<RecordedFigures> runFigures(Connection& db, long long runId, Status& st);

// One employee's recorded lines, by the run that wrote them.
std::map<long long, std::string> employeeFigures(Connection& db, const std::string& employee,
                                                 Status& st);
// An employee the run left out: the rule, and the data that decided it
// when the run recorded them.
struct RecordedSkip {
  std::string employee;  // clipped code
  Omission rule = Omission::Error;
  std::optional<SkipData> data;
};

// The employees a run left out, by code; empty for a run that left nobody out.
std::vector<RecordedSkip> runSkips(Connection& db, long long runId, Status& st);

}  // namespace srfs4::history
