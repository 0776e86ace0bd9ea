// The results a run keeps for what is made of it afterwards: the detail of
// every calculated employee (for a report drawn after a web run, which
// prints nothing while it goes on) and the employees it left out and why.
// The caller sets Run::results before SRFS4; without it nothing is kept.
#pragma once

#include <vector>

#include "core/run.h"
#include "run/report_content.h"
#include "run/run_summary.h"

namespace srfs4 {

struct RunResults {
  bool keepDetails = false;  // hold every calculated employee's detail
  ReportDetails details;
  std::vector<SkippedEmployee> skipped;
};

// The current employee was calculated: its detail is kept when asked for.
void keepCalculated(Run& r);

// The current employee was read and not calculated: kept with the reason
// its skip rule gives (r.decisions.skip), in Spanish.
void keepSkipped(Run& r);

// The reason, for people, of a skip rule (None: the record could not be read).
std::string skipReasonText(const Run& r);

}  // namespace srfs4
