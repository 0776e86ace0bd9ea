// The notice's letter as it is laid out on its one page: its lines, each at
// its place, in the letter's fonts (drawn by writeNoticePdf, run_notices.h).
#pragma once

#include <vector>

#include "explain/run_notices.h"
#include "run/report_layout.h"

namespace srfs4::app {

// One line of the letter: its top on the page (thousandths of an inch) and
// its texts, left of the page's margin.
struct NoticeBand {
  double top = 0;
  std::vector<Text> texts;
};

std::vector<NoticeBand> noticeBands(const Notice& notice);

Font letterFont();
Font letterHeadingFont();  // the company's name at the top (Text::title)

}  // namespace srfs4::app
