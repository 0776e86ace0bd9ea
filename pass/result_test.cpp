// The result step on a prepared run state: what is stored, what is counted,
// and that only the percentage and the procedure are written back.
#include <gtest/gtest.h>
#include <string>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "host/host.h"
#include "pass/pass.h"
#include "run/run_settings.h"
#include "tests/fixture.h"

namespace srfs4::testing {
namespace {

// A run over the fixture's database with the employee E1 read by key, as the
// loop leaves it before the result step.
struct ResultRun {
  Fixture fx;
  Run r;

  explicit ResultRun(const std::string& procedure) {
    fx.basicPolicy();
    Fixture::Employee e;
    e.code = "E1";
    e.procedure = procedure;
    e.percent = 7.77;
    fx.employee(e);
    r.db = &fx.db();
    attachHost(r);
    RunSettings s;
    s.conceptCode = "RT01";
    s.from = *parseIsoDate("2026-01-01");
    s.to = *parseIsoDate("2026-06-30");
    s.user = "tester";
    s.outDir = fx.dir();
    s.web = true;
    Status st = applySettings(r, s);
    EXPECT_TRUE(st.ok()) << st.text;
    r.SYF.DESTINO = "";  // no export file in these cases
    r.EMP.EMPLEADO = padded("E1", 20);
    EXPECT_TRUE(getEMP(r));
    r.LOC.PROCEDIMTO = fixed(r.EMP.Procedimto, 1);
    r.LOC.PROCEDIMTO2 = r.LOC.PROCEDIMTO;
    r.RetSinActEMP = "N";
    r.RetSinActEMPOrg = fixed("N", 4);
    r.RetSemPm1Ps4 = "N";
  }

  void result(double percent) {
    r.RPT.RFTE_ACT = picture(percent, "n7.2");
    resultStep(r);
    finishWrites(r);
  }
};

TEST(ResultStepRun, StoresThePercentageAsShown) {
  struct Case {
    const char* id;
    std::string procedure, rule;
    double computed;
    double stored;
    std::string procShown;
  };
  const Case cases[] = {
      {"0.005 rounds to 0.01", "2", "N", 0.005, 0.01, "2"},
      {"two decimals kept", "2", "N", 19.456, 19.46, "2"},
      {"procedure 1, A, negative shown as 0", "1", "A", -3.2, 0, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ResultRun t(c.procedure);
    t.r.RetSemPm1Ps4 = c.rule;
    t.result(c.computed);
    EXPECT_EQ(t.r.wb.employeeCounter, 1);
    EXPECT_EQ(t.r.LOC.PROCEDIMTO2, c.procShown);
    EXPECT_DOUBLE_EQ(t.fx.percentOf("E1"), c.stored);
    EXPECT_EQ(t.fx.procedureOf("E1"), "2");
  }
}

TEST(ResultStepRun, EmployeeInErrorIsDropped) {
  ResultRun t("2");
  t.r.wb.ERR = 1;
  t.result(12);
  EXPECT_EQ(t.r.wb.employeeCounter, 0);
  EXPECT_DOUBLE_EQ(t.fx.percentOf("E1"), 7.77);
}

// "RetSinActEMPOrg" withholds the update only when it is "S" as written: a
// lower-case "s" leaves the decision to the procedure-1 rule of the days.
TEST(ResultStepRun, RetSinActEMPOrgSWithholdsTheUpdateWhateverTheRules) {
  const struct {
    const char* original;
    bool updated;
  } cases[] = {
      {"S", false},
      {"S   ", false},
      {"s", true},
      {"N", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.original);
    ResultRun t("1");
    t.r.RetSemPm1Ps4 = "A";
    t.r.RetSinActEMP = "N";  // the rule of the days said "update"
    t.r.RetSinActEMPOrg = fixed(c.original, 4);
    t.result(12);
    EXPECT_EQ(t.r.wb.employeeCounter, 1);
    EXPECT_EQ(t.r.LOC.PROCEDIMTO2, "2");
    EXPECT_DOUBLE_EQ(t.fx.percentOf("E1"), c.updated ? 12 : 7.77);
    EXPECT_EQ(t.fx.procedureOf("E1"), c.updated ? "2" : "1");
  }
}

// The update writes only the percentage and the procedure: a change another
// user made to the employee while the run was going is kept.
TEST(ResultStepRun, UpdateKeepsOtherChangesToTheEmployee) {
  ResultRun t("2");
  t.fx.sql("UPDATE EMP SET NOMBRES = 'CAMBIADO', TIPO_NOMINA = 'M' WHERE EMPLEADO = 'E1'");
  t.result(12.5);
  EXPECT_DOUBLE_EQ(t.fx.percentOf("E1"), 12.5);
  EXPECT_EQ(t.fx.scalar("SELECT NOMBRES FROM EMP WHERE EMPLEADO = 'E1'"), "CAMBIADO");
  EXPECT_EQ(t.fx.scalar("SELECT TIPO_NOMINA FROM EMP WHERE EMPLEADO = 'E1'"), "M");
}

TEST(ResultStepRun, FailedUpdateIsLogged) {
  ResultRun t("2");
  t.fx.sql("DELETE FROM EMP WHERE EMPLEADO = 'E1'");  // removed by another user
  t.result(12.5);
  EXPECT_EQ(t.r.wb.employeeCounter, 1);
  std::string last = t.fx.scalar("SELECT LINEA FROM RRU ORDER BY ID DESC LIMIT 1");
  EXPECT_EQ(last.rfind("No se pudo actualizar el Empleado E1 ", 0), 0u) << last;
}

TEST(ResultStepRun, ExplanationRunStoresNothing) {
  ResultRun t("2");
  t.r.explainRun = true;
  t.result(12.5);
  EXPECT_EQ(t.r.wb.employeeCounter, 1);
  EXPECT_DOUBLE_EQ(t.fx.percentOf("E1"), 7.77);
}

}  // namespace
}  // namespace srfs4::testing
