// The results a run keeps for what is made of it afterwards: the detail of
// every calculated employee (for a report drawn after a web run, which
// prints nothing while it goes on) and the employees it left out and why.
// A sink of the run: the caller sets Run::results before SRFS4, which hands
// it the employees; without it nothing is kept.
#pragma once

#include <vector>

#include "core/result_sink.h"
#include "core/run.h"
#include "run/report_content.h"
#include "run/run_summary.h"

namespace srfs4 {

struct RunResults : ResultSink {
  bool keepDetails = false;  // hold every calculated employee's detail
  ReportDetails details;
  std::vector<SkippedEmployee> skipped;

  // A calculated employee: its detail is kept when asked for.
  void calculated(const Run& r) override;
  // An employee read and not calculated: kept with the reason its skip rule
  // gives (r.decisions.skip), in Spanish.
  void finished(const EmployeeOutcome& outcome) override;
};

// The reason, for people, of a skip rule (None: the record could not be read).
std::string skipReasonText(const Run& r);

}  // namespace srfs4
