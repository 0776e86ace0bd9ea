// Which year's UVT a run takes, over ESSO as a company holds it: June and
// December runs, with and without --year, with and without the following
// year's UVT.
#include "setup/uvt_year.h"

#include <gtest/gtest.h>

#include "core/daynum.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;

// Ends each line with a newline, so one comparison covers the wording, the number and the order of
// the lines.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Compares the full output of each case, so a line too many fails as well: the note may appear in
// the second case only.
TEST(UvtYearRun, SaysWhichYearsUvtAndHowToChooseTheOther) {
  struct Case {
    const char* name;
    // dayNumber counts months from 1, so (2026, 11, 30) is 30 November. It passes the month >= 11
    // test of uvtYearOf, while (2026, 5, 31) does not and gives no note.
    int32_t to;
    const char* year;
    bool following;  // ESSO holds the UVT of 2027 too
    const char* expected;
  } cases[] = {
      {"June, no --year", dayNumber(2026, 5, 31), "", true,
       "UVT: the run takes the UVT of 2026 (52,374 in ESSO), the year the period ends, since no "
       "--year is given; --year 2027 takes the following year's\n"},
      {"December, no --year, 2027 known", dayNumber(2026, 11, 30), "", true,
       "UVT: the run takes the UVT of 2026 (52,374 in ESSO), the year the period ends, since no "
       "--year is given; --year 2027 takes the following year's\n"
       "note: a December run computes the percentage withheld from January 2027, and ESSO also "
       "holds the UVT of 2027 (55,000). The regulation of procedure 2 reads the year of the "
       "calculation (2026, taken now); to take the year the withholding is made, run with "
       "--year 2027.\n"},
      {"December, no --year, 2027 unknown", dayNumber(2026, 11, 30), "", false,
       "UVT: the run takes the UVT of 2026 (52,374 in ESSO), the year the period ends, since no "
       "--year is given; --year 2027 takes the following year's\n"},
      {"December, --year 2027", dayNumber(2026, 11, 30), "2027", true,
       "UVT: the run takes the UVT of 2027 (55,000 in ESSO), from --year 2027; without --year it "
       "takes that of 2026, the year the period ends\n"},
      {"--year of the period's end", dayNumber(2026, 11, 30), "2026", true,
       "UVT: the run takes the UVT of 2026 (52,374 in ESSO), from --year 2026, the year the "
       "period ends\n"},
      {"a year ESSO lacks", dayNumber(2026, 5, 31), "2031", false,
       "UVT: the run takes the UVT of 2031 (ESSO has no UVT of that year), from --year 2031; "
       "without --year it takes that of 2026, the year the period ends\n"},
  };
  for (const Case& c : cases) {
    Fixture fx;
    fx.basicPolicy();
    // basicPolicy already brings the UVT of 2026, which the expected texts write as 52,374.
    // Without this row followingUvt stays 0, and that leaves out the note even in a December run.
    if (c.following) fx.uvt(2027, 55000);
    Status st;
    UvtYear u = uvtYearOf(fx.db(), c.to, c.year, st);
    // Stops at a failed query, whose zeros would otherwise read as a year without a UVT.
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.text;
    EXPECT_EQ(joined(uvtYearLines(u, Lang::english())), c.expected) << c.name;
  }
}

TEST(UvtYearRun, SpanishWritesTheUvtTheColombianWay) {
  Fixture fx;
  fx.basicPolicy();
  Status st;
  UvtYear u = uvtYearOf(fx.db(), dayNumber(2026, 5, 31), "", st);
  // Looks for the figure with its dot and the translated words around it; English writes the same
  // value as 52,374.
  EXPECT_NE(joined(uvtYearLines(u, Lang::spanish())).find("(52.374 en ESSO)"), std::string::npos);
}

}  // namespace
}  // namespace srfs4
