// Fixed-length texts and the host's conversions of parameter texts.
#include "core/text.h"

#include <cmath>
#include <gtest/gtest.h>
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

// Widths are characters: "Ñ" (two bytes) and "€" (three) count as one, a
// cut never lands inside one, and a byte that starts no valid sequence
// counts as one character of its own.
TEST(Text, WidthsCountCharactersNotBytes) {
  const struct {
    std::string text;
    std::size_t width;
    std::string fixedText, cut;
    std::size_t count;
  } cases[] = {
      {"ABCDEF", 4, "ABCD", "ABCD", 6},
      {"AÑO", 2, "AÑ", "AÑ", 3},
      {"ÑÑÑ", 1, "Ñ", "Ñ", 3},
      {"PEÑA", 6, "PEÑA  ", "PEÑA", 4},
      {"12345678901Ñ", 12, "12345678901Ñ", "12345678901Ñ", 12},
      {"12345678901ÑX", 12, "12345678901Ñ", "12345678901Ñ", 13},
      {"€uro", 1, "€", "€", 4},
      {"a\xF0\x9F\x98\x80"
       "b",
       2, "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80", 3},  // 4 bytes, 1 character
      {"PE\xD1"
       "A",
       3, "PE\xD1", "PE\xD1", 4},              // Windows-1252 "Ñ": one stray byte
      {"\xC3", 2, "\xC3 ", "\xC3", 1},         // a sequence cut short
      {"\xC3\xC3\xB1", 1, "\xC3", "\xC3", 2},  // stray lead byte, then "ñ"
      {"\x80\x80", 1, "\x80", "\x80", 2},      // stray continuation bytes
      {"\xC0\xAF", 1, "\xC0", "\xC0", 2},      // overlong "/"
      {"\xED\xA0\x80", 1, "\xED", "\xED", 3},  // surrogate
      {"", 3, "   ", "", 0},
      {"AB", 0, "", "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed(c.text, c.width), c.fixedText);
    EXPECT_EQ(cutText(c.text, c.width), c.cut);
    EXPECT_EQ(characterCount(c.text), c.count);
    EXPECT_EQ(characterCount(fixed(c.text, c.width)), c.width);
  }
  EXPECT_EQ(padded("ÑÑ", 4), "ÑÑ  ");
  EXPECT_EQ(padded("ÑÑÑÑÑ", 4), "ÑÑÑÑÑ");
  EXPECT_EQ(sub("ÁÉÍÓÚ", 2, 3), "ÉÍÓ");
  EXPECT_EQ(sub("RÍ", 2, 3), "Í  ");
  EXPECT_EQ(sub("AB", 5, 2), "  ");
}

// Text shown or written out is valid UTF-8: each byte that belongs to no
// valid sequence becomes U+FFFD, so the count of characters stays.
TEST(Text, BytesThatAreNotUtf8ShowAsTheReplacementCharacter) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"PEÑA", "PEÑA"},
      {"PE\xD1"
       "A",
       "PE\uFFFD"
       "A"},
      {"\xC3", "\uFFFD"},
      {"\xC3\xC3\xB1",
       "\uFFFD"
       "ñ"},
      {"\xE2\x82", "\uFFFD\uFFFD"},  // "€" cut short
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xF5\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {std::string("A\0B", 3), std::string("A\0B", 3)},
      {"ÑA\xD1ÑB\xD1",  // valid runs on both sides of stray bytes
       "ÑA\uFFFDÑB\uFFFD"},
      {"\xD1\xD1", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(validUtf8(c.text), c.shown);
    EXPECT_EQ(characterCount(validUtf8(c.text)), characterCount(c.text));
  }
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

// Parameter scalings move the decimal point of the text: every digit stays
// (a decimal of four places would give 0.1235 for "12.345678" / 100).
TEST(Text, ScaledParameterTextsKeepEveryDigit) {
  const struct {
    const char* text;
    int exp10;
    double value;
  } cases[] = {
      {"12.345678", -2, 0.12345678},
      {"20", -2, 0.2},
      {"95000000", -2, 950000},
      {"0.00001", -2, 1e-7},
      {"33.333333333333", -2, 0.33333333333333},
      {"-4.5", -2, -0.045},
      {" 7. ", 2, 700},
      {"50000", 2, 5000000},
      {"52374.123456789", 2, 5237412.3456789},
      {"-0", 2, 0},
      {"No", -2, 0},
      {"", 2, 0},
      {"1e3", 2, 0},
      {"1,5", -2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textToRealScaled(c.text, c.exp10), c.value) << c.text;
    EXPECT_FALSE(std::signbit(textToRealScaled(c.text, c.exp10)) && c.value == 0) << c.text;
  }
  EXPECT_EQ(textToRealScaled(std::string(400, '9'), 2), 0);  // beyond a REAL: 0, never infinite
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
  } cases[] = {{0, 0, 0},         {12.9, 12, 12},      {-3.5, -3, 0},       {255, 255, 255},
               {256, 256, 255},   {40000, 32767, 255}, {-40000, -32768, 0}, {nan, 0, 0},
               {inf, 32767, 255}, {-inf, -32768, 0}};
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
