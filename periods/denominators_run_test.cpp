// Denominators seen through whole runs: the trace lines of the step for an
// employee hired inside the period, with and without earlier periods.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/fixture.h"

namespace srfs4 {
namespace {

// A year-long run of 12 months, traced, with one employee hired on 1 July.
void yearCompany(testing::Fixture& fx) {
  fx.basicPolicy();
  // The policy's months; the trace shows them again as PrfDenomina_1 12.
  fx.param("RetSemDenB", "12");
  fx.param("RetDebug", "1");
  testing::Fixture::Employee e;
  e.code = "E1";
  e.hired = "2026-07-01";
  fx.employee(e);
  fx.acu("E1", "001", "2026-07-30", 3000000);
}

testing::Fixture::Options year() {
  testing::Fixture::Options o;
  o.from = "2026-01-01";
  o.to = "2026-12-31";
  return o;
}

// The window opens at the hire date: 1 July to 31 December is 6 months of 30 days, with the 31st
// taken as day 30, so 180 days and 180 * 12 / 360 = 6.
TEST(DenominatorsRun, HiredInJulyOfAYearLongPeriod) {
  testing::Fixture fx;
  yearCompany(fx);
  auto res = fx.run(year());
  auto fin = testing::linesStarting(res.rru, " Fin calculaDenominadores DENOM_1$ ");
  ASSERT_EQ(fin.size(), 1u);
  // rfind from position 0 works as a starts-with test. The blank after the last 6 matters: without
  // it a value such as 6.5 would pass too.
  EXPECT_EQ(fin[0].rfind(" Fin calculaDenominadores DENOM_1$ 6 DENOM_2$ 6 ", 0), 0u) << fin[0];
  EXPECT_TRUE(testing::hasLineStarting(
      res.rru,
      " EN PROPDENO_ FECHA FINAL 31.12.2026 FECHA INICIAL 01.07.2026 DIAS$ 180 DENOMG$ 6"));
  EXPECT_TRUE(testing::hasLineStarting(res.rru, " Inicia calculaDenominadores PrfDenomina_1 12 "));
}

// The 90 earlier days join the 180 of the current period before the months are worked out: 270 /
// 30 = 9.
TEST(DenominatorsRun, EarlierPeriodsLengthenTheProportionalMonths) {
  testing::Fixture fx;
  yearCompany(fx);
  fx.param("Ret:VerEMR", "S");
  fx.history("E1", "2026-01-01", "2026-03-31");  // 90 actual days
  // The current period, still open. Its hire date equals the employee's, which is where VerEMR
  // stops reading, so these days are not counted twice.
  fx.history("E1", "2026-07-01", "");
  auto res = fx.run(year());
  auto fin = testing::linesStarting(res.rru, " Fin calculaDenominadores DENOM_1$ ");
  ASSERT_EQ(fin.size(), 1u);
  EXPECT_EQ(fin[0].rfind(" Fin calculaDenominadores DENOM_1$ 9 DENOM_2$ 9 ", 0), 0u) << fin[0];
  EXPECT_TRUE(testing::hasLineStarting(res.rru, " Dias Multiples Retiros TOTALES 90 RET:VerEMR S"));
}

TEST(DenominatorsRun, TracesTheCutOffSplit) {
  testing::Fixture fx;
  yearCompany(fx);
  // Moves the hire date before the period, so the denominators stay at the full 12 months and the
  // split works on the whole year.
  fx.sql("UPDATE EMP SET F_ANTIGUEDAD = '2020-03-01' WHERE EMPLEADO = 'E1'");
  fx.param("RetFechaCorte", "2026-06-30");
  fx.param("RetSinDivDen", "S");
  auto res = fx.run(year());
  const std::vector<std::string> expected = {
      " Meses$ 6 DIAS$ 180 PrfFechaCorte 30.06.2026 f_I$ 01.01.2026 Denom_1$ 12 Denom11$ 6 "
      "Denom12$ 6",
      " RetSinDivDen S Denom11$ 12 Denom12$ 12",
      " RetSinDivDen S Denom21$ 12 Denom22$ 12",
  };
  for (const auto& want : expected) EXPECT_TRUE(testing::hasLineStarting(res.rru, want)) << want;
  // The second side runs from 1 July to 31 December with the 31st counted as 31: 181 days, 181 /
  // 30 = 6.0333. Matching by prefix leaves the number of printed decimals open.
  auto secondHalf = testing::linesStarting(res.rru, " Meses$ 6.0333");
  ASSERT_EQ(secondHalf.size(), 1u);
  EXPECT_NE(secondHalf[0].find(" DIAS$ 181 PrfFechaCorte 30.06.2026 f_I$ 01.01.2026 Denom_1$ 12 "
                               "Denom21$ 6.0333"),
            std::string::npos)
      << secondHalf[0];
  // hasLineStarting is satisfied by one match; the count pins that this line is written twice for
  // the one employee.
  EXPECT_EQ(testing::linesStarting(res.rru, " RetSinDivDen S Denom11$ 12 Denom12$ 12").size(), 2u);
}

TEST(DenominatorsRun, MissingPayrollTypeIsLoggedWithoutTracing) {
  testing::Fixture fx;
  yearCompany(fx);
  // Replaces the "1" set by yearCompany, so the message checked below cannot come from the trace.
  fx.param("RetDebug", "0");
  fx.param("RetSemPm1Ps3", "A");
  fx.param("RteAgrup_Cpt_Au", "AUSE");
  fx.sql("DELETE FROM TNM");
  auto res = fx.run(year());
  EXPECT_EQ(testing::linesStarting(res.rru, "Empleado sin Nomina Definida E1").size(), 1u);
  EXPECT_FALSE(testing::hasLineStarting(res.rru, " Fin calculaDenominadores"));
}

}  // namespace
}  // namespace srfs4
