// The summary pages laid out in the body's units (thousandths of an inch).
#include "run/report_summary_page.h"

#include <algorithm>

#include "core/text.h"
#include "i18n/lang.h"
#include "i18n/local_format.h"

namespace srfs4 {

namespace {

constexpr double kLine = 170;          // a line of text on the summary pages
constexpr double kChartHeight = 1900;  // the tallest bar
constexpr double kChartLeft = 700;
constexpr double kLabelX = 115, kValueX = 3700;
constexpr double kCodeX = 115, kNameX = 1700, kReasonX = 4700;
constexpr std::size_t kMostListed = 1000;  // employees left out listed on the report

Text text(double x, double y, std::string s, double scale = 1, bool bold = false) {
  Text t;
  t.x = x;
  t.y = y;
  t.text = std::move(s);
  t.scale = scale;
  t.bold = bold;
  return t;
}

Text rightText(double x, double y, double boxChars, std::string s) {
  Text t = text(x, y, std::move(s));
  t.align = Align::Right;
  t.boxChars = boxChars;
  return t;
}

Text centred(double x, double y, double width, std::string s) {
  Text t = text(x, y, std::move(s));
  t.align = Align::Center;
  t.boxWidth = width;
  return t;
}

std::string wholeText(Decimal d) {
  std::string s = d.rounded(0).toString();
  return s;
}

// The most the histogram takes with its heading (a broken bar of zero,
// its note included).
constexpr double kHistogramMost = 1.4 * kLine + kLine + kChartHeight + 40 + 3 * kLine;

// The histogram at `top`; returns the height it took.
double histogram(SummaryPage& page, const std::vector<Decimal>& percents, double width,
                 double top) {
  std::vector<PercentBin> bins = percentBins(percents);
  if (bins.empty()) {
    page.texts.push_back(text(kLabelX, top, "Ningún empleado calculado."));
    return kLine;
  }
  // The scale: the tallest bar. When the bar of zero dwarfs the others
  // (most employees below the table's first row), the scale is that of the
  // others and the bar of zero is drawn broken, its count over it.
  long most = 1, others = 0;
  for (const PercentBin& b : bins) most = std::max(most, b.count);
  for (std::size_t i = 1; i < bins.size(); ++i) others = std::max(others, bins[i].count);
  const bool broken = others > 0 && bins[0].count > 3 * others;
  const long scale = broken ? others : most;
  double chartWidth = width - kChartLeft - 200;
  double slot = chartWidth / static_cast<double>(bins.size());
  double barWidth = slot * 0.7;
  double base = top + kLine + kChartHeight;  // the bars stand on this line
  // The count scale on the left: zero and the count of a full bar.
  page.texts.push_back(rightText(0, base - 110, 9, "0"));
  page.texts.push_back(rightText(0, base - kChartHeight - 60, 9, countText(scale)));
  page.shapes.push_back({Shape::Kind::Line, kChartLeft - 60, base, chartWidth + 60, 0});
  page.shapes.push_back({Shape::Kind::Line, kChartLeft - 60, base - kChartHeight, 0, kChartHeight});
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const PercentBin& b = bins[i];
    double x = kChartLeft + slot * static_cast<double>(i) + (slot - barWidth) / 2;
    double h = std::min(kChartHeight,
                        kChartHeight * static_cast<double>(b.count) / static_cast<double>(scale));
    if (b.count > 0) page.shapes.push_back({Shape::Kind::Bar, x, base - h, barWidth, h});
    if (i == 0 && broken)
      page.shapes.push_back(
          {Shape::Kind::Gap, x - 20, base - kChartHeight * 0.8, barWidth + 40, 90});
    // The count over the bar and the range under it, centred in the slot.
    double slotLeft = kChartLeft + slot * static_cast<double>(i);
    page.texts.push_back(centred(slotLeft, base - h - kLine, slot, countText(b.count)));
    page.texts.push_back(centred(slotLeft, base + 40, slot, b.label));
  }
  page.texts.push_back(text(kChartLeft, base + 40 + kLine,
                            "Nuevo porcentaje de retención; cada barra cuenta los empleados de "
                            "más del primer valor hasta el segundo (la primera: exactamente 0)",
                            0.9));
  double used = base + 40 + 2 * kLine - top;
  if (broken) {
    page.texts.push_back(text(kChartLeft, base + 40 + 2 * kLine,
                              "La barra de 0 está cortada: es más alta que la escala de las "
                              "demás; su número dice cuántos son.",
                              0.9));
    used += kLine;
  }
  return used;
}

// The signature block with its top at `top`: for each signature, the line
// to sign on, its role, the person and the day; a blank person or day is a
// line to write on by hand.
void signatureBlock(SummaryPage& page, const std::vector<SignatureLine>& lines, double width,
                    double top) {
  const Lang es = Lang::spanish();
  constexpr double kSignSpace = 480;  // above the line: room to sign
  constexpr double kLabelWidth = 800, kValueX = 850;
  page.texts.push_back(text(kLabelX, top, tr(es, "Signatures"), 1.1, true));
  const double column = (width - kLabelX) / static_cast<double>(std::max<std::size_t>(lines.size(), 1));
  const double ruled = column - 300;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SignatureLine& l = lines[i];
    const double x = kLabelX + column * static_cast<double>(i);
    const double line = top + 1.4 * kLine + kSignSpace;
    page.shapes.push_back({Shape::Kind::Line, x, line, ruled, 0});
    Text role = text(x, line + 40, l.role, 1, true);
    role.clipWidth = ruled;
    page.texts.push_back(role);
    const std::string date = l.day ? localDate(es, l.day) : std::string();
    const std::pair<std::string, std::string> fields[] = {{tr(es, "Name:"), l.name},
                                                          {tr(es, "Date:"), date}};
    double y = line + 40 + kLine;
    for (const auto& [label, value] : fields) {
      Text t = text(x, y, label);
      t.clipWidth = kLabelWidth;
      page.texts.push_back(t);
      if (value.empty()) {
        page.shapes.push_back({Shape::Kind::Line, x + kValueX, y + kLine - 25, ruled - kValueX, 0});
      } else {
        // A person's name as long as the report's names ("s30").
        Text v = text(x + kValueX, y, cutText(value, 30));
        v.clipWidth = ruled - kValueX;
        page.texts.push_back(v);
      }
      y += kLine;
    }
  }
}

void skippedTitles(SummaryPage& page, double y) {
  page.texts.push_back(text(kCodeX, y, "Empleado", 1, true));
  page.texts.push_back(text(kNameX, y, "Nombre", 1, true));
  page.texts.push_back(text(kReasonX, y, "Motivo", 1, true));
}

}  // namespace

std::vector<PercentBin> percentBins(const std::vector<Decimal>& percents) {
  std::vector<PercentBin> bins;
  if (percents.empty()) return bins;
  Decimal zero;
  Decimal most = zero;
  for (Decimal p : percents) most = std::max(most, p);
  PercentBin first;
  first.label = "0";
  bins.push_back(first);
  if (most > zero) {
    // The width: the smallest of 1, 2, 5, 10, 20 that needs at most 20 bars.
    // The bars must reach the largest value: whole points rounded up.
    Decimal whole = most.rounded(0);
    long top = static_cast<long>(whole.toReal()) + (whole < most ? 1 : 0);
    long width = 20;
    for (long w : {1L, 2L, 5L, 10L, 20L}) {
      if ((top + w - 1) / w <= 20) {
        width = w;
        break;
      }
    }
    while ((top + width - 1) / width > 20) width *= 2;
    Decimal step = *Decimal::parse(std::to_string(width));
    for (Decimal from = zero; from < most; from = from + step) {
      PercentBin b;
      b.from = from;
      b.to = from + step;
      b.label = wholeText(b.from) + "-" + wholeText(b.to);
      bins.push_back(b);
    }
  }
  for (Decimal p : percents) {
    if (!(p > zero)) {
      ++bins[0].count;
      continue;
    }
    for (std::size_t i = 1; i < bins.size(); ++i) {
      if (p > bins[i].from && !(p > bins[i].to)) {
        ++bins[i].count;
        break;
      }
    }
  }
  return bins;
}

namespace {

// The summary's pages without the signatures; `end` gets where the next
// line of the last page would stand.
std::vector<SummaryPage> summaryBody(const SummaryInput& in, double width, double height,
                                     double& end) {
  std::vector<SummaryPage> pages(1);
  SummaryPage* page = &pages.back();
  double& y = end;
  y = 0;
  page->texts.push_back(text(kLabelX, y, "Resumen de la ejecución", 1.25, true));
  y += 1.6 * kLine;
  // The next part on a new page when it would reach past this one.
  auto roomFor = [&](double needed) {
    if (y + needed <= height) return;
    pages.emplace_back();
    page = &pages.back();
    y = 0;
  };
  for (const LabelValue& lv : in.changes) {
    roomFor(kLine);
    page->texts.push_back(text(kLabelX, y, lv.first));
    page->texts.push_back(text(kValueX, y, lv.second));
    y += kLine;
  }
  y += kLine;
  roomFor(kHistogramMost);
  page->texts.push_back(text(kLabelX, y, "Distribución del nuevo porcentaje", 1.1, true));
  y += 1.4 * kLine;
  y += histogram(*page, in.newPercents, width, y) + kLine;

  const long skipped = std::max(in.skippedCount, static_cast<long>(in.skipped.size()));
  std::string title = "Empleados no calculados (" + countText(skipped) + ")";
  roomFor(2.4 * kLine);
  page->texts.push_back(text(kLabelX, y, title, 1.1, true));
  y += 1.4 * kLine;
  if (in.skipped.empty()) {
    page->texts.push_back(text(kLabelX, y,
                               skipped == 0 ? "Ninguno."
                                            : "El registro de la ejecución (tabla RRU) dice el "
                                              "motivo de cada uno."));
    y += kLine;
    return pages;
  }
  skippedTitles(*page, y);
  y += kLine;
  // A report lists the first of a long list; the workbook holds them all.
  const std::size_t listed = std::min(in.skipped.size(), kMostListed);
  for (std::size_t i = 0; i <= listed; ++i) {
    const bool more = i == listed;
    if (more && listed == in.skipped.size()) break;
    if (y + kLine > height) {
      pages.emplace_back();
      page = &pages.back();
      y = 0;
      page->texts.push_back(text(kLabelX, y, title + " (continuación)", 1.1, true));
      y += 1.4 * kLine;
      skippedTitles(*page, y);
      y += kLine;
    }
    if (more) {
      page->texts.push_back(
          text(kCodeX, y,
               "... y " + countText(static_cast<long>(in.skipped.size() - listed)) +
                   " más: la hoja \"Empleados omitidos\" del libro los lista todos."));
      y += kLine;
      break;
    }
    const SkippedEmployee& s = in.skipped[i];
    page->texts.push_back(text(kCodeX, y, s.code));
    page->texts.push_back(text(kNameX, y, s.name));
    page->texts.push_back(text(kReasonX, y, s.reason));
    y += kLine;
  }
  return pages;
}

}  // namespace

std::vector<SummaryPage> summaryPages(const SummaryInput& in, double width, double height) {
  double end = 0;
  std::vector<SummaryPage> pages = summaryBody(in, width, height, end);
  if (in.signatures.empty()) return pages;
  // At the foot of the last page; on a page of their own when the page is
  // full down to there.
  double top = height - kSignatureBlockHeight;
  if (end > top) {
    pages.emplace_back();
    top = 0;
  }
  signatureBlock(pages.back(), in.signatures, width, top);
  return pages;
}

}  // namespace srfs4
