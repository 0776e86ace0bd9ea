// The one parser of an export line.
#include "core/export_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace srfs4 {
namespace {

TEST(ExportLine, FieldsAsWrittenWithTheirBlanks) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  };
  // Each line goes through both readers, which must agree field by field; "a||c|" checks that an
  // empty middle field keeps its column.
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
    // One column past the last reads as empty; for the empty line that is already column 0.
    EXPECT_EQ(exportField(k.line, k.fields.size()), "") << k.line;
  }
  EXPECT_EQ(trimmedField("   1,234.50 "), "1,234.50");
  // Blanks alone take the early return of trimmedField.
  EXPECT_EQ(trimmedField("    "), "");
}

}  // namespace
}  // namespace srfs4
