// A run that an exception ends part way writes nothing of its open batch:
// every employee stays whole or untouched, and the exception reaches the
// caller.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "tests/fixture.h"

namespace srfs4::testing {
namespace {

// Answers the first question and fails at the second.
class FailingUi : public ScriptedUi {
 public:
  Answer message(const std::string& text, const std::string& caption, bool withNo) override {
    if (++questions_ == 2) throw std::runtime_error("terminal lost");
    return ScriptedUi::message(text, caption, withNo);
  }

 private:
  int questions_ = 0;
};

TEST(DriverFailure, ExceptionRollsBackTheOpenBatch) {
  Fixture f;
  f.basicPolicy();
  f.param("RetDebug", "1");
  for (const char* code : {"X1", "X2", "X3"}) {
    Fixture::Employee e;
    e.code = code;
    e.percent = 7.77;
    f.employee(e);
    f.acu(code, "001", "2026-03-31", 60000000);
  }
  FailingUi ui;
  Fixture::Options o;
  o.web = false;
  o.ui = &ui;
  EXPECT_THROW(f.run(o), std::runtime_error);
  for (const char* code : {"X1", "X2", "X3"}) {
    EXPECT_DOUBLE_EQ(f.percentOf(code), 7.77) << code;
    EXPECT_EQ(f.procedureOf(code), "2") << code;
  }
}

}  // namespace
}  // namespace srfs4::testing
