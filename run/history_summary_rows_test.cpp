// The history's summary of changes as the rows of the workbook and of the
// report's last page, in Spanish.
#include "run/history_summary_rows.h"

#include <gtest/gtest.h>

namespace srfs4 {
namespace {

history::Percent pct(const char* text) { return *history::Percent::parse(text); }

TEST(HistorySummaryRows, EveryFigureOfTheSummaryInSpanish) {
  history::Summary s;
  s.read = 12000;
  s.calculated = 11990;
  s.skipped = 10;
  s.updated = 11980;
  s.skippedBy[history::Omission::HiredAfterPeriod] = {"E1", "E2"};
  s.skippedBy[history::Omission::NoIncome] = std::vector<std::string>(8, "E3");
  s.up = 5;
  s.down = 3;
  s.same = 11982;
  s.rises = {{"E7", pct("2.00"), pct("8.50")}, {"E8", pct("0.00"), pct("1.25")}};
  s.falls = {{"E9", pct("10.00"), pct("9.75")}};
  s.meanBefore = pct("1.60");
  s.meanAfter = pct("1.65");
  s.medianBefore = pct("0.00");
  s.medianAfter = pct("0.00");
  std::vector<LabelValue> want = {
      {"Empleados leídos", "12,000"},
      {"Empleados calculados", "11,990"},
      {"Empleados no calculados", "10"},
      {"    ingresó después del período", "2"},
      {"    sin ingresos", "8"},
      {"Empleados actualizados", "11,980"},
      {"Porcentaje mayor que el anterior", "5"},
      {"Porcentaje menor que el anterior", "3"},
      {"Porcentaje igual al anterior", "11,982"},
      {"Mayores aumentos (puntos)", "E7 +6.50, E8 +1.25"},
      {"Mayores disminuciones (puntos)", "E9 -0.25"},
      {"Porcentaje promedio", "1.60 antes, 1.65 después"},
      {"Porcentaje mediano", "0.00 antes, 0.00 después"},
  };
  EXPECT_EQ(summaryRows(s, false), want);

  // A simulation says so first and counts the records it would update.
  std::vector<LabelValue> simulated = summaryRows(s, true);
  ASSERT_FALSE(simulated.empty());
  EXPECT_EQ(simulated.front(), (LabelValue{"Simulación", "no se guardó ningún porcentaje"}));
  EXPECT_EQ(simulated[6], (LabelValue{"Empleados que se actualizarían", "11,980"}));

  // Nobody calculated: no changes, no mean.
  history::Summary none;
  none.read = 3;
  none.skipped = 3;
  std::vector<LabelValue> rows = summaryRows(none, false);
  EXPECT_EQ(rows.back(), (LabelValue{"Porcentaje igual al anterior", "0"}));
}

}  // namespace
}  // namespace srfs4
