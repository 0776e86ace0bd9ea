// The summary's exact arithmetic: percentages as texts, differences in
// points, mean and median with their rounding, and the builder's counts and
// extremes.
#include "history/summary.h"

#include <gtest/gtest.h>

namespace srfs4::history {
namespace {

// Checks the summary's arithmetic and bookkeeping with small hand-worked cases. Tables of inputs
// cover reading, writing and rounding of percentages; the builder is then fed a short made-up run
// and its result compared with the expected counts and lists. The last test sends each omission
// through its stored code and back.
TEST(SummaryPercent, ReadsTheReportTextsAndWritesTwoDecimals) {
  struct Case {
    const char* text;
    std::optional<int64_t> hundredths;
    const char* shown;
  } cases[] = {
      {"   8.50", 850, "8.50"},        {"0.00", 0, "0.00"},       {"-0.25", -25, "-0.25"},
      {"1,234.56", 123456, "1234.56"}, {" 19", 1900, "19.00"},    {"0.005", 1, "0.01"},
      {"-0.005", -1, "-0.01"},         {"abc", std::nullopt, ""}, {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Percent> p = Percent::parse(c.text);
    // Stops the test at a mismatch, so the value is not read from an empty optional below.
    ASSERT_EQ(p.has_value(), c.hundredths.has_value());
    // Texts that are rightly refused have no value or shown form to compare.
    if (!p) continue;
    EXPECT_EQ(p->hundredths, *c.hundredths);
    EXPECT_EQ(p->text(), c.shown);
  }
  EXPECT_EQ(pointsText(170), "+1.70");
  EXPECT_EQ(pointsText(-5), "-0.05");
  EXPECT_EQ(pointsText(0), "0.00");
}

TEST(SummaryPercent, MeanAndMedianRoundHalfAwayFromZero) {
  struct Case {
    std::vector<int64_t> values;
    int64_t mean, median;
  } cases[] = {
      {{850}, 850, 850},
      {{100, 101}, 101, 101},         // 100.5 both ways: up
      {{-100, -101}, -101, -101},     // -100.5: away from zero
      {{0, 0, 1}, 0, 0},              // 0.333...
      {{0, 1, 1}, 1, 1},              // 0.666...
      {{9950, 0, 0, 100}, 2513, 50},  // 2512.5 and (0 + 100) / 2
      {{300, 100, 200}, 200, 200},    // the median of unsorted values
  };
  for (const Case& c : cases) {
    // Both functions get the same values, so a case such as 9950, 0, 0, 100 shows how far one
    // large value pulls the mean (2513) from the median (50).
    EXPECT_EQ(meanOf(c.values).hundredths, c.mean);
    EXPECT_EQ(medianOf(c.values).hundredths, c.median);
  }
  // An empty list gives zero instead of dividing by a count of zero.
  EXPECT_EQ(meanOf({}).hundredths, 0);
}

TEST(SummaryBuilder, CountsChangesAndKeepsTheFiveLargestEachWay) {
  SummaryBuilder b;
  // Rises of 1..7 points (E1..E7), falls of 1 and 2 points, two that stay.
  for (int i = 1; i <= 7; ++i)
    b.calculated("E" + std::to_string(i), Percent{1000}, Percent{1000 + 100 * i});
  b.calculated("F1", Percent{500}, Percent{400});
  b.calculated("F2", Percent{500}, Percent{300});
  b.calculated("S1", Percent{0}, Percent{0});
  b.calculated("S2", Percent{250}, Percent{250});
  b.skipped("H1", Omission::HiredAfterPeriod);
  b.skipped("X1", Omission::Error);
  b.skipped("H2", Omission::HiredAfterPeriod);
  b.updated();
  Summary s = b.result();
  // Every employee counts as read: 11 calculated and 3 skipped. The 11 split into 7 up, 2 down and
  // 2 unchanged.
  EXPECT_EQ(s.read, 14);
  EXPECT_EQ(s.calculated, 11);
  EXPECT_EQ(s.skipped, 3);
  EXPECT_EQ(s.updated, 1);
  EXPECT_EQ(s.up, 7);
  EXPECT_EQ(s.down, 2);
  EXPECT_EQ(s.same, 2);
  ASSERT_EQ(s.rises.size(), Summary::kExtremes);
  EXPECT_EQ(s.rises.front().employee, "E7");
  // E7 leads with 700 hundredths; E3 with 300 is the fifth, so E1 and E2 have dropped out.
  EXPECT_EQ(s.rises.back().employee, "E3");
  ASSERT_EQ(s.falls.size(), 2u);
  EXPECT_EQ(s.falls[0].employee, "F2");
  // X1 was skipped between H1 and H2, yet each rule's list keeps its own run order.
  EXPECT_EQ(s.skippedBy.at(Omission::HiredAfterPeriod), (std::vector<std::string>{"H1", "H2"}));
  EXPECT_EQ(s.skippedBy.at(Omission::Error), (std::vector<std::string>{"X1"}));
  // A rule that left nobody out has no entry at all, not an empty list.
  EXPECT_EQ(s.skippedBy.count(Omission::NoIncome), 0u);
}

TEST(SummaryBuilder, EqualRisesAreOrderedByEmployee) {
  SummaryBuilder b;
  // The codes arrive out of order with the same rise of one point, so only the tie-break can sort
  // them.
  for (const char* code : {"C", "A", "B"}) b.calculated(code, Percent{0}, Percent{100});
  Summary s = b.result();
  ASSERT_EQ(s.rises.size(), 3u);
  EXPECT_EQ(s.rises[0].employee, "A");
  EXPECT_EQ(s.rises[2].employee, "C");
}

TEST(SummaryOmission, CodesReadBack) {
  for (Omission o : kOmissions) EXPECT_EQ(omissionOfCode(omissionCode(o)), o);
  // The undo stores this rule for employees it leaves alone; it is not one of the summary's
  // omissions.
  EXPECT_FALSE(omissionOfCode("changed-since").has_value());
}

}  // namespace
}  // namespace srfs4::history
