// Fixed-length texts and the host's conversions of parameter texts.
#include "core/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace srfs4 {
namespace {

TEST(Text, CutsPadsAndClips) {
  EXPECT_EQ(fixed("ABCDEF", 4), "ABCD");
  EXPECT_EQ(fixed("AB", 4), "AB  ");
  EXPECT_EQ(fixed("", 0), "");
  EXPECT_EQ(padded("ABCDEF", 4), "ABCDEF");
  EXPECT_EQ(padded("AB", 4), "AB  ");
  EXPECT_EQ(clip("  AB  "), "  AB");
  EXPECT_EQ(clip("    "), "");
  EXPECT_TRUE(blank(""));
  EXPECT_TRUE(blank("   "));
  EXPECT_FALSE(blank("  x "));
}

TEST(Text, ComparesIgnoringTrailingBlanks) {
  EXPECT_TRUE(sameText("S", "S    "));
  EXPECT_FALSE(sameText("S", " S"));
  EXPECT_FALSE(sameText("s", "S"));
  EXPECT_TRUE(sameTextUpper("zarn.exe  ", "Zarn.exe"));
  EXPECT_TRUE(sameTextUpper("archivo", "ARCHIVO "));
  EXPECT_EQ(upper("año ñandú über"), "AÑO ÑANDÚ ÜBER");
  EXPECT_EQ(upper("Página ÷"), "PÁGINA ÷");
}

TEST(Text, ConvertsParameterTextsToNumbers) {
  const struct {
    const char* text;
    double real;
    int whole;
  } cases[] = {
      {"13", 13, 13},
      {"  13  ", 13, 13},
      {"-2.75", -2.75, -2},
      {"+4.5", 4.5, 4},
      {".5", 0.5, 0},
      {"7.", 7, 7},
      {"0", 0, 0},
      {"", 0, 0},
      {"   ", 0, 0},
      {"No", 0, 0},
      {"S", 0, 0},
      {"1e999", 0, 0},
      {"1e3", 0, 0},
      {"1,000", 0, 0},
      {"12 34", 0, 0},
      {"1.2.3", 0, 0},
      {"-", 0, 0},
      {".", 0, 0},
      {"nan", 0, 0},
      {"inf", 0, 0},
      {"99999999999", 99999999999.0, std::numeric_limits<int32_t>::max()},
      {"-99999999999", -99999999999.0, std::numeric_limits<int32_t>::min()},
      {"83000", 83000, 83000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textToReal(c.text), c.real) << "'" << c.text << "'";
    EXPECT_EQ(textToLong(c.text), c.whole) << "'" << c.text << "'";
  }
  EXPECT_FALSE(std::signbit(textToReal("-0")));
  // A number too long to be a REAL is not a number.
  EXPECT_EQ(textToReal(std::string(400, '9')), 0);
}

TEST(Text, SaturatesShortsAndBytes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int shortValue, byteValue;
  } cases[] = {{0, 0, 0},           {12.9, 12, 12},     {-3.5, -3, 0},         {255, 255, 255},
               {256, 256, 255},     {40000, 32767, 255}, {-40000, -32768, 0}, {nan, 0, 0},
               {inf, 32767, 255},   {-inf, -32768, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(toShort(c.value), c.shortValue) << c.value;
    EXPECT_EQ(toByte(c.value), c.byteValue) << c.value;
  }
}

TEST(Text, TakesSubTextsOneBased) {
  EXPECT_EQ(sub("12345RETE", 6, 4), "RETE");
  EXPECT_EQ(sub("12345RE", 6, 4), "RE  ");
  EXPECT_EQ(sub("123", 6, 4), "    ");
  EXPECT_EQ(sub("ABC", 1, 2), "AB");
}

}  // namespace
}  // namespace srfs4
