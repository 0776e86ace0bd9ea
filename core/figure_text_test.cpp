// The figures the reader sees, next to what the report prints.
#include "core/figure_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/daynum.h"

namespace srfs4 {
namespace {

TEST(FigureText, AmountsCountsPercentagesAndDatesAsTheReportWritesThem) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {amountText(82258676), "82,258,676"},
      {amountText(861816.666666667), "861,817"},
      {amountText(861816.666666667, 2), "861,816.67"},
      {amountText(-1234.5), "-1,235"},  // half away from zero
      {amountText(0.005, 2), "0.01"},
      {figureText(1340), "1,340"},
      {figureText(3447955.1666), "3,447,955.17"},
      {figureText(2.999), "3"},  // rounds to a whole amount
      {countText(19720), "19,720"},
      {countText(0), "0"},
      {percentText(19), "19.00"},
      {percentText(0.505), "0.51"},
      {amountText(std::numeric_limits<double>::quiet_NaN()), "0"},
      {figureText(std::numeric_limits<double>::infinity()), "0"},
      {percentText(std::nan("")), "0.00"},
      {dateText(*parseIsoDate("2026-11-30")), "30.11.2026"},
      {dateText(0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace srfs4
