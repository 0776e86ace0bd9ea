// The run's sinks: registered for a scope, each told every employee in turn.
#include "core/result_sink.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace srfs4 {
namespace {

// Writes down what it is told, with its own name.
struct Recording : ResultSink {
  Recording(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void calculated(const Run& r) override { log.push_back(name + " calculated " + r.EMP.EMPLEADO); }
  void finished(const EmployeeOutcome& o) override {
    log.push_back(name + " finished " + o.run.EMP.EMPLEADO + (o.calculated ? " calculated" : "") +
                  (o.updated ? " updated" : "") +
                  (o.skip == SkipRule::TooFewDays ? " too few days" : ""));
  }
  std::string name;
  std::vector<std::string>& log;
};

TEST(ResultSink, EverySinkOfTheScopeIsToldInTheOrderItCame) {
  srfs4::Run r;
  std::vector<std::string> log;
  Recording a("a", log), b("b", log);
  {
    SinkInRun first(r, a);
    {
      SinkInRun second(r, b);
      r.EMP.EMPLEADO = "E1";
      r.decisions.updated = true;
      handCalculated(r);
      handFinished(r, true);
    }
    r.EMP.EMPLEADO = "E2";
    r.decisions = EmployeeDecisions{};
    r.decisions.skip = SkipRule::TooFewDays;
    handFinished(r, false);
  }
  EXPECT_TRUE(r.sinks.empty());
  handFinished(r, false);  // nobody left to tell
  EXPECT_EQ(log, (std::vector<std::string>{
                     "a calculated E1", "b calculated E1", "a finished E1 calculated updated",
                     "b finished E1 calculated updated", "a finished E2 too few days"}));
}

}  // namespace
}  // namespace srfs4
