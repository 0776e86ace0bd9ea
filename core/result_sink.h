// Where the employee pass hands on each employee's outcome. The run's
// outputs (the export file, the report, what the run keeps for afterwards,
// its history) implement it above the pass, which knows none of them: a
// new output is one more sink, the pass unchanged.
#pragma once

#include "core/run.h"

namespace srfs4 {

// One employee the pass read, once its step is over.
struct EmployeeOutcome {
  const Run& run;   // its values: EMP, LOC, RPT, the work block, r.decisions
  bool calculated;  // it reached the result step: shown, exported and counted
  SkipRule skip;    // the rule that passed it by (None when calculated, when its
                    // record could not be read or when the pipeline dropped it)
  bool updated;     // the result step updated its record with the new percentage
};

class ResultSink {
 public:
  virtual ~ResultSink() = default;
  // A calculated employee as the report and the export show it: after the
  // procedure-1 rules, before its record is updated.
  virtual void calculated(const Run& r) {}
  // Every employee read, calculated or not, once its writes are handed over.
  virtual void finished(const EmployeeOutcome& outcome) {}
};

// Hands the current employee to every sink of the run, in their order.
inline void handCalculated(const Run& r) {
  for (ResultSink* sink : r.sinks) sink->calculated(r);
}
inline void handFinished(const Run& r, bool calculated) {
  const EmployeeOutcome outcome{r, calculated, r.decisions.skip, r.decisions.updated};
  for (ResultSink* sink : r.sinks) sink->finished(outcome);
}

// A sink among the run's for as long as it lives (a scope of the caller).
class SinkInRun {
 public:
  SinkInRun(Run& r, ResultSink& sink) : r_(r), sink_(sink) { r_.sinks.push_back(&sink_); }
  ~SinkInRun() { std::erase(r_.sinks, &sink_); }
  SinkInRun(const SinkInRun&) = delete;
  SinkInRun& operator=(const SinkInRun&) = delete;

 private:
  Run& r_;
  ResultSink& sink_;
};

}  // namespace srfs4
