// The scaled parameters as the steps read them: "PorcDep", "RetExcAnt" and
// "RetTopTik" divided by 100, "RetTopeExn" multiplied by 100, every digit of
// the parameter's text kept.
#include "step/parameters.h"

#include <gtest/gtest.h>

#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::StepBench;

TEST(ScaledParameters, KeepEveryDigitOfTheText) {
  const struct {
    const char* name;
    Form form;
    const char* text;
    bool times100;
    double value;
  } cases[] = {
      {"PorcDep", Form::B, "12.345678", false, 0.12345678},
      {"RetExcAnt", Form::A, "33.3333333", false, 0.333333333},
      {"RetTopTik", Form::A, "95000000.125", false, 950000.00125},
      {"RetTopeExn", Form::A, "52374.123456", true, 5237412.3456},
      {"RetTopeExn", Form::A, "No", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepBench b;
    b.param(c.name, c.text);
    const double v =
        c.times100 ? parameterTimes100(b.r, c.name, c.form) : parameterDiv100(b.r, c.name, c.form);
    EXPECT_EQ(v, c.value) << c.text;
  }
}

}  // namespace
}  // namespace srfs4
