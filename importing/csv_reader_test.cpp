// The CSV reader's bounds: a text that never gives a line end (a binary
// file, /dev/zero, a pipe that never ends) is refused after a bounded read.
#include <gtest/gtest.h>

#include "i18n/lang.h"
#include "importing/importing_internal.h"

namespace srfs4::app {
namespace {

TEST(CsvReaderBounds, AFirstLineWithoutEndIsRefusedAfterABoundedRead) {
  struct Case {
    const char* id;
    char byte;
  };
  for (const Case c : {Case{"zeros, as /dev/zero gives them", '\0'}, Case{"one endless header", 'A'},
                       Case{"separators only", ';'}}) {
    std::size_t given = 0;
    CsvReader reader(
        [&](std::string& out, std::string&) {
          out.append(64 * 1024, c.byte);  // never ends
          given += 64 * 1024;
          return true;
        },
        Lang::english());
    std::string error;
    EXPECT_FALSE(reader.detectSeparator(error)) << c.id;
    EXPECT_NE(error.find("without a line end"), std::string::npos) << c.id << ": " << error;
    EXPECT_LE(given, 2u << 20) << c.id << ": read far beyond the longest field";
  }
}

TEST(CsvReaderBounds, ALongButEndedFirstLineIsRead) {
  const std::string header = std::string(300 * 1024, 'A') + ",B\n1,2\n";
  std::vector<CsvRecord> records;
  std::string error;
  ASSERT_TRUE(parseCsv(header, records, error)) << error;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields.size(), 2u);
}

}  // namespace
}  // namespace srfs4::app
