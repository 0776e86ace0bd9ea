// The report's bands measured with Cairo: every text of the page header,
// the captions, a detail, the totals and the summary pages, placed by the
// layout, must stay clear of every other text of its band and inside the
// band, whatever the values: the demo's own, the widest each picture
// holds, values too wide for their picture, a larger replacement font.
#include "run/report_layout.h"

#include "run/report_layout_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/text.h"
#include "run/history_summary_rows.h"
#include "run/report_bands.h"
#include "run/report_content.h"
#include "run/report_summary_page.h"

namespace srfs4 {
namespace {

DetailTexts demoDetail() {
  return {"E0001",       "GARCIA LOPEZ MARIA FERNANDA",
          "2",           "2",
          "14.80",       "14.80",
          "258,544,300", "12,927,600",
          "60,000,000",  "10,341,800",
          "62,848,800",  "10,055,808",
          "20,111,616",  "82,258,676",
          "20,564,669",  "173,580,893",
          "70,181,160",  "70,181,160",
          "165,093,740", "12,699,518",
          "242.48",      "01.03.2012",
          "13.00"};
}

// Every field as wide as its picture allows (digits at their widest).
DetailTexts widestDetail() {
  return {"WWWWWWWWWWWW",
          std::string(30, 'W'),
          "W",
          "W",
          "99.99",
          "99.99",
          "999,999,999,999",
          "999,999,999,999",
          "999,999,999,999",
          "9,999,999,999",
          "-999,999,999",
          "-999,999,999",
          "-999,999,999",
          "999,999,999,999",
          "-999,999,999",
          "999,999,999,999",
          "999,999,999,999",
          "999,999,999,999",
          "999,999,999,999",
          "9,999,999,999",
          "99,999.99",
          "28.02.2026",
          "99.99"};
}

// Values too wide for their pictures: they keep all their digits.
DetailTexts overflowingDetail() {
  return {"MMMMMMMMMMMM",
          std::string(30, 'M'),
          "M",
          "M",
          "100.80",
          "123.45",
          "12,345,678,901,234",
          "1,234,567,890,123",
          "1,234,567,890,123",
          "123,456,789,012",
          "12,345,678,901",
          "12,345,678,901",
          "12,345,678,901",
          "1,234,567,890,123",
          "12,345,678,901",
          "1,234,567,890,123",
          "1,234,567,890,123",
          "1,234,567,890,123",
          "1,234,567,890,123",
          "123,456,789,012",
          "1,234,567.89",
          "31.12.2099",
          "100.00"};
}

struct Fonts {
  const char* name;
  Font font, title;
};

std::vector<Fonts> fontCases() {
  Fonts standard{"Arial 8", Font{}, Font{}};
  standard.title.points = 9;
  standard.title.bold = true;
  Fonts replaced{"Liberation Serif 12 bold italic", Font{}, Font{}};
  replaced.font.face = "Liberation Serif";
  replaced.font.points = 12;
  replaced.font.bold = replaced.font.italic = true;
  replaced.title = replaced.font;
  return {standard, replaced};
}

TEST(ReportLayout, PageHeaderAndCaptionsStayApart) {
  ReportHeader h{std::string(40, 'W'), "28.02.2026", "01.06.2025", "31.05.2026",
                 std::string(12, 'W'), "23.59.59",   "999,999.99", "2026"};
  for (const Fonts& f : fontCases()) {
    BandLayout layout;
    for (auto [page, pages] : {std::pair{1, 1}, std::pair{9999, 9999}}) {
      for (bool captions : {true, false}) {
        std::string band = std::string("header ") + f.name + " " + pageOfPages(page, pages);
        expectClear(
            band, layout.place(headerBand(h, page, pages, captions), kHeaderWidth, f.font, f.title),
            kHeaderWidth);
      }
    }
  }
}

TEST(ReportLayout, DetailAndTotalsStayApart) {
  struct Case {
    const char* what;
    DetailTexts detail;
  } cases[] = {
      {"demo", demoDetail()},
      {"widest", widestDetail()},
      {"too wide", overflowingDetail()},
  };
  for (const Fonts& f : fontCases()) {
    BandLayout layout;
    for (const Case& c : cases) {
      std::string band = std::string(c.what) + " detail, " + f.name;
      expectClear(band, layout.place(detailBand(c.detail), kBodyWidth, f.font, f.title),
                  kBodyWidth);
      // The totals of 9,999 such employees.
      ReportDetails many;
      for (int i = 0; i < 9999; ++i) many.add(c.detail);
      expectClear(std::string(c.what) + " totals, " + f.name,
                  layout.place(totalsBand(many), kBodyWidth, f.font, f.title), kBodyWidth);
    }
  }
}

TEST(ReportLayout, AmountsAreRightAlignedInTheirField) {
  BandLayout layout;
  Font font;
  Font title;
  std::vector<Placed> p = layout.place(detailBand(demoDetail()), kBodyWidth, font, title);
  ASSERT_EQ(p.size(), kDetailFields);
  // Amounts of the same picture end at the same distance from their position.
  auto endOf = [&](std::size_t i) { return p[i].left + p[i].width; };
  EXPECT_NEAR(endOf(6) - 4604, endOf(7) - 5563, 0.5);    // SALARIO and DED_STP, N15
  EXPECT_NEAR(endOf(13) - 2896, endOf(15) - 4583, 0.5);  // BASE_GRAVA and DEDTOTAL, n15
  // Every text at its full size where it fits; the texts of one line in order.
  for (const Placed& t : p) EXPECT_EQ(t.font.points, 8) << t.text;
  for (std::size_t i = 1; i < 13; ++i) EXPECT_LT(endOf(i - 1), p[i].left) << p[i].text;
}

TEST(ReportLayout, SummaryPagesStayApart) {
  SummaryInput in;
  in.changes = {{"Empleados calculados", "9,999"},
                {"Mayor aumento (puntos)", "+39.00 (" + std::string(20, 'W') + ")"}};
  for (int i = 0; i <= 400; ++i)
    in.newPercents.push_back(*Decimal::parse(std::to_string(i / 10.0)));
  for (int i = 0; i < 90; ++i)
    in.skipped.push_back({std::string(20, 'W'), std::string(30, 'W'),
                          "Ingresó el último día del período o después, sin un período anterior; " +
                              std::string(60, 'W')});
  // The signatures: names longer than the block shows (cut at 30), a blank
  // line, days.
  in.signatures = {{"Elaboró", std::string(60, 'W'), dayNumber(2026, 12, 31)},
                   {"Revisó", "", 0},
                   {"Aprobó", std::string(60, 'W'), dayNumber(2026, 12, 31)}};
  for (const Fonts& f : fontCases()) {
    BandLayout layout;
    std::vector<SummaryPage> pages = summaryPages(in, kBodyWidth, 7100);
    ASSERT_GE(pages.size(), 2u) << "90 employees left out continue on a second page";
    for (std::size_t i = 0; i < pages.size(); ++i) {
      std::string band = "summary page " + std::to_string(i + 1) + ", " + f.name;
      expectClear(band, layout.place(pages[i].texts, kBodyWidth, f.font, f.title), kBodyWidth);
      for (const Shape& s : pages[i].shapes) {
        EXPECT_GE(s.x, 0) << band;
        EXPECT_LE(s.x + s.w, kBodyWidth) << band;
        EXPECT_LE(s.y + s.h, 7100) << band;
      }
    }
  }
}

// The longest summary the history makes (every rule of omission, procedure
// changes with twenty employees listed each way with long names, a
// simulation): its lists in lines that fit, the histogram and what follows
// on the next page when the first is full, nothing past a page's foot.
TEST(ReportLayout, ALongSummaryGoesOnOnTheNextPage) {
  constexpr double kHeight = 7100;
  history::Summary sum;
  for (history::Omission o : history::kOmissions) sum.skippedBy[o] = {"S1"};
  sum.procedures->to2 = sum.procedures->to1 = 28;
  for (int i = 0; i < 20; ++i) {
    const history::ProcedureMoves::Moved m{"E" + std::to_string(1000 + i), std::string(60, 'W')};
    sum.procedures->listedTo2.push_back(m);
    sum.procedures->listedTo1.push_back(m);
  }
  sum.rises = sum.falls = std::vector<history::PercentChange>(5, {std::string(20, 'W'), {}, {}});
  sum.meanBefore = sum.meanAfter = sum.medianBefore = sum.medianAfter = history::Percent{};
  SummaryInput in;
  in.changes = summaryRows(sum, true);
  for (int i = 0; i <= 400; ++i)
    in.newPercents.push_back(*Decimal::parse(std::to_string(i / 10.0)));
  in.newPercents.resize(2000, Decimal());  // the bar of zero broken: the tallest histogram
  for (int i = 0; i < 30; ++i) in.skipped.push_back({"S" + std::to_string(i), "N", "R"});
  in.signatures = {{"Elaboró", "ana", 1}, {"Revisó", "", 0}, {"Aprobó", "", 0}};
  for (const Fonts& f : fontCases()) {
    BandLayout layout;
    const std::vector<SummaryPage> pages = summaryPages(in, kBodyWidth, kHeight);
    ASSERT_GE(pages.size(), 2u);
    std::string all;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::string band = "summary page " + std::to_string(i + 1) + ", " + f.name;
      expectClear(band, layout.place(pages[i].texts, kBodyWidth, f.font, f.title), kBodyWidth);
      for (const Text& t : pages[i].texts) {
        EXPECT_LE(t.y + 170, kHeight) << band << ": '" << t.text << "' past the foot";
        all += t.text + "\n";
      }
      for (const Shape& sh : pages[i].shapes) EXPECT_LE(sh.y + sh.h, kHeight) << band;
    }
    // Every employee of the lists is there, twice, and the last of everything.
    for (int i = 0; i < 20; ++i) {
      const std::string who = "E" + std::to_string(1000 + i) + " " + std::string(40, 'W');
      const std::size_t first = all.find(who);
      EXPECT_NE(first, std::string::npos) << who;
      EXPECT_NE(all.find(who, first + 1), std::string::npos) << who;
    }
    EXPECT_NE(all.find("y 8 más"), std::string::npos);
    EXPECT_NE(all.find("S29"), std::string::npos);
    EXPECT_NE(all.find("Firmas"), std::string::npos);
  }
}

// The signatures close the last page, at its foot, clear of what is above
// them; on a page of their own only when the page is full down to there.
TEST(ReportLayout, SignaturesAtTheFootOfTheLastPageOrOnTheirOwn) {
  constexpr double kHeight = 7100;
  for (int leftOut : {0, 1, 10, 14, 15, 16, 17, 18, 19, 20, 25, 40, 60, 61, 62, 63, 64, 65, 70}) {
    SummaryInput in;
    in.changes = {{"Empleados calculados", "3"}};
    for (int i = 0; i < leftOut; ++i) in.skipped.push_back({"S" + std::to_string(i), "N", "R"});
    in.signatures = {{"Elaboró", "ana", dayNumber(2026, 12, 1)},
                     {"Revisó", "", 0},
                     {"Aprobó", "", 0}};
    const std::vector<SummaryPage> pages = summaryPages(in, kBodyWidth, kHeight);
    SummaryInput unsigned_ = in;
    unsigned_.signatures.clear();
    const std::size_t without = summaryPages(unsigned_, kBodyWidth, kHeight).size();
    const std::string at = std::to_string(leftOut) + " left out";
    ASSERT_TRUE(pages.size() == without || pages.size() == without + 1) << at;
    const SummaryPage& last = pages.back();
    auto title = std::find_if(last.texts.begin(), last.texts.end(),
                              [](const Text& t) { return t.text == "Firmas"; });
    ASSERT_NE(title, last.texts.end()) << at;
    const double top = title->y;
    for (const Text& t : last.texts)
      EXPECT_TRUE(t.y >= top || t.y + 170 <= top) << at << ": '" << t.text << "' under the block";
    for (const Shape& sh : last.shapes)
      EXPECT_TRUE(sh.y >= top || sh.y + sh.h <= top) << at << ": a shape under the block";
    for (const char* role : {"Elaboró", "Revisó", "Aprobó", "ana", "01/12/2026"})
      EXPECT_TRUE(std::any_of(last.texts.begin(), last.texts.end(),
                              [&](const Text& t) { return t.text == role; }))
          << at << ": " << role;
    // Four lines for the blanks (a name and a day each), three to sign on.
    long lines = 0;
    for (const Shape& sh : last.shapes) lines += sh.y >= top && sh.kind == Shape::Kind::Line;
    EXPECT_EQ(lines, 7) << at;
    if (pages.size() == without) {
      EXPECT_DOUBLE_EQ(top, kHeight - kSignatureBlockHeight) << at << ": at the foot";
    } else {
      // A page of its own: the page before had no room left for the block.
      EXPECT_EQ(top, 0) << at;
      EXPECT_EQ(last.texts.front().text, "Firmas") << at;
      double end = 0;
      for (const Text& t : pages[pages.size() - 2].texts) end = std::max(end, t.y);
      EXPECT_GT(end + 170, kHeight - kSignatureBlockHeight) << at;
    }
  }
}

// A long list of employees left out: the report shows the first thousand and
// says how many more the workbook holds.
TEST(ReportLayout, SummaryListsTheFirstThousandLeftOut) {
  SummaryInput in;
  for (int i = 0; i < 1005; ++i) in.skipped.push_back({"S" + std::to_string(i), "N", "R"});
  std::vector<SummaryPage> pages = summaryPages(in, kBodyWidth, 7100);
  std::size_t codes = 0;
  for (const SummaryPage& p : pages)
    for (const Text& t : p.texts)
      codes += t.text.size() > 1 && t.text[0] == 'S' && t.text[1] != 'i' ? 1 : 0;
  EXPECT_EQ(codes, 1000u);
  EXPECT_EQ(pages.back().texts.back().text,
            "... y 5 más: la hoja \"Empleados omitidos\" del libro los lista todos.");
}

// A bar of zero that dwarfs the others is drawn broken, the others to scale.
TEST(ReportLayout, HistogramBreaksTheBarOfZero) {
  auto gaps = [](const std::vector<Decimal>& percents) {
    SummaryInput in;
    in.newPercents = percents;
    int n = 0;
    const auto pages = summaryPages(in, kBodyWidth, 7100);  // kept: the loop reads inside it
    for (const Shape& s : pages.front().shapes) n += s.kind == Shape::Kind::Gap ? 1 : 0;
    return n;
  };
  std::vector<Decimal> mostlyZero(40, Decimal());
  mostlyZero.push_back(*Decimal::parse("5"));
  EXPECT_EQ(gaps(mostlyZero), 1);
  std::vector<Decimal> even(3, Decimal());
  even.push_back(*Decimal::parse("5"));
  EXPECT_EQ(gaps(even), 0);
  EXPECT_EQ(gaps(std::vector<Decimal>(5, Decimal())), 0);  // nothing else to scale by
}

TEST(ReportLayout, HistogramBins) {
  auto d = [](const char* s) { return *Decimal::parse(s); };
  struct Case {
    std::vector<Decimal> percents;
    std::vector<std::string> labels;
    std::vector<long> counts;
  } cases[] = {
      {{}, {}, {}},
      {{d("0"), d("0")}, {"0"}, {2}},
      // Each bar holds what is above its first value up to its second.
      {{d("0"), d("0.01"), d("1"), d("1.01"), d("2"), d("3.5")},
       {"0", "0-1", "1-2", "2-3", "3-4"},
       {1, 2, 2, 0, 1}},
      // Up to 40 points: bars of 2; up to 100: bars of 5.
      {{d("39.99")}, std::vector<std::string>{}, {}},
      {{d("100.80")}, std::vector<std::string>{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<PercentBin> bins = percentBins(c.percents);
    if (!c.labels.empty() || c.percents.empty()) {
      std::vector<std::string> labels;
      std::vector<long> counts;
      for (const PercentBin& b : bins) {
        labels.push_back(b.label);
        counts.push_back(b.count);
      }
      EXPECT_EQ(labels, c.labels);
      EXPECT_EQ(counts, c.counts);
    }
    EXPECT_LE(bins.size(), 21u);
    long total = 0;
    for (const PercentBin& b : bins) total += b.count;
    EXPECT_EQ(total, static_cast<long>(c.percents.size()));
  }
  EXPECT_EQ(percentBins({d("39.99")}).back().label, "38-40");
  EXPECT_EQ(percentBins({d("100.80")}).back().label, "100-110");
}

}  // namespace
}  // namespace srfs4
