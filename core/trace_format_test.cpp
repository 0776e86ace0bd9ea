// The number forms of trace lines.
#include "core/trace_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "core/daynum.h"

namespace srfs4 {
namespace {

TEST(TraceFormat, WritesRealsPlainly) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {6, "6"},
      {6.5, "6.5"},
      {-0.5, "-0.5"},
      {181.0 / 30.0, "6.03333333333333"},
      {0.1 + 0.2, "0.3"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "0.00000015"},
      {52374, "52374"},
      {-0.0, "0"},
      {std::nan(""), "0"},
      {HUGE_VAL, "0"},
      {-HUGE_VAL, "0"},
      {123456789012345678.0, "123456789012346000"},
  };
  for (const auto& c : cases) EXPECT_EQ(realText(c.value), c.text) << c.text;
}

// The value rounded to 15 significant digits by printf, written plainly with
// trailing zeros dropped: the form realText must give for every REAL.
std::string printfForm(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));  // d.dddddddddddddde±XX
  std::string digits(1, buf[0]);
  digits.append(buf + 2, 14);
  const int exp = std::atoi(buf + 17);
  digits.erase(digits.find_last_not_of('0') + 1);
  const int len = static_cast<int>(digits.size());
  std::string out = value < 0 ? "-" : "";
  if (exp >= len - 1)
    return out + digits + std::string(static_cast<std::size_t>(exp - len + 1), '0');
  if (exp >= 0) return out + digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
  return out + "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
}

// Values whose shortest text has up to 17 digits, whole numbers on both sides
// of 10^15, powers of two, the edges of the exponent range, subnormals and
// values just below a power of ten (15 digits round up into one more).
TEST(TraceFormat, RealsAreRoundedToFifteenDigitsLikePrintf) {
  std::vector<double> values = {0.1,
                                1.0 / 3.0,
                                2.0 / 3.0,
                                0.30000000000000004,
                                999999999999999.0,
                                1e15,
                                1000000000000005.0,
                                9007199254740993.0,
                                9.999999999999999e22,
                                9.9999999999999995e-5,
                                0.000123456789012345678,
                                1234567.891234567,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                4.9406564584124654e-320,
                                std::ldexp(1.0, 60),
                                std::ldexp(1.0, -30),
                                52374.25,
                                -1.005,
                                2.675};
  // A spread of bit patterns over the whole range, the same on every run.
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 20000; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    double d = 0;
    uint64_t bits = x >> 1;  // positive; the sign is tried below
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
    // Amounts of money and rates: a few decimals, around the sizes of a payroll.
    values.push_back(static_cast<double>(x % 100000000000ULL) / 100.0);
    values.push_back(static_cast<double>(x % 1000000ULL) / 7.0);
    // Whole amounts and counts of every size below 10^15.
    values.push_back(static_cast<double>(x % (1000000000000000ULL >> (i % 48))));
  }
  for (double v : values) {
    ASSERT_EQ(realText(v), printfForm(v)) << std::hexfloat << v;
    ASSERT_EQ(realText(-v), printfForm(-v)) << std::hexfloat << -v;
  }
}

TEST(TraceFormat, JoinsPiecesWithoutSeparators) {
  int32_t ano = 2026;
  short s = -3;
  unsigned char b = 1;
  EXPECT_EQ(line(" RetVlrUVT ", 52374.0, " SYF:ANO ", ano), " RetVlrUVT 52374 SYF:ANO 2026");
  EXPECT_EQ(line("A", s, 'x', b, std::string("Z  ")), "A-3x1Z  ");
  EXPECT_EQ(line(), "");
  // Dates, and a day that is no date (written as nothing).
  EXPECT_EQ(line(" F_I ", DatePiece{dayNumber(2025, 6, 1), "d6."}, " F_F ", DatePiece{0, "d6."}),
            " F_I 01.06.2025 F_F ");
  EXPECT_EQ(line(int64_t{-9000000000}, ' ', uint16_t{65535}), "-9000000000 65535");
  EXPECT_EQ(longText(-9000000000LL), "-9000000000");
  EXPECT_EQ(blanks(3), "   ");
}

}  // namespace
}  // namespace srfs4
