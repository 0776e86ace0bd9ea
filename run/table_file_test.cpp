// The CSV file of a table as Excel of each language opens it: separator,
// decimal mark, dates, codes that keep their zeros, texts that stay texts.
#include "run/table_file.h"

#include <gtest/gtest.h>

#include "core/daynum.h"

namespace srfs4 {
namespace {

// The text must be a valid decimal with a point as its mark: the parsed result is dereferenced
// unchecked.
Decimal decimal(const char* text) { return *Decimal::parse(text); }

// Each cell is written in a one-row table in both languages and the whole output compared, so
// quoting, rounding and line ends are checked together: money 1234567.5 gives 1234568, without
// decimals or grouping.
TEST(TableFile, CsvFieldsAsExcelOfTheLanguageReadsThem) {
  const int32_t day = *parseIsoDate("2026-12-01");
  struct Case {
    const char* name;
    TableCell cell;
    // The field as it stands in the file, quotes included: 14,40 needs none in Spanish, where ';'
    // separates.
    const char* spanish;
    const char* english;
  } cases[] = {
      {"percentage", TableCell::percent(decimal("14.4")), "14,40", "14.40"},
      {"negative percentage", TableCell::percent(decimal("-0.25")), "-0,25", "-0.25"},
      {"money, not grouped", TableCell::money(decimal("1234567.5")), "1234568", "1234568"},
      {"whole", TableCell::whole(46), "46", "46"},
      {"date", TableCell::date(day), "01/12/2026", "2026-12-01"},
      {"moment", TableCell::moment(day, 8 * 3600 + 9 * 60 + 11), "01/12/2026 08:09:11",
       "2026-12-01 08:09:11"},
      {"no date", TableCell::date(0), "", ""},
      {"code with a zero in front", TableCell::codeOf("001"), "=\"001\"", "=\"001\""},
      {"code of letters", TableCell::codeOf("E01"), "E01", "E01"},
      {"text with the separator", TableCell::textOf("a;b,c"), "\"a;b,c\"", "\"a;b,c\""},
      {"text with a quote", TableCell::textOf("say \"no\""), "\"say \"\"no\"\"\"",
       "\"say \"\"no\"\"\""},
      {"text with a line break", TableCell::textOf("a\nb"), "a b", "a b"},
      // A name from the database that Excel would run as a formula.
      {"formula", TableCell::textOf("=HYPERLINK(\"http://x\")"), "\"'=HYPERLINK(\"\"http://x\"\")\"",
       "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"plus", TableCell::textOf("+57 300"), "'+57 300", "'+57 300"},
      {"at", TableCell::textOf("@SUM(A1)"), "'@SUM(A1)", "'@SUM(A1)"},
      {"minus", TableCell::textOf("-1+1"), "'-1+1", "'-1+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    t.titles = {"A", "B"};
    // The plain "x" in front makes the separator show even when the cell under test is empty: the
    // row is then "x;" in Spanish.
    t.rows = {{TableCell::textOf("x"), c.cell}};
    // The mark is a literal of its own because a hex escape takes every hex digit after it: "\xBF"
    // followed directly by "A" would be read as \xBFA.
    EXPECT_EQ(tableCsv(t, Lang::spanish()), std::string("\xEF\xBB\xBF") + "A;B\r\nx;" + c.spanish +
                                                 "\r\n");
    EXPECT_EQ(tableCsv(t, Lang::english()), std::string("\xEF\xBB\xBF") + "A,B\r\nx," + c.english +
                                                 "\r\n");
  }
}

}  // namespace
}  // namespace srfs4
