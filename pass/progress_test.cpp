// The progress window of an interactive run moves: after each selected
// employee it shows how many of the selection are done.
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "tests/fixture.h"

namespace srfs4::testing {
namespace {

TEST(EmployeeProgressRun, InteractiveRunCountsEmployeesOfTheSelection) {
  Fixture f;
  f.basicPolicy();
  for (const char* code : {"P1", "P2", "P3"}) {
    Fixture::Employee e;
    e.code = code;
    f.employee(e);
    f.acu(code, "001", "2026-03-31", 3000000);
  }
  ScriptedUi ui;
  Fixture::Options o;
  o.web = false;
  o.ui = &ui;
  f.run(o);
  const std::vector<std::pair<long, long>> expected{{1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(ui.counts, expected);
}

TEST(EmployeeProgressRun, WebRunHasNoWindow) {
  Fixture f;
  f.basicPolicy();
  Fixture::Employee e;
  e.code = "P1";
  f.employee(e);
  ScriptedUi ui;
  Fixture::Options o;
  o.ui = &ui;
  f.run(o);
  EXPECT_TRUE(ui.counts.empty());
}

}  // namespace
}  // namespace srfs4::testing
