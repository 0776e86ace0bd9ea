// The data of a skip as SRFS4_SKIP.DETAIL holds them: every digit and date
// read back; a text that is not theirs (an undo's reason, a cut text) is none.
#include "history/skip_detail.h"

#include <gtest/gtest.h>

#include "core/daynum.h"

namespace srfs4::history {
namespace {

TEST(SkipDetail, ReadsBackWhatItWrites) {
  SkipData full;
  full.hired = dayNumber(2026, 5, 31);
  full.periodEnd = dayNumber(2026, 5, 31);
  full.windowFirst = dayNumber(2025, 6, 1);
  full.days = 29.5;
  full.minimumDays = 30;
  full.income = 1234567.89;
  full.months = -0.666666666666667;
  full.conceptCode = "RT;=2";
  SkipData none;
  for (const SkipData& d : {full, none}) {
    const std::string text = skipDetailText(d);
    std::optional<SkipData> back = skipDataOfText(text);
    ASSERT_TRUE(back) << text;
    SkipData want = d;
    if (want.conceptCode == "RT;=2") want.conceptCode = "RT  2";  // the separators are blanked
    EXPECT_EQ(*back, want) << text;
  }
  for (const char* text : {"", "not a detail", "hired=2026-13-01;end=;first=;days=0;minimum=0;income=0;months=0;concept=",
                           "hired=;end=;first=;days=x;minimum=0;income=0;months=0;concept=",
                           "hired=;end=;first=;days=0;minimum=0;income=0;concept="})
    EXPECT_FALSE(skipDataOfText(text)) << text;
}

}  // namespace
}  // namespace srfs4::history
