// The history's summary of changes as the rows of the workbook and of the
// report's last page, in Spanish.
#include "run/history_summary_rows.h"

#include <gtest/gtest.h>

#include "core/text.h"

#include <algorithm>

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
  // Three moved from 1 to 2, the history listing two of them (its bound);
  // nobody from 2 to 1.
  s.procedures->to2 = 3;
  s.procedures->listedTo2 = {{"P1", "ROJAS ANA"}, {"P2", ""}};
  std::vector<LabelValue> want = {
      {"Empleados leídos", "12,000"},
      {"Empleados calculados", "11,990"},
      {"Empleados no calculados", "10"},
      {"    ingresó después del período", "2"},
      {"    sin ingresos", "8"},
      {"Empleados actualizados", "11,980"},
      {"Cambio de procedimiento de 1 a 2", "3"},
      {"    Empleados", "P1 ROJAS ANA, P2, y 1 más"},
      {"Cambio de procedimiento de 2 a 1", "0"},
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

  // Both directions listed; a run recorded before procedure changes were
  // counted shows no such rows.
  history::Summary both = none;
  both.procedures->to2 = 1;
  both.procedures->listedTo2 = {{"P1", "ROJAS ANA"}};
  both.procedures->to1 = 1;
  both.procedures->listedTo1 = {{"P3", "DIAZ LUIS"}};
  rows = summaryRows(both, false);
  EXPECT_NE(std::find(rows.begin(), rows.end(), LabelValue{"    Empleados", "P3 DIAZ LUIS"}),
            rows.end());
  // A long list: lines of at most 90 characters, the label on the first,
  // names cut at 40 characters.
  history::Summary many = none;
  many.procedures->to2 = 25;
  for (int i = 0; i < 20; ++i)
    many.procedures->listedTo2.push_back({"E" + std::to_string(100 + i), std::string(50, 'N')});
  rows = summaryRows(many, false);
  auto first = std::find(rows.begin(), rows.end(),
                         LabelValue{"Cambio de procedimiento de 1 a 2", "25"});
  ASSERT_NE(first, rows.end());
  std::string joined;
  for (auto row = first + 1; row != rows.end() && row->first.rfind("Cambio", 0) != 0; ++row) {
    EXPECT_EQ(row->first, row == first + 1 ? "    Empleados" : "") << row->second;
    EXPECT_LE(characterCount(row->second), 90u) << row->second;
    joined += (joined.empty() ? "" : " ") + row->second;
  }
  std::string wanted;
  for (int i = 0; i < 20; ++i)
    wanted += (i ? ", E" : "E") + std::to_string(100 + i) + " " + std::string(40, 'N');
  EXPECT_EQ(joined, wanted + ", y 5 más");

  history::Summary older = none;
  older.procedures.reset();
  for (const LabelValue& row : summaryRows(older, false))
    EXPECT_EQ(row.first.find("procedimiento"), std::string::npos) << row.first;
}

}  // namespace
}  // namespace srfs4
