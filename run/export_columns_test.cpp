// The table of the export's columns and the one parser of an export line.
#include "run/export_columns.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "run/export_line.h"

namespace srfs4 {
namespace {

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
    EXPECT_EQ(columnOf(c.title), static_cast<std::size_t>(&c - exportColumns().data()));
  }
}

TEST(ExportColumns, FoundByTitleWithoutItsTrailingBlanks) {
  struct Case {
    const char* title;
    std::size_t column;
  };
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

TEST(ExportLine, FieldsAsWrittenWithTheirBlanks) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  };
  for (const Case& k : std::vector<Case>{
           {"a|b|\r\n", {"a", "b"}},
           {"a|b|\r", {"a", "b"}},
           {"a| 1.00 |", {"a", " 1.00 "}},
           {"a||c|", {"a", "", "c"}},
           {"a|b", {"a", "b"}},  // a last piece without its "|"
           {"|", {""}},
           {"", {}},
       }) {
    EXPECT_EQ(exportFields(k.line), k.fields) << k.line;
    for (std::size_t c = 0; c < k.fields.size(); ++c)
      EXPECT_EQ(exportField(k.line, c), k.fields[c]) << k.line << " " << c;
    EXPECT_EQ(exportField(k.line, k.fields.size()), "") << k.line;
  }
  EXPECT_EQ(trimmedField("   1,234.50 "), "1,234.50");
  EXPECT_EQ(trimmedField("    "), "");
}

}  // namespace
}  // namespace srfs4
