// The absence adjustment over a real database: the days the host counts,
// the reduced denominators and the payroll-type look-up.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "core/run.h"
#include "core/text.h"
#include "host/host.h"
#include "periods/periods.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

// Text that does not parse becomes day 0, so a mistyped hire date would act as one long before the
// period and leave the denominators unscaled.
int32_t iso(const std::string& text) { return parseIsoDate(text).value_or(0); }

// A company with the absence group AUSE (concept 900) and the payroll type Q.
void company(testing::Fixture& fx) {
  fx.group("AUSE", "900");
  fx.payrollType("Q");
}

// Employee `code` of payroll type `type` in a year-long period with 12 months
// and the adjustment switched on.
void employee(srfs4::Run& r, const std::string& code, const std::string& type,
              const std::string& hired = "2020-03-01") {
  r.EMP.EMPLEADO = padded(code, 20);
  r.EMP.Tipo_Nomina = fixed(type, 5);
  r.EMP.F_ANTIGUEDAD = iso(hired);
  r.LOC.F_INI = iso("2026-01-01");
  r.LOC.F_FIN = iso("2026-12-31");
  // calculaDenominadores moves F_I to the hire date when that falls after F_INI, and sets MOVDEN
  // to 1 without ever clearing it. Both are put back here so that one Run can serve several
  // employees in turn.
  r.wb.F_I = r.LOC.F_INI;
  r.LOC.MOVDEN = 0;
}

// The run keeps a pointer to the fixture's database, so the fixture must outlive it; the tests
// declare `fx` before `r` for that reason. The blank Prf_TipCld selects the 360-day calendar, and
// the blank PrfDen1Prop makes a late hire's denominator the days worked divided by 30.
void attach(srfs4::Run& r, testing::Fixture& fx) {
  r.db = &fx.db();
  attachHost(r);
  r.SYF.PROCESO_WEB = "Zarn.exe";
  r.traceFlag = 0;
  r.Prf_TipCld = " ";
  r.PrfDen1Prop = "    ";
  r.Ret_VerEMR = "N   ";
  r.RetSemPm1Ps3 = "A";
  r.RetTipAu = "    ";
  r.RteAgrup_Cpt_Au = "AUSE";
  r.PrfDenomina_1 = 12;
}

// Expected values follow (days - absent) * months / days. A hire on 2026-07-01 gives 180 days and
// 6 months, so 18 absent days leave 162 * 6 / 180 = 5.4. With 400 absent days on 360 the result is
// -40 * 12 / 360, about -1.33: the reduction is not clamped at zero.
TEST(RevisaAusenciasRun, ReducesEveryDenominatorByTheAbsentShare) {
  const struct {
    const char* id;
    std::string flag, hired, from, to;
    double absent;
    // Goes into PrfDenomina_2; at 0 the second denominator falls back to PrfDenomina_1, which is
    // 12.
    int32_t months2;
    double denom1, denom2, denom4;
  } cases[] = {
      {"30 days on 12 months", "A", "2020-03-01", "2026-03-02", "2026-03-31", 30, 0, 11, 11, 11},
      {"lower-case switch", "a", "2020-03-01", "2026-03-02", "2026-03-31", 30, 0, 11, 11, 11},
      {"13 months of contributions", "A", "2020-03-01", "2026-03-02", "2026-03-31", 30, 13, 11,
       330.0 * 13 / 360, 330.0 * 13 / 360},
      {"18 days on 180 with 6", "A", "2026-07-01", "2026-08-03", "2026-08-20", 18, 0, 5.4, 5.4,
       5.4},
      {"absences before the hire date", "A", "2026-07-01", "2026-03-02", "2026-03-31", 30, 0, 6, 6,
       6},
      {"half days", "A", "2020-03-01", "2026-03-02", "2026-03-09", 7.5, 0, 11.75, 11.75, 11.75},
      {"absent the whole count", "A", "2020-03-01", "2026-01-01", "2026-12-31", 360, 0, 0, 0, 0},
      {"more than the count", "A", "2020-03-01", "2026-01-01", "2026-12-31", 400, 0, -40.0 / 30,
       -40.0 / 30, -40.0 / 30},
      {"switched off", "S", "2020-03-01", "2026-03-02", "2026-03-31", 30, 0, 12, 12, 12},
  };
  for (const auto& c : cases) {
    testing::Fixture fx;
    company(fx);
    fx.absence("E1", "900", c.from, c.to, c.absent);
    fx.absence("E2", "900", "2026-04-01", "2026-04-30", 30);  // another employee's absence
    srfs4::Run r;
    attach(r, fx);
    employee(r, "E1", "Q", c.hired);
    r.RetSemPm1Ps3 = c.flag;
    r.PrfDenomina_2 = c.months2;
    // The whole calculation is run, not just RevisaAusencias, because the hire date must first
    // shorten the window and the day counts. That is why March absences do not count for someone
    // hired in July.
    calculaDenominadores(r);
    EXPECT_NEAR(r.wb.Denom_1, c.denom1, 1e-12) << c.id;
    EXPECT_NEAR(r.wb.Denom_2, c.denom2, 1e-12) << c.id;
    EXPECT_NEAR(r.wb.Denom_4, c.denom4, 1e-12) << c.id;
    EXPECT_EQ(r.wb.DiaAus, 0) << c.id;
    // With the switch off, RevisaAusencias returns before it fills in the blank absence type.
    if (c.flag != "S") {
      EXPECT_EQ(r.RetTipAu, "M   ") << c.id;  // a blank type is "M"
    }
  }
}

// RevisaAusencias is called directly because calculaDenominadores would overwrite the zero and
// negative day counts with its own. The positive 180 is kept, giving (180 - 30) * 6 / 180 = 5 for
// Denom_4.
TEST(RevisaAusenciasRun, RepairsNonPositiveDayCountsBeforeDividing) {
  testing::Fixture fx;
  company(fx);
  fx.absence("E1", "900", "2026-03-02", "2026-03-31", 30);
  srfs4::Run r;
  attach(r, fx);
  employee(r, "E1", "Q");
  r.wb.Denom_1 = 12;
  r.wb.Denom_2 = 12;
  r.wb.Denom_4 = 6;
  r.LOC.DIASDEN1 = 0;
  r.LOC.DIASDEN2 = -5;
  r.DIASDEN4 = 180;
  RevisaAusencias(r);
  EXPECT_EQ(r.LOC.DIASDEN1, 360);
  EXPECT_EQ(r.LOC.DIASDEN2, 360);
  EXPECT_EQ(r.DIASDEN4, 180);
  EXPECT_DOUBLE_EQ(r.wb.wDiaAus, 30);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 11);
  EXPECT_DOUBLE_EQ(r.wb.Denom_2, 11);
  EXPECT_DOUBLE_EQ(r.wb.Denom_4, 5);
}

TEST(RevisaAusenciasRun, PayrollTypeMissing) {
  for (const char* type : {"X", ""}) {
    testing::Fixture fx;
    company(fx);
    fx.absence("E1", "900", "2026-03-02", "2026-03-31", 30);
    srfs4::Run r;
    attach(r, fx);
    employee(r, "E1", type);
    // A marker value: it survives only if the step returns before asking the host for the absence
    // days.
    r.wb.wDiaAus = 99;
    calculaDenominadores(r);
    EXPECT_DOUBLE_EQ(r.wb.Denom_1, 12) << type;
    EXPECT_DOUBLE_EQ(r.wb.wDiaAus, 99) << type;
    // The trace flag is 0 here, so this line has to be logged regardless of tracing.
    EXPECT_EQ(fx.logLines(), std::vector<std::string>{"Empleado sin Nomina Definida E1"}) << type;
  }
}

TEST(RevisaAusenciasRun, RemembersTheLastPayrollTypeFound) {
  testing::Fixture fx;
  company(fx);
  fx.absence("E1", "900", "2026-03-02", "2026-03-31", 30);
  fx.absence("E2", "900", "2026-03-02", "2026-03-31", 30);
  srfs4::Run r;
  attach(r, fx);
  employee(r, "E1", "Q");
  calculaDenominadores(r);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 11);

  // The second employee of the same type is not looked up again.
  fx.sql("DELETE FROM TNM");
  employee(r, "E2", "Q");
  calculaDenominadores(r);
  // A second fetch would now find no row, leaving 12 here and a line in the log.
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 11);
  EXPECT_TRUE(fx.logLines().empty());
}

TEST(RevisaAusenciasRun, LooksUpAgainAfterAMissingPayrollType) {
  testing::Fixture fx;
  company(fx);
  fx.absence("E1", "900", "2026-03-02", "2026-03-31", 30);
  fx.absence("E2", "900", "2026-03-02", "2026-03-31", 30);
  fx.absence("E3", "900", "2026-03-02", "2026-03-31", 30);
  srfs4::Run r;
  attach(r, fx);
  // company() defines only type Q, so this look-up fails.
  employee(r, "E1", "M");
  calculaDenominadores(r);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 12);

  // Still missing: reported again, not adjusted.
  employee(r, "E2", "M");
  // The failed look-up stored type M in the TNM record but left it marked as not loaded, so the
  // matching type alone does not count as a hit.
  calculaDenominadores(r);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 12);
  EXPECT_EQ(fx.logLines(), (std::vector<std::string>{"Empleado sin Nomina Definida E1",
                                                     "Empleado sin Nomina Definida E2"}));

  // Defined now: found and adjusted.
  fx.payrollType("M", "MENSUAL");
  employee(r, "E3", "M");
  calculaDenominadores(r);
  EXPECT_DOUBLE_EQ(r.wb.Denom_1, 11);
  // Still the two earlier lines: the successful look-up adds none.
  EXPECT_EQ(fx.logLines().size(), 2u);
}

}  // namespace
}  // namespace srfs4
