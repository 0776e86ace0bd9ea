// Amounts that are not numbers (NaN, an infinity, a text another program
// wrote into the column) or that leave the exact range are never taken as 0:
// the employee who has one is left out as an error, the row named in the
// log, and the others are calculated as before. Runs over the fixture's
// backend (SRFS4_FIXTURE_BACKEND=postgresql for the second pass).
#include <gtest/gtest.h>

#include <string>

#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;

void company(Fixture& fx) {
  fx.basicPolicy();
  for (const char* code : {"E1", "E2"}) {
    Fixture::Employee e;
    e.code = code;
    e.percent = 7.25;
    fx.employee(e);
    for (const char* month : {"01", "02", "03", "04", "05", "06"})
      fx.acu(code, "001", std::string("2026-") + month + "-15", 9'000'000);
  }
}

bool logHas(const Fixture::Result& res, const std::string& words) {
  for (const std::string& l : res.rru)
    if (l.find(words) != std::string::npos) return true;
  return false;
}

TEST(AmountsThatAreNotNumbersRun, LeaveTheEmployeeOutWithTheRowNamed) {
  struct Case {
    const char* id;
    const char* value;  // the SQL value put into one of E2's payroll rows
    bool sqliteOnly;    // PostgreSQL refuses the value in its float column
  } cases[] = {
      {"NaN", "'NaN'", false},
      {"infinity", "'Infinity'", false},
      {"minus infinity", "'-Infinity'", false},
      {"1e300", "1e300", false},
      {"a text", "'nueve millones'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    if (c.sqliteOnly && fx.backend() != testing::Backend::Sqlite) continue;
    company(fx);
    fx.sql(std::string("UPDATE ACU SET VALOR = ") + c.value +
           " WHERE EMPLEADO = 'E2' AND FECHA = '2026-03-15'");
    Fixture::Result res = fx.run();
    ASSERT_EQ(res.failure, "");
    EXPECT_EQ(res.calculated, 1) << "E1 only";
    EXPECT_EQ(fx.percentOf("E2"), 7.25) << "E2 keeps its percentage, never one from 0";
    EXPECT_NE(fx.percentOf("E1"), 7.25);
    EXPECT_TRUE(logHas(res, "the amount of ACU row (employee E2, concept 001, date 2026-03-15)"))
        << "the row is named";
    EXPECT_TRUE(logHas(res, "employee E2 not calculated"));
    EXPECT_EQ(res.exportText.find("\r\nE2"), std::string::npos) << "not exported";
  }
}

// Amounts each within range whose sum leaves it stop the employee the same way.
TEST(AmountsThatAreNotNumbersRun, ASumThatLeavesTheExactRangeLeavesTheEmployeeOut) {
  Fixture fx;
  company(fx);
  fx.sql("UPDATE ACU SET VALOR = 9e29 WHERE EMPLEADO = 'E2'");
  Fixture::Result res = fx.run();
  ASSERT_EQ(res.failure, "");
  EXPECT_EQ(res.calculated, 1);
  EXPECT_EQ(fx.percentOf("E2"), 7.25);
  EXPECT_TRUE(logHas(res, "of employee E2 leaves the exact range of amounts"));
}

}  // namespace
}  // namespace srfs4
