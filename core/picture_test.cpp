// Numeric, date, time and text pictures, and reading numbers back.
#include "core/picture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/daynum.h"

namespace srfs4 {
namespace {

// One expected rendering: `text` is the whole output with its leading spaces, so a row checks the
// width as well as the digits, and `id` names the row when it fails.
struct PictureCase {
  const char* id;
  double value;
  const char* pic;
  const char* text;
};

TEST(Picture, FormatsNumbers) {
  // Non-finite values count as zero: a plain picture prints zero for them, and one ending in `b`
  // prints only blanks.
  const double inf = std::numeric_limits<double>::infinity();
  // The width is a minimum: 100 through n5.2 gives the six characters "100.00", because no digit
  // may be lost. Sign and blanking are decided after rounding, so -0.001 prints 0.00 without a
  // minus and 0.004 through n9.2b prints nine spaces. A leading zero in the width fills with zeros
  // and leaves out the grouping commas, so 1234 through n03 stays "1234".
  const PictureCase cases[] = {
      {"whole", 1234567, "n15", "      1,234,567"},
      {"whole rounds up", 1234567.5, "n15", "      1,234,568"},
      {"whole rounds half away below zero", -2.5, "n12", "          -3"},
      {"small whole", 7, "n12", "           7"},
      {"zero whole", 0, "n15", "              0"},
      {"two decimals", 1234.5, "n13.2", "     1,234.50"},
      {"negative two decimals", -1234.5, "n13.2", "    -1,234.50"},
      {"percentage", 19, "n7.2", "  19.00"},
      {"percentage n5.2", 8.456, "n5.2", " 8.46"},
      {"below one keeps its zero", 0.5, "n7.2", "   0.50"},
      {"half cent of a binary value", 0.005, "n7.2", "   0.01"},
      {"half cent above one", 1.005, "n7.2", "   1.01"},
      {"half cent of a large value", 2.675, "n10.2", "      2.68"},
      {"negative half cent", -0.005, "n7.2", "  -0.01"},
      {"tiny negative is zero, no minus", -0.001, "n7.2", "   0.00"},
      {"negative zero", -0.0, "n12", "           0"},
      {"blank when zero", 0, "n-14.2b", "              "},
      {"blank when it rounds to zero", 0.004, "n9.2b", "         "},
      {"blank picture with a value", -1234567.891, "n-14.2b", " -1,234,567.89"},
      {"n9.2b value", 123.456, "n9.2b", "   123.46"},
      {"zero filled", 7, "n03", "007"},
      {"zero filled full", 123, "n03", "123"},
      {"zero filled wider", 1234, "n03", "1234"},
      {"zero filled with sign and decimals", -1.5, "n06.2", "-01.50"},
      {"decimals below the first digit", 0.05, "n7.2", "   0.05"},
      {"grouping of four digits", -1234, "n6", "-1,234"},
      {"capital N", 1234567, "N15", "      1,234,567"},
      {"capital N13", 98765, "N13", "       98,765"},
      {"exact width", 99999999.99, "n13.2", "99,999,999.99"},
      {"too wide keeps all digits", 123456789.12, "n13.2", "123,456,789.12"},
      {"too wide percentage", 100, "n5.2", "100.00"},
      {"too wide negative", -12345.678, "n7.2", "-12,345.68"},
      {"carry into a new digit", 999.995, "n7.2", "1,000.00"},
      {"huge written out", 1e20, "n15", "100,000,000,000,000,000,000"},
      {"NaN is zero", std::nan(""), "n13.2", "         0.00"},
      {"infinity is zero", inf, "n15", "              0"},
      {"minus infinity blank", -inf, "n9.2b", "         "},
  };
  for (const auto& c : cases) EXPECT_EQ(picture(c.value, c.pic), c.text) << c.id;
}

// The number that comes back is the one the picture printed, not the one put in: -1234.565 is
// written as -1,234.57 and reads back as -1234.57.
TEST(Picture, ReadsBackWhatItWrote) {
  const struct {
    double value;
    const char* pic;
    double back;
  } cases[] = {
      {1234567.4, "n15", 1234567},
      {-1234.565, "n13.2", -1234.57},
      {0, "n-14.2b", 0},
      {-98765.43, "n-14.2b", -98765.43},
      {123456789.12, "n13.2", 123456789.12},  // too wide: nothing lost
      {1e20, "n15", 1e20},
      {19, "n7.2", 19},
      {0.005, "n7.2", 0.01},
      {42, "n03", 42},
  };
  for (const auto& c : cases) {
    std::string text = picture(c.value, c.pic);
    // The comparison is exact, without a tolerance, so reading must yield the very double that the
    // literal in `back` denotes.
    EXPECT_EQ(unpicture(text, c.pic), c.back) << c.value << " " << c.pic << " '" << text << "'";
  }
}

// Text that is no number reads as 0. "1-2" must be refused as a whole, not read as 1 up to the
// misplaced sign.
TEST(Picture, ReadsOddTextsAsNumbers) {
  EXPECT_EQ(unpicture("", "n15"), 0);
  EXPECT_EQ(unpicture("        ", "n9.2b"), 0);
  EXPECT_EQ(unpicture("  -1,234.50", "n13.2"), -1234.5);
  EXPECT_EQ(unpicture("abc", "n12"), 0);
  EXPECT_EQ(unpicture("1-2", "n12"), 0);
  EXPECT_EQ(unpicture("007", "n03"), 7);
}

// Binary storage puts 1.005 slightly below the half, yet it must round to 1.01, as its decimal
// digits say. Rounding happens once: 1.2344999 at three decimals is 1.234, where passing through
// 1.2345 would give 1.235. Negative decimals round left of the point, so 1250 at -2 becomes 1300.
TEST(Picture, RoundsHalfAwayOnTheDecimalForm) {
  const struct {
    double value;
    int decimals;
    double rounded;
  } cases[] = {
      {0.005, 2, 0.01}, {1.005, 2, 1.01},  {-1.005, 2, -1.01},    {2.5, 0, 3},      {-2.5, 0, -3},
      {0.125, 2, 0.13}, {1234.5, 0, 1235}, {1.2344999, 3, 1.234}, {99.995, 2, 100}, {0.0049, 2, 0},
      {1250, -2, 1300}, {1e300, 2, 1e300}, {std::nan(""), 2, 0},  {-0.0001, 2, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(roundHalfAway(c.value, c.decimals), c.rounded) << c.value << " " << c.decimals;
  // -0.0 equals 0 in the comparison above, so the sign bit needs its own check.
  EXPECT_FALSE(std::signbit(roundHalfAway(-0.0001, 2)));
}

// Day 1 is 28.12.1800, which makes day 5 the first of January 1801; zero and negative days give an
// empty text. The character after `d6` picks the separator: none means a slash, and an underscore
// means a space.
TEST(Picture, FormatsDates) {
  EXPECT_EQ(pictureDate(1, "d6."), "28.12.1800");
  EXPECT_EQ(pictureDate(5, "D6."), "01.01.1801");
  EXPECT_EQ(pictureDate(0, "d6."), "");
  EXPECT_EQ(pictureDate(-5, "D6."), "");
  const int32_t lastOfMay = dayNumber(2026, 5, 31);
  EXPECT_EQ(pictureDate(lastOfMay, "d6"), "31/05/2026");
  EXPECT_EQ(pictureDate(lastOfMay, "d6-"), "31-05-2026");
  EXPECT_EQ(pictureDate(lastOfMay, "d6_"), "31 05 2026");
  EXPECT_EQ(pictureDate(dayNumber(9999, 12, 31), "D6."), "31.12.9999");
}

TEST(Picture, FormatsTimes) {
  EXPECT_EQ(pictureTime(0, "T4"), "00:00:00");
  EXPECT_EQ(pictureTime(13 * 3600 + 5 * 60 + 9, "T4"), "13:05:09");
  // 86399 is the last second of a day, 24 * 3600 - 1.
  EXPECT_EQ(pictureTime(86399, "t4."), "23.59.59");
  // A run across midnight has a negative elapsed time.
  EXPECT_EQ(pictureTime(-(2 * 60 + 3), "T4"), "-00:02:03");
}

// Unlike numbers, texts are cut to the width as well as padded on the right. Page numbers carry no
// grouping comma.
TEST(Picture, FormatsTextsAndPages) {
  EXPECT_EQ(pictureText("ABC", "s1"), "A");
  EXPECT_EQ(pictureText("ABC", "s4"), "ABC ");
  EXPECT_EQ(pictureText("", "s12"), std::string(12, ' '));
  EXPECT_EQ(pictureText("Empresa Ejemplo", "s40").size(), 40u);
  EXPECT_EQ(picturePage(1), "Página 1");
  EXPECT_EQ(picturePage(1234), "Página 1234");
}

}  // namespace
}  // namespace srfs4
