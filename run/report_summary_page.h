// The report's closing pages: the summary of changes, a histogram of the
// new percentages and the employees left out with their reasons (continued
// on further pages when they do not fit).
#pragma once

#include <string>
#include <vector>

#include "core/decimal.h"
#include "run/report_layout.h"
#include "run/run_summary.h"
#include "run/signatures.h"

namespace srfs4 {

struct SummaryInput {
  std::vector<LabelValue> changes;
  std::vector<Decimal> newPercents;
  std::vector<SkippedEmployee> skipped;
  long skippedCount = 0;  // employees read and not calculated (the list may be empty)
  // The signatures at the foot of the last page (none: no block).
  std::vector<SignatureLine> signatures;
};

// A filled rectangle (a bar), a white band across a bar (the break of a
// bar taller than the scale) or a line, in the page body's units.
struct Shape {
  enum class Kind { Bar, Gap, Line };
  Kind kind = Kind::Bar;
  double x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (x + w, y + h)
};

// One page of the summary: its texts (fitted as one band as wide as the
// body) and its shapes.
struct SummaryPage {
  std::vector<Text> texts;
  std::vector<Shape> shapes;
};

// One bar of the histogram: the employees whose new percentage is above
// `from` and at most `to` (the first bar: exactly zero).
struct PercentBin {
  Decimal from, to;
  long count = 0;
  std::string label;
};

// Bins of equal width (1, 2, 5, 10 or 20 points, at most 20 bars) over the
// new percentages, after a bar of its own for zero; empty without values.
std::vector<PercentBin> percentBins(const std::vector<Decimal>& percents);

// The height the signature block takes at the foot of the last page.
constexpr double kSignatureBlockHeight = 1300;

// The summary pages for a body `width` wide and `height` high; the
// signatures at the foot of the last one, or on a page of their own when
// they do not fit under what it holds.
std::vector<SummaryPage> summaryPages(const SummaryInput& in, double width, double height);

}  // namespace srfs4
