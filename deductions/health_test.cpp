// The payroll health deduction: the health window and its move to the hire
// date, the monthly cap, the employee variable in EMV and its failures, and
// the trace-only health group.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "deductions/deductions.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::day;
using testing::StepBench;

// A bench with the health group SAL, 6 months of health denominator, and the
// variable "SALUDOBL" unless the case says otherwise.
struct HealthBench : StepBench {
  // An empty name leaves "Prf:VaribSldObl" unset, which is how a case gets the blank name that
  // ACTUALIZA_VARI turns away.
  explicit HealthBench(const std::string& variable = "SALUDOBL") {
    param("PrfAgrup_Cpt_Sl", "SAL");
    if (!variable.empty()) param("Prf:VaribSldObl", variable);
    // Being positive, these months are used instead of PrfDenomina_1. REV_DENOM copies them into
    // Denom_3$, so the total is divided by 6 unless the window turns proportional.
    r.PrfDenomina_3 = 6;
    r.RPT.BASESAL = picture(0, "n-14.2b");
  }
  // 100,000 of health contributions on the 10th of every month of 2026.
  void monthly(double value = 100'000) {
    // Six payments, January to June, so the default value adds up to 600,000 over the half year. A
    // case that needs a July payment adds its own.
    for (int m = 1; m <= 6; ++m) {
      char date[16];
      std::snprintf(date, sizeof date, "2026-%02d-10", m);
      pay("SAL", "HSAL", date, value);
    }
  }
  // An empty optional means that E001 has no such record in EMV. The tests rely on this to tell
  // "nothing stored" from a stored "0".
  std::optional<std::string> variable(const std::string& name = "SALUDOBL") {
    return fx.variableOf("E001", name);
  }
};

// Uses the plain StepBench because HealthBench sets PrfAgrup_Cpt_Sl in its constructor. With the
// group blank, DED_SAL returns after clearing wDedsld$ and before it writes RPT:BASESAL or calls
// REV_DENOM.
TEST(HealthDeductionRun, BlankGroupGivesNothing) {
  StepBench b;
  b.param("Prf:VaribSldObl", "SALUDOBL");
  b.pay("SAL", "HSAL", "2026-02-10", 100'000);
  b.r.RPT.BASESAL = picture(0, "n-14.2b");
  // Leftovers of an earlier employee: 77 has to be cleared even on the early return, while the 99
  // in Denom_3$ has to survive, which shows that the denominator was not revised.
  b.r.wb.wDedsld = 77;
  b.r.wb.Denom_3 = 99;
  b.load();
  DED_SAL(b.r);
  EXPECT_EQ(b.r.wb.wDedsld, 0);
  EXPECT_EQ(b.r.RPT.BASESAL, picture(0, "n-14.2b"));
  EXPECT_EQ(b.r.wb.Denom_3, 99);
  EXPECT_FALSE(b.fx.variableOf("E001", "SALUDOBL").has_value());
}

// The plain path from end to end: 6 payments of 100,000 give 600,000 in RPT:BASESAL, and 600,000 /
// 6 months gives the 100,000 stored as text without decimals.
TEST(HealthDeductionRun, MonthlyAverageStoredAsVariable) {
  HealthBench b;
  b.monthly();
  b.load();
  DED_SAL(b.r);
  EXPECT_EQ(b.r.RPT.BASESAL, picture(600'000, "n-14.2b"));
  EXPECT_DOUBLE_EQ(b.r.wb.Denom_3, 6);
  EXPECT_DOUBLE_EQ(b.r.wb.wDedsld, 100'000);
  EXPECT_EQ(b.variable(), "100000");
  // The record did not exist, so the add branch ran, and that branch takes COD_AUX from the
  // employee.
  EXPECT_EQ(b.fx.scalar("SELECT COD_AUX FROM EMV WHERE EMPLEADO = 'E001'"), "AUX1");
}

// A negative accumulation: RPT:BASESAL keeps it (also under a monthly cap),
// wDedsld$ is 0, and the variable receives 0 only with "Prf:SldVlrCero" "S"
// (any case).
TEST(HealthDeductionRun, NegativeAccumulation) {
  struct Case {
    const char* id;
    const char* sldVlrCero;
    // True when DED_SAL goes on after the zero total, through REV_DENOM and TOPE_SALUD to the
    // variable.
    bool stored;
  };
  const Case cases[] = {
      {"not set", "", false}, {"S", "S", true}, {"lower-case s", "s", true}, {"N", "N", false}};
  for (const auto& c : cases) {
    // With "S" and the cap set, the limit is 500,000 x 6 = 3,000,000, which is not below the 0 in
    // wDedsld$, so TOPE_SALUD leaves RPT:BASESAL alone. Without "S" the step ends before the cap
    // is read.
    for (const char* cap : {"", "500000"}) {
      SCOPED_TRACE(std::string(c.id) + " cap " + cap);
      HealthBench b;
      if (*c.sldVlrCero) b.param("Prf:SldVlrCero", c.sldVlrCero);
      if (*cap) b.param("RetTopeSalud", cap);
      b.pay("SAL", "HSAL", "2026-03-10", -150'000);
      b.r.wb.Denom_3 = 99;
      b.load();
      DED_SAL(b.r);
      // DED_SAL formats the accumulation before it replaces a total that is not positive with 0,
      // so the base shows -150,000 while wDedsld$ is 0. Swapping those two steps would lose the
      // negative base.
      EXPECT_EQ(b.r.RPT.BASESAL, picture(-150'000, "n-14.2b"));
      EXPECT_EQ(b.r.wb.wDedsld, 0);
      if (c.stored) {
        EXPECT_EQ(b.variable(), "0");
        EXPECT_DOUBLE_EQ(b.r.wb.Denom_3, 6);
        EXPECT_EQ(b.count(" DED_SAL Deduciones Salud wDedsld$ EN cERO SE continua el proceso"), 1);
      } else {
        EXPECT_FALSE(b.variable().has_value());
        EXPECT_EQ(b.r.wb.Denom_3, 99);  // not revised
      }
    }
  }
}

// The health window and the hire date.
TEST(HealthDeductionRun, WindowAndHireDate) {
  struct Case {
    const char* id;
    const char* noVerAnt;   // "Prf:NoVerAnt"
    const char* verPerAct;  // "Prf:VerPerAct"
    const char* fechafinN;  // "Prf:FechafinN"
    bool history;           // Ret:VerEMR "S" with earlier periods (DIASLAB# 1)
    int32_t hired;
    int32_t start, end;  // health window used
    int moved;           // LOC:MOVDENSAL
    double total;        // RPT:BASESAL
  };
  const int32_t jan1 = day(2026, 1, 1), jun30 = day(2026, 6, 30);
  // Payments fall on the 10th, so a start on 5 March leaves March to June, 400,000. Hired on 5
  // July, the window starts after its end of 30 June and totals 0; with "Prf:VerPerAct" "S" the
  // end moves to 31 July and takes in the July payment, 100,000. With "Prf:NoVerAnt" "S" a hire
  // date outside the window moves nothing, so the total stays at 600,000.
  const Case cases[] = {
      {"hired before", "", "", "", false, day(2019, 1, 1), jan1, jun30, 0, 600'000},
      {"hired on the window start", "", "", "", false, jan1, jan1, jun30, 0, 600'000},
      {"hired inside", "", "", "", false, day(2026, 3, 5), day(2026, 3, 5), jun30, 1, 400'000},
      {"hired inside, NoVerAnt S", "S", "", "", false, day(2026, 3, 5), day(2026, 3, 5), jun30, 1,
       400'000},
      {"hired after the end, NoVerAnt S", "S", "", "", false, day(2026, 7, 5), jan1, jun30, 0,
       600'000},
      {"hired after the end", "", "", "", false, day(2026, 7, 5), day(2026, 7, 5), jun30, 1, 0},
      {"hired after the end, VerPerAct S", "", "S", "2026-07-31", false, day(2026, 7, 5),
       day(2026, 7, 5), day(2026, 7, 31), 1, 100'000},
      {"earlier periods in the window", "", "", "", true, day(2026, 3, 5), jan1, jun30, 0, 600'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HealthBench b;
    if (*c.noVerAnt) b.param("Prf:NoVerAnt", c.noVerAnt);
    if (*c.verPerAct) b.param("Prf:VerPerAct", c.verPerAct);
    if (*c.fechafinN) b.param("Prf:FechafinN", c.fechafinN);
    b.monthly();
    // Lies beyond the normal end of 30 June, so it shows up in the total only when the end is
    // taken from "Prf:FechafinN". In the other cases it would expose a window that runs too far.
    b.pay("SAL", "HSAL", "2026-07-10", 100'000);
    // Both values are needed: healthWindow reports earlier periods only for "S" together with a
    // positive DiaMulR$. It then returns before looking at the hire date, so 5 March does not
    // shorten the window.
    if (c.history) {
      b.r.Ret_VerEMR = fixed("S", 4);
      b.r.wb.DiaMulR = 40;
    }
    b.r.EMP.F_ANTIGUEDAD = c.hired;
    b.load();
    DED_SAL(b.r);
    EXPECT_EQ(b.r.wb.DIASLAB, c.history ? 1 : 0);
    // The start as it was before any move to the hire date. REV_DENOM needs it as well as the
    // moved start, because it counts its days from the later of this date and the hire date.
    EXPECT_EQ(b.r.Prf_FechainiO, jan1);
    EXPECT_EQ(b.r.Prf_Fechaini, c.start);
    EXPECT_EQ(b.r.Prf_Fechafin, c.end);
    EXPECT_EQ(b.r.LOC.MOVDENSAL, c.moved);
    EXPECT_EQ(b.r.RPT.BASESAL, picture(c.total, "n-14.2b"));
  }
}

// The health months known ahead of the health step (for the bonus step) are
// those REV_DENOM then gives, over every way the window is set: configured
// dates or the employee's, "Prf:NoVerAnt", "Prf:VerPerAct" with
// "Prf:FechafinN", the hire date, the proportional rule, denominators made
// proportional, earlier periods. Working them out writes and traces nothing.
TEST(HealthDeductionRun, HealthMonthsKnownAheadAreThoseOfTheHealthStep) {
  // Chosen around both windows, the half year and 1 February to 30 April: before both, on the
  // first day of the half year, inside both, on the last day of the configured one, and after
  // both.
  const int32_t hires[] = {day(2019, 1, 1), day(2026, 1, 1), day(2026, 3, 5), day(2026, 4, 30),
                           day(2026, 7, 5)};
  for (const char* noVerAnt : {"", "S"}) {
    for (const char* verPerAct : {"", "S"}) {
      for (bool configured : {false, true}) {
        HealthBench b;
        b.param("Prf:SldVlrCero", "S");  // the revision runs for every employee
        if (*noVerAnt) b.param("Prf:NoVerAnt", noVerAnt);
        if (*verPerAct) b.param("Prf:VerPerAct", verPerAct);
        // Set in every combination, but read only when the hire date lies after the window's end,
        // "Prf:VerPerAct" is "S" and "Prf:NoVerAnt" is not "S".
        b.param("Prf:FechafinN", "2026-07-31");
        if (configured) {
          b.param("Prf:Fechaini", "2026-02-01");
          b.param("Prf:Fechafin", "2026-04-30");
        }
        b.monthly();
        b.load();
        for (int32_t hired : hires) {
          // employeeHealthMonths gets its proportion from proportionalMonths and REV_DENOM from
          // PROPDENO, so each rule has to give the same months through both calls.
          for (const char* rule : {"    ", "P   ", "PM  "}) {
            // Variant 0 has 13 health months of its own. Variant 1 also raises LOC:MOVDEN, which
            // makes the months proportional even if the window did not move, unless "Prf:NoVerAnt"
            // is "S". Variant 2 falls back to PrfDenomina_1 and has earlier periods, so the start
            // stays where it was set.
            for (int variant = 0; variant < 3; ++variant) {
              SCOPED_TRACE(std::string("NoVerAnt '") + noVerAnt + "' VerPerAct '" + verPerAct +
                           "' configured " + std::to_string(configured) + " hired " +
                           std::to_string(hired) + " rule '" + rule + "' variant " +
                           std::to_string(variant));
              b.r.EMP.F_ANTIGUEDAD = hired;
              b.r.PrfDen1Prop = rule;
              b.r.PrfDenomina_3 = variant == 2 ? 0 : 13;
              b.r.LOC.MOVDEN = variant == 1 ? 1 : 0;
              // Has to be cleared each time round: DED_SAL raises the flag and does not lower it,
              // and REV_DENOM reads it as "the window moved". Left at 1 by the previous hire date,
              // it would make the health step proportional where the calculation ahead is not.
              b.r.LOC.MOVDENSAL = 0;
              b.r.Ret_VerEMR = fixed(variant == 2 ? "S" : "", 4);
              b.r.wb.DiaMulR = variant == 2 ? 40 : 0;
              b.r.wb.Denom_3 = 99;  // another employee's
              // Counted just before the call, since the DED_SAL runs of earlier combinations have
              // already added lines to the same bench.
              const std::size_t linesBefore = b.lines().size();
              const double ahead = employeeHealthMonths(b.r);
              EXPECT_EQ(b.lines().size(), linesBefore);
              EXPECT_EQ(b.r.wb.Denom_3, 99);
              EXPECT_EQ(b.r.LOC.MOVDENSAL, 0);
              DED_SAL(b.r);
              EXPECT_DOUBLE_EQ(ahead, b.r.wb.Denom_3);
            }
          }
        }
      }
    }
  }
}

// Configured window dates are used as they are; missing ones are the
// employee's window.
TEST(HealthDeductionRun, ConfiguredWindow) {
  HealthBench b;
  b.param("Prf:Fechaini", "2026-02-01");
  b.param("Prf:Fechafin", "2026-04-30");
  b.monthly();
  b.load();
  DED_SAL(b.r);
  EXPECT_EQ(b.r.Prf_Fechaini, day(2026, 2, 1));
  EXPECT_EQ(b.r.Prf_Fechafin, day(2026, 4, 30));
  // The payments of 10 February, 10 March and 10 April lie inside the configured dates: 3 x
  // 100,000.
  EXPECT_EQ(b.r.RPT.BASESAL, picture(300'000, "n-14.2b"));
}

// The limit for the period is 500,000 x 6 = 3,000,000. A total of 3,500,000 is lowered to it and
// stored as 500,000 a month; 2,400,000 stays and gives 400,000. At exactly 3,000,000 the strict
// comparison does not bind, with the same result.
TEST(HealthDeductionRun, MonthlyCap) {
  struct Case {
    const char* id;
    const char* cap;  // "RetTopeSalud" a month
    double total;     // accumulated
    double capped;    // RPT:BASESAL
    const char* stored;
  };
  const Case cases[] = {
      {"cap binds", "500000", 3'500'000, 3'000'000, "500000"},
      {"cap equal", "500000", 3'000'000, 3'000'000, "500000"},
      {"under the cap", "500000", 2'400'000, 2'400'000, "400000"},
      {"no cap", "", 3'500'000, 3'500'000, "583333.333333333"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HealthBench b;
    if (*c.cap) b.param("RetTopeSalud", c.cap);
    // The whole total is paid in March. It still passes up to 3,000,000, because the cap is
    // compared with the period's total and not with the amount of any one month.
    b.pay("SAL", "HSAL", "2026-03-10", c.total);
    b.load();
    DED_SAL(b.r);
    EXPECT_EQ(b.r.RPT.BASESAL, picture(c.capped, "n-14.2b"));
    EXPECT_EQ(b.variable(), c.stored);
  }
}

// TOPE_SALUD multiplies RetTopeSalud in place, so its first line shows the monthly cap and the
// second the cap for the period. The cap comes before the division, hence 3000000 in the third
// line and 500000 after it.
TEST(HealthDeductionRun, CapTraceLines) {
  HealthBench b;
  b.param("RetTopeSalud", "500000");
  b.pay("SAL", "HSAL", "2026-03-10", 3'500'000);
  b.load();
  DED_SAL(b.r);
  EXPECT_EQ(b.r.RPT.BASESAL, "  3,000,000.00");
  EXPECT_TRUE(testing::hasLineStarting(
      b.lines(), " TOPE_SALUD RetTopeSalud 500000 wDedsld$ 3500000 divisor 6"));
  EXPECT_TRUE(testing::hasLineStarting(
      b.lines(), " NUEVO TOPE_SALUD RetTopeSalud 3000000 wDedsld$ 3500000 divisor 6"));
  EXPECT_TRUE(testing::hasLineStarting(b.lines(), " NUEVO wDedsld$ 3000000 BASE SALUD 3000000"));
  EXPECT_TRUE(
      testing::hasLineStarting(b.lines(), " Despues de REV_DENOM wDedsld$ 500000 divisor 6"));
}

// Line U3 shows wDedsld$ twice, as the procedure writes it, whatever enters
// the base: RPT:BASESAL holds the capped total rounded to cents, or the
// negative accumulation.
TEST(HealthDeductionRun, CapLineShowsTheHealthAmountTwice) {
  // In the first case 333,333.333 x 6 = 1,999,999.998 stays unrounded in wDedsld$, and only the
  // text in RPT:BASESAL is rounded to cents. In the second the cap of 3,000,000 does not bind, so
  // the base is still the text DED_SAL wrote.
  const struct {
    const char* id;
    const char* cap;
    double total;
    // The negative case needs "S": without it DED_SAL returns before TOPE_SALUD and the expected
    // line is never traced.
    const char* zero;  // "Prf:SldVlrCero"
    const char* line;
    const char* base;  // RPT:BASESAL
  } cases[] = {
      {"cap with more decimals than the cent", "333333.333", 3'500'000, "",
       " NUEVO wDedsld$ 1999999.998 BASE SALUD 1999999.998", "  2,000,000.00"},
      {"cap above the total, total with half a cent", "500000", 2'000'000.005, "",
       " NUEVO wDedsld$ 2000000.005 BASE SALUD 2000000.005", "  2,000,000.01"},
      {"negative accumulation kept in the base", "500000", -600'000, "S",
       " NUEVO wDedsld$ 0 BASE SALUD 0", "   -600,000.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HealthBench b;
    b.param("RetTopeSalud", c.cap);
    if (*c.zero) b.param("Prf:SldVlrCero", c.zero);
    b.pay("SAL", "HSAL", "2026-03-10", c.total);
    b.load();
    DED_SAL(b.r);
    EXPECT_TRUE(testing::hasLineStarting(b.lines(), c.line));
    EXPECT_EQ(b.r.RPT.BASESAL, c.base);
  }
}

// The lines of DED_SAL, TOPE_SALUD and ACTUALIZA_VARI (those of the health
// denominator in between are left out).
TEST(HealthDeductionRun, TraceLines) {
  HealthBench b;
  b.param("RetTopeSalud", "500000");
  b.pay("SAL", "HSAL", "2026-03-10", 3'500'000);
  b.r.EMP.F_ANTIGUEDAD = day(2019, 1, 1);
  b.r.RetSinActEMP = "N";
  b.load();
  DED_SAL(b.r);
  auto lines = b.lines();
  const auto from = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind(" Antes de REV_DENOM", 0) == 0;
  });
  // The prefix test matches the first line of TOPE_SALUD but not " NUEVO TOPE_SALUD", so the cut
  // ends just where the cap step begins.
  const auto to = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind(" TOPE_SALUD", 0) == 0; });
  // Must come before the erase: if the first search failed, from + 1 would step past the end of
  // the vector.
  ASSERT_TRUE(from != lines.end() && to != lines.end());
  lines.erase(from + 1, to);
  // ACTUALIZA_VARI traces the employee code and the variable name at their full widths, 20 and 35,
  // whereas the first line of DED_SAL clips both.
  const std::string code = padded("E001", 20);
  const std::string name = fixed("SALUDOBL", 35);
  const std::vector<std::string> expected = {
      " Para el Empleado E001 EN DED_SAL Prf:Fechaini  Prf:Fechafin  F_I$ 01.01.2026 LOC:F_FIN "
      "30.06.2026 Prf:VaribSldObl SALUDOBL Prf:NoVerAnt       Prf:VerPerAct",
      " Ret:VerEMR      DiaMulR$ 0 DIASLAB# 0 EMP:F_ANTIGUEDAD 01.01.2019 LOC:F_FIN 30.06.2026",
      " NUEVA POR INGRESO Prf:Fechaini 01.01.2026 Prf:FechainiO 01.01.2026 Prf:Fechafin "
      "30.06.2026 EMP:F_ANTIGUEDAD 01.01.2019 LOC:MOVDENSAL  0 Prf:VerPerAct",
      " PrfAgrup_Cpt_SL SAL  Prf:VaribSldObl SALUDOBL",
      " DED_SAL Deduciones Salud wDedsld$ 3500000 de Agrupacion SAL  entre el 01.01.2026 y el "
      "30.06.2026",
      " Antes de REV_DENOM wDedsld$ 3500000 Denom_3$ 6 RteBaseMes",
      " TOPE_SALUD RetTopeSalud 500000 wDedsld$ 3500000 divisor 6",
      " NUEVO TOPE_SALUD RetTopeSalud 3000000 wDedsld$ 3500000 divisor 6",
      " NUEVO wDedsld$ 3000000 BASE SALUD 3000000",
      " Despues de REV_DENOM wDedsld$ 500000 divisor 6 RteBaseMes",
      " INICIA ACTUALIZA_VARI Despues Deduciones Salud 500000 Prf:VaribSldObl " + name +
          " RetSinActEMP N",
      " ADD EMPV " + code + " VALOR SALUD 500000 ERROR   RetSinActEMP N",
      " FIN ACTUALIZA_VARI EMPLEADO " + code + " VALOR SALUD 500000 Prf:VaribSldObl " + name +
          " RetSinActEMP N",
  };
  // Compares the whole list, so an extra, missing or reordered line fails as well as a changed
  // one.
  EXPECT_EQ(lines, expected);
}

// The name has 30 characters and fits the 35 read by DED_SAL, so the cut seen here is the one
// ACTUALIZA_VARI makes for EMV.
TEST(HealthVariable, NameIsCutToTwentyCharacters) {
  HealthBench b("SALUD OBLIGATORIA DEL EMPLEADO");
  b.monthly();
  b.load();
  DED_SAL(b.r);
  EXPECT_EQ(b.variable("SALUD OBLIGATORIA DE"), "100000");
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM EMV"), "1");

  // Twenty characters, not bytes: the accented 20th letter stays whole.
  HealthBench accented("SALUD OBLIGATORIA DÉBITO");
  accented.monthly();
  accented.load();
  DED_SAL(accented.r);
  EXPECT_EQ(accented.variable("SALUD OBLIGATORIA DÉ"), "100000");
}

TEST(HealthVariable, NotWrittenWhenUpdatesAreBarredOrNameBlank) {
  struct Case {
    const char* id;
    const char* variable;
    const char* sinAct;  // RetSinActEMP
    // How many times the refusal line is expected. A blank name gives 0 because ACTUALIZA_VARI
    // returns on it before it looks at RetSinActEMP.
    int barredLines;
  };
  const Case cases[] = {{"RetSinActEMP S", "SALUDOBL", "S", 1},
                        {"RetSinActEMP lower-case s", "SALUDOBL", "s", 1},
                        {"blank name", "", "N", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HealthBench b(c.variable);
    b.monthly();
    b.r.RetSinActEMP = c.sinAct;
    b.load();
    DED_SAL(b.r);
    // Barring the update affects the write alone: the monthly average has already been worked out
    // when ACTUALIZA_VARI is entered.
    EXPECT_DOUBLE_EQ(b.r.wb.wDedsld, 100'000);
    EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM EMV"), "0");
    EXPECT_EQ(b.count(" No graba Variable de empleado para Salud porque no es permitido "
                      "actualizar RetSinActEMP " +
                      std::string(c.sinAct)),
              c.barredLines);
  }
}

// An existing variable gets the new value and keeps its other fields.
TEST(HealthVariable, ExistingVariableIsUpdated) {
  HealthBench b;
  b.fx.sql(
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES ('E001', 'SALUDOBL', "
      "'1', 'OLD')");
  b.monthly();
  b.load();
  DED_SAL(b.r);
  EXPECT_EQ(b.variable(), "100000");
  // The put branch changes VALOR in the record that getEMV read, so "OLD" stays and is not
  // replaced by the employee's AUX1.
  EXPECT_EQ(b.fx.scalar("SELECT COD_AUX FROM EMV WHERE EMPLEADO = 'E001'"), "OLD");
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM EMV"), "1");
  EXPECT_EQ(b.count(" PUT EMPV E001"), 1);
}

// A failed add or put is logged whether or not tracing is on, and changes no
// result; the run goes on.
TEST(HealthVariable, FailedWritesAreLoggedAndNotFatal) {
  struct Case {
    const char* id;
    bool existing;
    int traceFlag;
    const char* line;
  };
  const Case cases[] = {
      {"add, tracing", false, 1, " en add ERROR disco lleno EMV 13"},
      {"add, not tracing", false, 0, " en add ERROR disco lleno EMV 13"},
      {"put, tracing", true, 1, " en Put ERROR registro bloqueado EMV 5"},
      {"put, not tracing", true, 0, " en Put ERROR registro bloqueado EMV 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HealthBench b;
    if (c.existing)
      b.fx.sql(
          "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES ('E001', "
          "'SALUDOBL', '1', 'OLD')");
    // One fault per case, matching the branch taken: without a record ACTUALIZA_VARI adds, with
    // one it puts.
    b.faults.failInsert = !c.existing;
    b.faults.failUpdate = c.existing;
    b.r.traceFlag = c.traceFlag;
    b.monthly();
    b.load();
    DED_SAL(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDedsld, 100'000);
    EXPECT_EQ(b.r.RPT.BASESAL, picture(600'000, "n-14.2b"));
    EXPECT_EQ(b.count(c.line), 1);
    // A failed put leaves the earlier "1" in place, and a failed add leaves no record at all.
    EXPECT_EQ(b.variable(), c.existing ? std::optional<std::string>("1") : std::nullopt);
    if (c.traceFlag == 1) {
      EXPECT_EQ(b.count(" FIN ACTUALIZA_VARI EMPLEADO E001"), 1);
    } else {
      // With tracing off, the error line written through direct is the one line left; those of
      // trace and traceDirect do not appear.
      EXPECT_EQ(b.lines().size(), 1u);
    }
  }
}

// Each half of a split window is divided by Denom_2$, here 6, and not by its own months: 200,000 /
// 6 for January and February and 400,000 / 6 for the rest. The halves therefore add up to the
// whole window's 100,000 a month.
TEST(HealthGroupTrace, AveragesOverDenom2) {
  struct Case {
    const char* id;
    const char* group;
    int32_t cut;
    double wDed, wDed11, wDed12;
  };
  const Case cases[] = {
      {"blank group", "", 0, 0, 0, 0},
      {"whole window", "SL2", 0, 100'000, 0, 0},
      {"split window", "SL2", day(2026, 2, 28), 100'000, 200'000.0 / 6, 400'000.0 / 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StepBench b;
    if (*c.group) b.param("PrfAgr_Ded_Sl", c.group);
    for (int m = 1; m <= 6; ++m) {
      char date[16];
      std::snprintf(date, sizeof date, "2026-%02d-20", m);
      b.pay("SL2", "HSL2", date, 100'000);
    }
    // A leftover that the blank group case must clear to 0 before returning.
    b.r.wb.wDed = 5;
    b.r.PrfFechaCorte = c.cut;
    // Positive in every case, so the zero halves without a cut-off date come from splitAtCutOff
    // and not from these guards.
    b.r.wb.Denom21 = 2;
    b.r.wb.Denom22 = 4;
    b.load();
    calculaDeducSL(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wDed, c.wDed);
    EXPECT_DOUBLE_EQ(b.r.wb.wDed11, c.wDed11);
    EXPECT_DOUBLE_EQ(b.r.wb.wDed12, c.wDed12);
  }
}

TEST(HealthGroupTrace, TraceLines) {
  StepBench b;
  b.param("PrfAgr_Ded_Sl", "SL2");
  b.pay("SL2", "HSL2", "2026-02-10", 600'000);
  b.pay("SL2", "HSL2", "2026-05-10", 600'000);
  b.r.PrfFechaCorte = day(2026, 3, 31);
  b.r.wb.Denom21 = 3;
  b.r.wb.Denom22 = 3;
  b.r.RteBaseMes = fixed("S", 4);
  b.load();
  calculaDeducSL(b.r);
  // The two lines for the halves are traced before their division and show 600000 each; the last
  // line shows them divided by 6. The second half starts on 1 April, the day after the cut-off, so
  // no day is counted twice.
  const std::vector<std::string> expected = {
      "",
      " calculaDeducSL PrfAgr_Ded_SL SL2  entre el 01.01.2026 y el 30.06.2026",
      " calculaDeduc Deduciones Salud 1200000 de Agrupacion SL2  entre el 01.01.2026 y el "
      "30.06.2026",
      " Antes Deduciones Salud 1200000 divisor 6 RteBaseMes S",
      " Despues Deduciones Salud 200000 divisor 6 RteBaseMes S",
      " wDed11$ 600000 de Agrupacion SL2  entre el 01.01.2026 y el 31.03.2026 divisor Denom21$ 3 "
      "divisor 6",
      " wDed12$ 600000 de Agrupacion SL2  entre el 01.04.2026 y el 30.06.2026 divisor Denom22$ 3 "
      "divisor 6",
      " wDed11$ 100000 wDed12$ 100000",
  };
  EXPECT_EQ(b.lines(), expected);
}

}  // namespace
}  // namespace srfs4
