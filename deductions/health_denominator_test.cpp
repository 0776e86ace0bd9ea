// The health denominator Denom_3$ on a Run without a database (trace off).
#include <gtest/gtest.h>
#include <string>

#include "core/daynum.h"
#include "core/run.h"
#include "deductions/deductions.h"

namespace srfs4 {
namespace {

int32_t d(int y, int m, int dd) { return dayNumber(y, m, dd); }

// A first-half run 1 January to 30 June 2026 whose health window is the period.
void healthWindow(srfs4::Run& r) {
  r.traceFlag = 0;
  r.LOC.F_INI = d(2026, 1, 1);
  r.LOC.F_FIN = d(2026, 6, 30);
  r.Prf_FechainiO = d(2026, 1, 1);
  r.Prf_Fechaini = d(2026, 1, 1);
  r.Prf_Fechafin = d(2026, 6, 30);
  r.EMP.F_ANTIGUEDAD = d(2019, 5, 1);
  r.Prf_TipCld = " ";
  r.PrfDen1Prop = "    ";
  r.Prf_NoVerAnt = "     ";
  r.Ret_VerEMR = "N   ";
  r.PrfDenomina_1 = 6;
  r.wb.Denom_1 = 6;
  r.wb.F_I = r.LOC.F_INI;
}

TEST(REV_DENOM, PolicyOrProportionalHealthMonths) {
  const struct {
    const char* id;
    int32_t months3;
    std::string calendar, rule, noVerAnt;
    int32_t hired;
    int movden, movdensal;
    double denom3;
    int32_t days3;
    int moved;
  } cases[] = {
      {"policy 0 -> first months", 0, " ", "    ", "     ", d(2019, 5, 1), 0, 0, 6, 360, 0},
      {"policy 0, calendar J", 0, "J", "    ", "     ", d(2019, 5, 1), 0, 0, 6, 365, 0},
      {"own months", 5, " ", "    ", "     ", d(2019, 5, 1), 0, 0, 5, 360, 0},
      // 1 March to 30 June: 120 days.
      {"hire moved the window", 0, " ", "    ", "     ", d(2026, 3, 1), 0, 1, 4, 120, 1},
      {"hire moved the window, P", 0, " ", "P   ", "     ", d(2026, 3, 1), 0, 1, 120.0 * 6 / 360,
       120, 1},
      {"hired after Prf:Fechaini", 12, " ", "P   ", "     ", d(2026, 3, 1), 0, 0, 4, 120, 1},
      {"health window moved by its own step", 0, " ", "    ", "     ", d(2019, 5, 1), 0, 1, 6, 180,
       1},
      {"other denominators proportional", 0, " ", "    ", "     ", d(2019, 5, 1), 1, 0, 6, 180, 1},
      {"NoVerAnt S, hired on Prf:FechainiO", 0, " ", "    ", "S    ", d(2026, 1, 1), 1, 1, 6, 360,
       0},
      {"NoVerAnt S, hired inside", 0, " ", "    ", "S", d(2026, 3, 1), 0, 0, 4, 120, 1},
      {"NoVerAnt S, hired on Prf:Fechafin", 0, " ", "    ", "S", d(2026, 6, 30), 1, 1, 6, 360, 0},
      {"NoVerAnt lower s is not S", 0, " ", "    ", "s", d(2026, 1, 1), 1, 0, 6, 180, 1},
      // Hired after the health window: no days, Denom_1$ takes over.
      {"hired after Prf:Fechafin", 0, " ", "    ", "     ", d(2026, 8, 1), 0, 1, 6, -30, 1},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    healthWindow(r);
    r.PrfDenomina_3 = c.months3;
    r.Prf_TipCld = c.calendar;
    r.PrfDen1Prop = c.rule;
    r.Prf_NoVerAnt = c.noVerAnt;
    r.EMP.F_ANTIGUEDAD = c.hired;
    r.LOC.MOVDEN = c.movden;
    r.LOC.MOVDENSAL = c.movdensal;
    r.wb.F_I = 123456.0;  // whatever the window start was, it comes back unchanged
    REV_DENOM(r);
    EXPECT_DOUBLE_EQ(r.wb.Denom_3, c.denom3) << c.id;
    EXPECT_EQ(r.LOC.DIASDEN3, c.days3) << c.id;
    EXPECT_EQ(r.wb.moverden3, c.moved) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.F_I, 123456.0) << c.id;
    if (c.moved == 1) {
      EXPECT_DOUBLE_EQ(r.wb.F_F, r.Prf_Fechafin) << c.id;
    }
  }
}

TEST(REV_DENOM, CountsFromTheLaterOfWindowStartAndHireDate) {
  srfs4::Run r;
  healthWindow(r);
  r.Prf_FechainiO = d(2026, 2, 1);  // the health window starts after the hire date
  r.LOC.MOVDEN = 1;
  REV_DENOM(r);
  EXPECT_DOUBLE_EQ(r.wb.DIAS, 150);
  EXPECT_DOUBLE_EQ(r.wb.Denom_3, 5);
  EXPECT_DOUBLE_EQ(r.wb.F_I, d(2026, 1, 1));
}

TEST(REV_DENOM, AddsEarlierPeriodsAndRecomputesTheirFlag) {
  const struct {
    const char* id;
    std::string verEMR;
    double earlierDays;
    int flag;
    double denom3;
  } cases[] = {
      {"counted", "S   ", 30, 1, 5},     // 120 + 30 days
      {"switch off", "N   ", 30, 0, 5},  // DiaMulR$ is still added by the proportional rule
      {"none", "S   ", 0, 0, 4},
  };
  for (const auto& c : cases) {
    srfs4::Run r;
    healthWindow(r);
    r.Ret_VerEMR = c.verEMR;
    r.wb.DiaMulR = c.earlierDays;
    r.wb.DIASLAB = 7;
    r.EMP.F_ANTIGUEDAD = d(2026, 3, 1);
    REV_DENOM(r);
    EXPECT_EQ(r.wb.DIASLAB, c.flag) << c.id;
    EXPECT_DOUBLE_EQ(r.wb.Denom_3, c.denom3) << c.id;
  }
}

// Health months are not reduced for absence days, even when the absence
// adjustment found some for the employee.
TEST(REV_DENOM, AbsenceDaysDoNotReduceHealthMonths) {
  for (int32_t hired : {d(2019, 5, 1), d(2026, 3, 1)}) {
    srfs4::Run r;
    healthWindow(r);
    r.EMP.F_ANTIGUEDAD = hired;
    r.wb.wDiaAus = 30;
    r.wb.DiaAus = 0;
    REV_DENOM(r);
    EXPECT_DOUBLE_EQ(r.wb.Denom_3, hired == d(2026, 3, 1) ? 4 : 6) << hired;
  }
}

}  // namespace
}  // namespace srfs4
