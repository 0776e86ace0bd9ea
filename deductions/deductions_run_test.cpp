// Whole runs over a small company: the health deduction reaches the employee
// variable (created on the first run, updated on the next) and the report
// texts, and the overall cap binds on the taxable base.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

#include "tests/export_text.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;

// Employee E1: 10,000,000 of salary and 400,000 of health contributions in
// every month of the first half of 2026.
void company(Fixture& fx, double health = 400'000) {
  fx.basicPolicy();
  fx.param("RetDebug", "1");
  fx.param("PrfAgrup_Cpt_Sl", "SALO");
  fx.param("Prf:VaribSldObl", "SALUD OBLIGATORIA");
  fx.group("SALO", "101");
  Fixture::Employee e;
  e.code = "E1";
  e.codAux = "CC-1";
  fx.employee(e);
  for (int m = 1; m <= 6; ++m) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-%02d-28", m);
    fx.acu("E1", "001", date, 10'000'000);
    fx.acu("E1", "101", date, health);
  }
}

TEST(DeductionsRun, HealthVariableCreatedThenUpdated) {
  Fixture fx;
  company(fx);
  auto first = fx.run();
  ASSERT_TRUE(first.setup.ok()) << first.setup.text;
  EXPECT_EQ(fx.variableOf("E1", "SALUD OBLIGATORIA"), "400000");
  EXPECT_EQ(fx.scalar("SELECT COD_AUX FROM EMV WHERE EMPLEADO = 'E1'"), "CC-1");
  EXPECT_TRUE(testing::hasLineStarting(first.rru, " ADD EMPV E1"));

  // More health contributions later in the period: the next run overwrites
  // the value and keeps the one record.
  fx.acu("E1", "101", "2026-06-29", 600'000);
  auto second = fx.run();
  EXPECT_EQ(fx.variableOf("E1", "SALUD OBLIGATORIA"), "500000");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMV"), "1");
  EXPECT_TRUE(testing::hasLineStarting(second.rru, " PUT EMPV E1"));
}

TEST(DeductionsRun, NoVariableWhenEmployeeUpdatesAreBarred) {
  Fixture fx;
  company(fx);
  fx.param("RetSinActEMP", "S");
  auto res = fx.run();
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  EXPECT_FALSE(fx.variableOf("E1", "SALUD OBLIGATORIA").has_value());
  EXPECT_TRUE(testing::hasLineStarting(
      res.rru,
      " No graba Variable de empleado para Salud porque no es permitido actualizar "
      "RetSinActEMP S"));
}

// Without months to divide by (a negative month count in the policy, or
// absences beyond the period's days) the employee is not calculated: its own
// line with the value, no export line, the stored percentage stays (a 0 %
// would stop the withholding), and the history counts it under its own rule,
// not as an employee without income.
TEST(DeductionsRun, EmployeeWithoutMonthsKeepsTheStoredPercentage) {
  const struct {
    const char* id;
    const char* months;
    double absentDays;
    const char* shown;  // Denom_1$ in the line
  } cases[] = {
      {"negative month count", "-6", 0, "-6"},
      // (360 - 400) x 6 / 360
      {"absences beyond the days of the denominator", "6", 400, "-0.666666666666667"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    company(fx);
    fx.param("RetSemDenB", c.months);
    if (c.absentDays > 0) {
      fx.param("RetSemPm1Ps3", "A");
      fx.param("RteAgrup_Cpt_Au", "AUSE");
      fx.group("AUSE", "900");
      fx.payrollType("Q");
      fx.absence("E1", "900", "2026-01-01", "2026-06-30", c.absentDays);
    }
    fx.sql("UPDATE EMP SET PORC_RET = 7.5 WHERE EMPLEADO = 'E1'");
    Fixture::Options o;
    o.record = true;
    auto res = fx.run(o);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    EXPECT_EQ(res.calculated, 0);
    EXPECT_TRUE(testing::hasLineStarting(res.rru, "Empleado sin meses para dividir E1"));
    EXPECT_TRUE(std::any_of(res.rru.begin(), res.rru.end(), [&](const std::string& l) {
      return l.rfind("Empleado sin meses para dividir E1", 0) == 0 &&
             l.ends_with(std::string(" Denom_1$ ") + c.shown);
    }));
    EXPECT_FALSE(testing::hasLineStarting(res.rru, "Empleado sin acumulado"));
    EXPECT_EQ(res.summary.skippedBy[history::Omission::NoMonths], std::vector<std::string>{"E1"});
    EXPECT_EQ(res.summary.skippedBy.count(history::Omission::NoIncome), 0u);
    EXPECT_EQ(res.exportText.find("\r\nE1|"), std::string::npos) << res.exportText;
    EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 7.5);
  }
}

// A cut-off date that leaves a side of the window empty splits nothing: the
// voluntary savings of the whole window are deducted, as without one (split
// at such a date they came to 0 for every employee).
TEST(DeductionsRun, VoluntarySavingsWithACutOffOutsideTheWindow) {
  const struct {
    const char* id;
    const char* cutOff;
  } cases[] = {
      {"no cut-off", ""},
      {"inside the window", "2026-03-31"},
      {"before the window", "2025-06-30"},
      {"on its last day", "2026-06-30"},
      {"after the window", "2026-12-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    company(fx);
    fx.param("RetSemPen", "APV");
    fx.group("APV", "050");
    for (int m = 1; m <= 6; ++m)
      fx.acu("E1", "050", "2026-0" + std::to_string(m) + "-28", 1'000'000);
    if (*c.cutOff) fx.param("RetFechaCorte", c.cutOff);
    auto res = fx.run();
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    std::optional<std::vector<std::string>> row = testing::exportRowOf(res.exportText, "E1");
    ASSERT_TRUE(row) << res.exportText;
    EXPECT_EQ((*row)[testing::exportColumn("DED. CON TOPE")], "      6,000,000");
  }
}

}  // namespace
}  // namespace srfs4
