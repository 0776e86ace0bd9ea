// The table of the export's columns.
#include "run/export_columns.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace srfs4 {
namespace {

// Checks each entry against the rules its readers rely on: exactly one of `text` and `figure` is
// set, chosen by the kind, and a picture is present just for the figures. A new column is covered
// without touching this test.
TEST(ExportColumns, EveryColumnHasOneValueAndAPictureThatFitsItsKind) {
  for (const ExportColumn& c : exportColumns()) {
    SCOPED_TRACE(std::string(c.title));
    const bool words = c.kind == ColumnKind::Code || c.kind == ColumnKind::Text;
    EXPECT_EQ(c.text != nullptr, words);
    EXPECT_EQ(c.figure != nullptr, !words);
    EXPECT_EQ(c.picture.empty(), words);
    if (c.kind == ColumnKind::Date) {
      EXPECT_EQ(c.picture, "d6.");
    }
    if (c.kind == ColumnKind::Percent || c.kind == ColumnKind::Months) {
      EXPECT_EQ(c.picture, "n5.2");
    }
    EXPECT_GT(c.width, 0);
    EXPECT_NE(std::string(c.meaning), "");
    // The address difference gives the entry's own index. As columnOf returns the first match,
    // this also fails if two titles are equal once trimmed.
    EXPECT_EQ(columnOf(c.title), static_cast<std::size_t>(&c - exportColumns().data()));
  }
}

TEST(ExportColumns, FoundByTitleWithoutItsTrailingBlanks) {
  struct Case {
    const char* title;
    std::size_t column;
  };
  // The not-found result is taken from the table's size, so these cases hold when columns are
  // added; the numbered ones must follow a change of order.
  const std::size_t none = exportColumns().size();
  for (const Case& k : std::vector<Case>{{"EMPLEADO", 0},
                                         {"PORC ACTUAL", 5},
                                         {"BASE", 15},  // written "BASE "
                                         {"BASE ", 15},
                                         {"DIV DEV", 24},
                                         {"base", none},  // titles are compared as written
                                         {" BASE", none},
                                         {"", none}})
    EXPECT_EQ(columnOf(k.title), k.column) << "'" << k.title << "'";
}

// The name in full, as the record holds it, left-aligned: the workbook's
// NOMBRE, of which the export keeps 30 characters.
TEST(ExportColumns, FullNameOfTheEmployeeRecord) {
  struct Case {
    const char* surnames;
    const char* names;
    const char* full;
  };
  for (const Case& k : std::vector<Case>{
           {"HERNÁNDEZ OROZCO    ", "JUAN SEBASTIÁN  ", "HERNÁNDEZ OROZCO JUAN SEBASTIÁN"},
           {"", "MARÍA", "MARÍA"},
           {"   ", "  ANA", "ANA"},
           {"GÓMEZ", "", "GÓMEZ"},
           {"", "", ""}}) {
    // A fresh Run for every case keeps one employee's names from reaching the next. The cases
    // cover padded fields, either part missing, leading blanks in the names, and both parts empty,
    // which must give an empty name and not a single blank.
    srfs4::Run r;
    r.EMP.Apellidos = k.surnames;
    r.EMP.Nombres = k.names;
    EXPECT_EQ(employeeFullName(r), k.full) << k.surnames << "/" << k.names;
  }
}

}  // namespace
}  // namespace srfs4
