// Values of the summary sheet as numbers, dates and texts.
#include "run/workbook_summary_cell.h"

#include <gtest/gtest.h>

namespace srfs4 {
namespace {

// Runs printed values from a table through the classification, each row giving the kind expected
// and the fields that go with it. Dates are tested after the loop, as the table has no columns for
// day, month and year.
TEST(WorkbookSummaryCell, NumbersDatesAndTexts) {
  using K = SummaryCell::Kind;
  struct Case {
    const char* value;
    K kind;
    double number;
    int places;
    bool grouped;
    const char* text;
  } cases[] = {
      {"46", K::Number, 46, 0, false, ""},
      {"19,720", K::Number, 19720, 0, true, ""},
      {"52,374.00", K::Number, 52374, 2, true, ""},
      {"  14.85", K::Number, 14.85, 2, false, ""},
      {"-3.07", K::Number, -3.07, 2, false, ""},
      {"2026", K::Number, 2026, 0, false, ""},  // a year, shown without grouping
      {"", K::Empty, 0, 0, false, ""},
      {"RTF2 - RETENCION", K::Text, 0, 0, false, "RTF2 - RETENCION"},
      {"0.50 antes, 14.80 después", K::Text, 0, 0, false, "0,50 antes, 14,80 después"},
      {"E0001 +14.30, E0002 -1,234.50", K::Text, 0, 0, false, "E0001 +14,30, E0002 -1.234,50"},
      {"+2.54 (E0038)", K::Text, 0, 0, false, "+2,54 (E0038)"},
      {"srfs4 1.1.0", K::Text, 0, 0, false, "srfs4 1.1.0"},  // a version is no figure
  };
  for (const Case& c : cases) {
    SummaryCell cell = summaryCell(c.value);
    EXPECT_EQ(cell.kind, c.kind) << c.value;
    // In text and empty rows the number columns are only fillers, so they are not compared.
    if (c.kind == K::Number) {
      EXPECT_DOUBLE_EQ(cell.number, c.number) << c.value;
      EXPECT_EQ(cell.places, c.places) << c.value;
      EXPECT_EQ(cell.grouped, c.grouped) << c.value;
    }
    if (c.kind == K::Text) {
      EXPECT_EQ(cell.text, c.text) << c.value;
    }
  }
  SummaryCell d = summaryCell("30.11.2026");
  EXPECT_EQ(d.kind, K::Date);
  // Packed as 2026 * 10000 + 11 * 100 + 30, so a swap of day and month shows in one check.
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20261130);
  // This has the shape of a date, but month 13 is out of range, so it ends as text.
  EXPECT_EQ(summaryCell("31.13.2026").kind, K::Text);
}

}  // namespace
}  // namespace srfs4
