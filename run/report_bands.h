// The bands of the printed report as texts at their layout positions: the
// page header with its column captions, the two-line detail and the totals
// band that closes the details.
#pragma once

#include <vector>

#include "run/report_content.h"
#include "run/report_layout.h"

namespace srfs4 {

// The page header of page `page` of `pages`; the column captions only on
// the pages of details.
std::vector<Text> headerBand(const ReportHeader& h, int page, int pages, bool captions);

// One employee's detail band.
std::vector<Text> detailBand(const DetailTexts& d);

// The totals of the money columns under the details, each in its column.
std::vector<Text> totalsBand(const ReportDetails& details);

// "Página 3 de 12".
std::string pageOfPages(int page, int pages);

constexpr double kHeaderWidth = 10656;  // page header band
constexpr double kBodyWidth = 10646;    // detail band
constexpr double kDetailHeight = 427;
constexpr double kTotalsHeight = 427;

}  // namespace srfs4
