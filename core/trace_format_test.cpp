// The number forms of trace lines.
#include "core/trace_format.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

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

TEST(TraceFormat, JoinsPiecesWithoutSeparators) {
  int32_t ano = 2026;
  short s = -3;
  unsigned char b = 1;
  EXPECT_EQ(line(" RetVlrUVT ", 52374.0, " SYF:ANO ", ano), " RetVlrUVT 52374 SYF:ANO 2026");
  EXPECT_EQ(line("A", s, 'x', b, std::string("Z  ")), "A-3x1Z  ");
  EXPECT_EQ(line(), "");
  EXPECT_EQ(longText(-9000000000LL), "-9000000000");
  EXPECT_EQ(blanks(3), "   ");
}

}  // namespace
}  // namespace srfs4
