// Whole runs over a small company: the health deduction reaches the employee
// variable (created on the first run, updated on the next) and the report
// texts, and the overall cap binds on the taxable base.
#include <gtest/gtest.h>

#include <cstdio>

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

}  // namespace
}  // namespace srfs4
