// The page's table shows the employee record's names in full, where the
// export file cuts them at 30 characters.
#include "server/web_names.h"

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace srfs4::app {
namespace {

using srfs4::testing::Fixture;

TEST(WebNamesRun, TheEmployeeRecordsNamesInFullForTheRowsOfAPage) {
  Fixture fx;
  Fixture::Employee e;
  e.code = "E1";
  e.surnames = "HERNÁNDEZ OROZCO";
  e.names = "JUAN SEBASTIÁN";
  fx.employee(e);
  e.code = "E2";
  e.surnames = "";
  e.names = "MARÍA";
  fx.employee(e);
  const std::map<std::string, std::string> names = fullNames(fx.db(), {"E1", "E2 ", "NOBODY"});
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"E1", "HERNÁNDEZ OROZCO JUAN SEBASTIÁN"},
                                                       {"E2", "MARÍA"}}));
  // A code with a quote is a bound value, never SQL.
  EXPECT_TRUE(fullNames(fx.db(), {"E1' OR '1'='1"}).empty());

  std::vector<std::vector<std::string>> rows = {
      {"E1", "HERNÁNDEZ OROZCO JUAN SEBASTIÁ", "2"}, {"NOBODY", "CUT NAME", "2"}, {"E2"}};
  putFullNames(rows, 0, 1, names);
  EXPECT_EQ(rows[0][1], "HERNÁNDEZ OROZCO JUAN SEBASTIÁN");
  EXPECT_EQ(rows[1][1], "CUT NAME");  // not in EMP: the export's name stays
  EXPECT_EQ(rows[2].size(), 1u);
}

}  // namespace
}  // namespace srfs4::app
