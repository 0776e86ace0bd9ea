// Exact decimal amounts.
#include "core/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace srfs4 {
namespace {

TEST(Decimal, ComesFromRealsThroughTheirDecimalForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"},
               {0.00005, "0.0001"},
               {-0.00005, "-0.0001"},
               {1234567.891234, "1234567.8912"},
               {1e20, "100000000000000000000"},
               {-2.5, "-2.5"},
               {std::nan(""), "0"},
               {HUGE_VAL, "0"},
               {-0.0, "0"}};
  for (const auto& c : cases) EXPECT_EQ(Decimal::fromReal(c.value).toString(), c.text) << c.value;
}

// 0.1 is exactly 1000 units, so ten of them make 10000, the units of 1.0. The same loop on doubles
// ends just below 1.
TEST(Decimal, SumsWithoutBinaryNoise) {
  Decimal sum;
  for (int i = 0; i < 10; ++i) sum = sum + Decimal::fromReal(0.1);
  EXPECT_EQ(sum, Decimal::fromReal(1.0));
  EXPECT_EQ(sum.toReal(), 1.0);
  // 10002500 - 2501 = 9999999 units, which uses all four decimals.
  EXPECT_EQ((Decimal::fromText("1000.25") - Decimal::fromText("0.2501")).toString(), "999.9999");
  EXPECT_EQ((-Decimal::fromText("3.5")).toString(), "-3.5");
}

TEST(Decimal, ParsesPlainTexts) {
  EXPECT_EQ(Decimal::parse(" 12 ")->toString(), "12");
  EXPECT_EQ(Decimal::parse("-1234.5")->toString(), "-1234.5");
  // The fifth decimal alone decides the rounding: 5 lifts 0 units to 1, while the 4 in the next
  // case leaves 0 units, which print without a minus.
  EXPECT_EQ(Decimal::parse("0.00005")->toString(), "0.0001");
  EXPECT_EQ(Decimal::parse("-0.00004")->toString(), "0");
  EXPECT_EQ(Decimal::parse(".25")->toString(), "0.25");
  // Grouping commas and exponents are refused, and so is a sign or a point with no digit beside
  // it.
  for (const char* bad : {"", "  ", "abc", "1,000", "1e5", "1.2.3", "-", "."})
    EXPECT_FALSE(Decimal::parse(bad)) << bad;
  EXPECT_FALSE(Decimal::parse(std::string(60, '9')));
  // fromText turns a failed parse into zero, so its callers cannot tell "No" from "0"; parse keeps
  // the two apart.
  EXPECT_EQ(Decimal::fromText("No"), Decimal());
  EXPECT_EQ(Decimal::fromText("42").toReal(), 42.0);
}

// The largest amount held is 2^127 - 1 units of 0.0001: every digit up to it
// is read, one more unit is not a number.
TEST(Decimal, ParsesUpToTheLargestAmount) {
  // These digits without the point are 2^127 - 1, the kMax of decimal.cpp. Negation is symmetric
  // because the magnitude is built first and negated last.
  const std::string largest = "17014118346046923173168730371588410.5727";
  ASSERT_TRUE(Decimal::parse(largest));
  EXPECT_EQ(Decimal::parse(largest)->toString(), largest);
  EXPECT_EQ(Decimal::parse("-" + largest)->toString(), "-" + largest);
  EXPECT_EQ(Decimal::parse("17014118346046923173168730371588410.57264")->toString(),
            "17014118346046923173168730371588410.5726");
  // The fifth decimal 5 lifts ...5726 to ...5727, so rounding may land exactly on the limit.
  EXPECT_EQ(Decimal::parse("17014118346046923173168730371588410.57265")->toString(), largest);
  // These texts fail at different steps. ...5728 has a last digit that does not fit, and ...57275
  // would round up from the limit itself. ...58 and ...411 overflow while zeros pad them to four
  // decimals. The last one fits as bare digits but has no room for the first decimal.
  for (const char* beyond :
       {"17014118346046923173168730371588410.5728", "17014118346046923173168730371588410.57275",
        "17014118346046923173168730371588410.58", "17014118346046923173168730371588411",
        "170141183460469231731687303715884105727"})
    EXPECT_FALSE(Decimal::parse(beyond)) << beyond;
}

TEST(Decimal, ScalesByAHundredExactly) {
  EXPECT_EQ(Decimal::fromText("0.4").times100().toString(), "40");
  EXPECT_EQ(Decimal::fromText("40").div100().toString(), "0.4");
  // 150 units / 100 is 1 with remainder 50, and twice 50 reaches 100, so the result is 2 units.
  // With 149 units the remainder 49 falls short and 1 unit stays.
  EXPECT_EQ(Decimal::fromText("0.0150").div100().toString(), "0.0002");  // 0.00015 rounds away
  EXPECT_EQ(Decimal::fromText("-0.0150").div100().toString(), "-0.0002");
  EXPECT_EQ(Decimal::fromText("0.0149").div100().toString(), "0.0001");
  // In doubles 0.28 * 100 comes out slightly above 28; here 2800 units become 280000 and convert
  // to exactly 28.
  EXPECT_EQ(Decimal::fromText("0.28").times100().toReal(), 28.0);
}

TEST(Decimal, RoundsHalfAwayFromZero) {
  const struct {
    const char* text;
    int places;
    const char* rounded;
  } cases[] = {{"1.005", 2, "1.01"},    {"-1.005", 2, "-1.01"}, {"1.0049", 2, "1"},
               {"2.5", 0, "3"},         {"-2.5", 0, "-3"},      {"1.2345", 4, "1.2345"},
               {"1.2345", 9, "1.2345"}, {"0.5", -1, "1"},       {"999.995", 2, "1000"}};
  for (const auto& c : cases)
    EXPECT_EQ(Decimal::fromText(c.text).rounded(c.places).toString(), c.rounded) << c.text;
  EXPECT_LT(Decimal::fromText("-1"), Decimal::fromText("0.5"));
}

}  // namespace
}  // namespace srfs4

namespace srfs4 {
namespace {

// Whole amounts take a short cut past the text form; it must agree with it.
TEST(DecimalWholeAmounts, AgreeWithTheirDecimalText) {
  // ±999999999999999 are the last values on the short cut. 1e15 and 1234567.5 fail its test and go
  // through the digits, so both sides of the boundary are compared with parse.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-1.0, "-1"},
      {3500000.0, "3500000"},
      {-258544300.0, "-258544300"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {1e15, "1000000000000000"},
      {1234567.5, "1234567.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decimal::fromReal(c.value), *Decimal::parse(c.text));
  }
}

// The REAL of a decimal is the one nearest to its text, whatever path gives it.
TEST(DecimalToReal, IsTheRealNearestToItsText) {
  // 900719925474.0992 is the last amount toReal gets by a single division; one unit more, with
  // either sign, sends it through the text.
  std::vector<Decimal> values = {Decimal(),
                                 Decimal::fromText("0.0001"),
                                 Decimal::fromText("-0.0001"),
                                 Decimal::fromText("0.3"),
                                 Decimal::fromText("1234567.8901"),
                                 Decimal::fromText("900719925474.0992"),  // 2^53 units
                                 Decimal::fromText("900719925474.0993"),
                                 Decimal::fromText("-900719925474.0993"),
                                 Decimal::fromText("123456789012345678.9999")};
  // The fixed seed and the wrapping unsigned arithmetic give the same 20000 amounts on each run,
  // so a failure can be repeated.
  uint64_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift of 0 to 39 bits varies the length from about 20 digits down to 8 or fewer, which
    // spreads the amounts over both sides of 2^53 units.
    const std::string digits = std::to_string(x >> (i % 40));
    // The last four digits become the decimals. A number of four digits or fewer has no whole
    // part, and parse accepts the resulting form ".123".
    const std::size_t point = digits.size() > 4 ? digits.size() - 4 : 0;
    const std::string text =
        (i % 2 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
    values.push_back(Decimal::fromText(text));
  }
  for (const Decimal& d : values) {
    const std::string t = d.toString();
    double expected = 0;
    // from_chars gives the double nearest to the text, so it serves as the reference for the
    // division path too.
    std::from_chars(t.data(), t.data() + t.size(), expected);
    ASSERT_EQ(d.toReal(), expected) << t;
  }
}

}  // namespace
}  // namespace srfs4
