// The exempt percentage and the exempt income with its cap, against a real
// host database.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "core/picture.h"
#include "tax/tax.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::day;
using testing::StepBench;

using Params = std::vector<std::pair<std::string, std::string>>;

// One scenario for prepare. The defaults give an exempt share of 25 % of 60,000,000 = 15,000,000,
// well under the cap of 92,160,000, so a case must raise the base or the group before the cap
// binds.
struct Exempt {
  double base = 60000000;  // Rpt:BaseExc
  Params params;
  double previousUvt = 30000;  // 0 = none for 2025
  int32_t cut = 0;             // PrfFechaCorteE
  double exemptGroup = 0;      // accumulation of EXEN (0 = no row)
};

// Window 1 July 2025 to 31 December 2025, 12 exempt months, UVT 32,000 for
// the run's year 2026, 25 % exempt.
void prepare(StepBench& b, const Exempt& c) {
  // Stored for 2025 because CalculaSalExc looks up the UVT of SYF.ANO - 1, and the year is set to
  // 2026 below.
  if (c.previousUvt > 0) b.fx.uvt(2025, c.previousUvt);
  for (const auto& [name, value] : c.params) b.param(name, value);
  // The payment date lies inside the window set below, which is the span ExentoAcu accumulates
  // over. A group of 0 leaves no payment at all.
  if (c.exemptGroup != 0) b.pay("EXEN", "007", "2025-09-30", c.exemptGroup);
  b.load();
  b.r.SYF.ANO = "2026";
  // This year's UVT is put straight into the run, since CalculaSalExc reads only the previous
  // year's from the host.
  b.r.RetVlrUVT = 32000;
  b.r.PRF.Exn_Sem = 25;
  b.r.wb.F_I = day(2025, 7, 1);
  b.r.LOC.F_FIN = day(2025, 12, 31);
  b.r.wb.Denom_4 = 12;
  b.r.PrfFechaCorteE = c.cut;
  // The base travels as text in the n15 picture, and CalculaSalExc turns it back into a number
  // before using it.
  b.r.RPT.BaseExc = picture(c.base, "n15");
  // Has to come before CalculaSalExc, which multiplies the base by the wPrcExn set here.
  VerPorcExc(b.r);
}

// A percentage that is not positive is replaced by 25 in PRF.Exn_Sem itself, so the kept column
// checks the run's record as well as the fraction derived from it.
TEST(VerPorcExc, ExemptFractionFromThePolicyRecord) {
  const struct {
    const char* id;
    double percent, fraction, kept;
  } cases[] = {
      {"none: 25 %", 0, 0.25, 25},
      {"negative: 25 %", -4, 0.25, 25},
      {"30 %", 30, 0.30, 30},
  };
  for (const auto& c : cases) {
    StepBench b;
    b.load();
    b.r.PRF.Exn_Sem = c.percent;
    VerPorcExc(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wPrcExn, c.fraction) << c.id;
    EXPECT_DOUBLE_EQ(b.r.PRF.Exn_Sem, c.kept) << c.id;
  }
  // With a cut-off date the earlier percentage is shown, not used.
  StepBench b;
  b.param("RetExcAnt", "20");
  b.param("Prf:TipExe", "Semestral");
  b.load();
  b.r.PRF.Exn_Sem = 25;
  // PrfFechaCorte, without the final E, makes VerPorcExc read RetExcAnt. The split of the cap
  // depends on the separate field PrfFechaCorteE.
  b.r.PrfFechaCorte = day(2026, 3, 31);
  VerPorcExc(b.r);
  EXPECT_DOUBLE_EQ(b.r.wb.wPrcExn, 0.25);
  // The parameter text 20 is divided by 100 when it is read.
  EXPECT_DOUBLE_EQ(b.r.PrfRetExcAnt, 0.2);
  EXPECT_DOUBLE_EQ(b.r.wb.wPrcExn11, 0.2);
  EXPECT_DOUBLE_EQ(b.r.wb.wPrcExn12, 0.25);
  EXPECT_EQ(b.r.Prf_TipExe, "Semestral      ");
  EXPECT_EQ(b.count(" VerPorcExc PrfRetExcAnt 0.2 wPrcExn$ 0.25 wPrcExn11$ 0.2 wPrcExn12$ 0.25"),
            1);
}

// With the cut at 30 December, 180 days make 6 months on each side: 30,000 x 240 x 6 = 43,200,000
// plus 32,000 x 240 x 6 = 46,080,000 gives 89,280,000. Without a cut all 12 months use 32,000,
// giving 92,160,000. The share of 15,000,000 is below both, so neither cap changes it.
TEST(CalculaSalExc, WorkedExampleWithAndWithoutTheCutDate) {
  {
    StepBench b;
    Exempt c;
    c.cut = day(2025, 12, 30);
    prepare(b, c);
    CalculaSalExc(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.DIAS, 180);
    EXPECT_DOUBLE_EQ(b.r.wb.DenomExc1, 6);
    EXPECT_DOUBLE_EQ(b.r.wb.DenomExc2, 6);
    EXPECT_DOUBLE_EQ(b.r.RetVlrUVT1, 30000);
    // By now PrfTopeExn1 and PrfTopeExn2 hold the amounts for their months, no longer the monthly
    // 240 UVT they started from.
    EXPECT_DOUBLE_EQ(b.r.PrfTopeExn1, 43200000);
    EXPECT_DOUBLE_EQ(b.r.PrfTopeExn2, 46080000);
    EXPECT_DOUBLE_EQ(b.r.RetTopeExn, 89280000);
    EXPECT_DOUBLE_EQ(b.r.wb.SalExcento, 15000000);
  }
  {
    StepBench b;
    prepare(b, Exempt{});
    CalculaSalExc(b.r);
    EXPECT_DOUBLE_EQ(b.r.RetTopeExn, 92160000);
    EXPECT_DOUBLE_EQ(b.r.wb.SalExcento, 15000000);
    EXPECT_EQ(b.count(" CONVERTIDO ANUAL PrfTopeExn 92160000"), 1);
  }
}

// A base of 400,000,000 has a share of 100,000,000, above every cap listed, while 368,640,000 x 25
// % meets 92,160,000 exactly. The parameter RetTopeExn is multiplied by 100 on reading. On the
// split path the sum of the two part caps overwrites it, so it has no effect there.
TEST(CalculaSalExc, CapOfTheExemptIncome) {
  const struct {
    const char* id;
    double base;
    Params params;
    int32_t cut;
    double cap, exempt;
  } cases[] = {
      {"cap binds", 400000000, {}, 0, 92160000, 92160000},
      {"exactly at the cap", 368640000, {}, 0, 92160000, 92160000},
      {"RetTopeExn 50,000 is 5,000,000 a month",
       60000000,
       {{"RetTopeExn", "50000"}},
       0,
       60000000,
       15000000},
      {"RetTopeExn binds", 400000000, {{"RetTopeExn", "50000"}}, 0, 60000000, 60000000},
      {"RetTopeExn has no effect on the split cap",
       400000000,
       {{"RetTopeExn", "50000"}},
       day(2025, 12, 30),
       89280000,
       89280000},
      {"31 December: 181 days before the cut",
       400000000,
       {},
       day(2025, 12, 31),
       30000.0 * 240 * (181.0 / 30) + 32000.0 * 240 * (12 - 181.0 / 30),
       30000.0 * 240 * (181.0 / 30) + 32000.0 * 240 * (12 - 181.0 / 30)},
      {"cut before the window: all at this year's UVT",
       400000000,
       {},
       day(2025, 6, 30),
       92160000,
       92160000},
  };
  for (const auto& c : cases) {
    StepBench b;
    Exempt e;
    e.base = c.base;
    e.params = c.params;
    e.cut = c.cut;
    prepare(b, e);
    CalculaSalExc(b.r);
    // A tolerance is needed because 181 / 30 has no exact binary form and the code multiplies in
    // another order than the expected value.
    EXPECT_NEAR(b.r.RetTopeExn, c.cap, 1e-6) << c.id;
    EXPECT_NEAR(b.r.wb.SalExcento, c.exempt, 1e-6) << c.id;
  }
}

// The group replaces the percentage share before the cap is applied, so a large group is still
// lowered to 92,160,000. The capping step is skipped when the base is 0 or less, which lets the
// whole group through.
TEST(CalculaSalExc, ExemptGroupReplacesThePercentage) {
  const struct {
    const char* id;
    double base, group, exempt, kept;
  } cases[] = {
      {"positive group replaces 15,000,000", 60000000, 1000000, 1000000, 1000000},
      {"group over the cap is capped", 60000000, 100000000, 92160000, 100000000},
      {"zero group keeps the percentage", 60000000, 0, 15000000, 0},
      {"negative group keeps the percentage", 60000000, -300000, 15000000, 0},
      {"base of 0: group taken whole, no cap", 0, 100000000, 100000000, 100000000},
      {"negative base: group taken whole, no cap", -5000000, 100000000, 100000000, 100000000},
  };
  for (const auto& c : cases) {
    StepBench b;
    Exempt e;
    e.base = c.base;
    e.params = {{"RetAgrupaExenta", "EXEN"}};
    e.exemptGroup = c.group;
    prepare(b, e);
    CalculaSalExc(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.SalExcento, c.exempt) << c.id;
    // W_VlrExc keeps the accumulation before the cap: 100,000,000 stays there while SalExcento
    // falls to 92,160,000.
    EXPECT_DOUBLE_EQ(b.r.wb.W_VlrExc, c.kept) << c.id;
  }
  // The trace shows the accumulation as the host gave it.
  StepBench b;
  Exempt e;
  e.params = {{"RetAgrupaExenta", "EXEN"}};
  e.exemptGroup = -300000;
  prepare(b, e);
  CalculaSalExc(b.r);
  // ExentoAcu writes this line before it resets a negative accumulation to 0, so the trace has
  // -300000 although W_VlrExc ends at 0.
  EXPECT_EQ(b.count(" Calcula Base Exenta Acumulada W_VlrExc$ -300000 de Agrupacion EXEN entre el"
                    " 01.07.2025 y el 31.12.2025"),
            1);
}

// A base of -8,000,000 gives a share of -2,000,000, which is raised to 0. The closing trace line
// belongs to the capping step, so its absence shows that step was skipped.
TEST(CalculaSalExc, BaseNotPositiveGivesNoExemptIncome) {
  for (double base : {0.0, -8000000.0}) {
    StepBench b;
    Exempt e;
    e.base = base;
    prepare(b, e);
    CalculaSalExc(b.r);
    EXPECT_EQ(b.r.wb.SalExcento, 0) << base;  // never a negative exemption
    EXPECT_EQ(b.count(" Fin CalculaSalExc"), 0) << base;
  }
}

// With no UVT for 2025 the split is given up and VerTope sets one cap: 50,000 x 100 x 12 =
// 60,000,000, below the share of 100,000,000.
TEST(CalculaSalExc, MissingPreviousYearUvtFallsBackToTheSingleCap) {
  StepBench b;
  Exempt e;
  e.previousUvt = 0;
  e.base = 400000000;
  e.cut = day(2025, 12, 30);
  e.params = {{"RetTopeExn", "50000"}};
  b.r.traceFlag = 0;  // the message is written whatever the trace flag
  prepare(b, e);
  CalculaSalExc(b.r);
  // Comparing the whole list also proves that no ordinary trace line was written.
  EXPECT_EQ(b.lines(), std::vector<std::string>{
                           "Tabla ESSO RetVlrUVT1 No encontrado , para el AÑO SYF:ANO - 1  2025"});
  EXPECT_DOUBLE_EQ(b.r.RetTopeExn, 60000000);  // VerTope honours RetTopeExn
  EXPECT_DOUBLE_EQ(b.r.wb.SalExcento, 60000000);
}

}  // namespace
}  // namespace srfs4
