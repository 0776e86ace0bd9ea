// Supports as a PDF (see support_pdf.h).
#include "explain/support_pdf.h"

#include <algorithm>

#include "core/text.h"
#include "explain/band_pdf.h"

namespace srfs4::app {

namespace {

// Lays a support out in two stages, so that measuring stays apart from drawing. supportBands()
// turns the data into an ordered list of bands, each with a fixed height and horizontal positions
// counted from the left margin, but knows nothing of pages. SupportPdfWriter::add() then gives the
// bands to pages by adding up their heights, and draws once the page count is known. Because the
// heights are fixed here and not measured, text has to be wrapped or clipped to one line before it
// becomes a band.
constexpr double kLine = 150;       // a line of the 8-point font
constexpr double kSmallLine = 135;  // a row of the months
constexpr double kIndent = 250;
constexpr std::size_t kWrapChars = 125;  // characters of a line of running text

// Left-aligned text that may run from x to the right edge. Callers with another column to the
// right must narrow clipWidth themselves.
Text at(double x, std::string text) {
  Text t;
  t.x = x;
  t.text = std::move(text);
  t.clipWidth = kSupportWidth - x;
  return t;
}

// Collects the bands in call order, which is the order on paper. One call to text() can add
// several bands, so a long paragraph may be split between two pages.
class Bands {
 public:
  void line(std::vector<Text> texts, double height = kLine) {
    bands_.push_back({std::move(texts), height, false, false});
  }
  void text(double x, const std::string& words, bool bold = false) {
    // An indent costs characters at about 55 units each: x = 250 takes 4 and leaves 121, x = 500
    // takes 9 and leaves 116.
    const std::size_t chars = kWrapChars - static_cast<std::size_t>(x / 55);
    for (const std::string& l : wrappedLines(words, chars)) {
      Text t = at(x, l);
      t.bold = bold;
      line({t});
    }
  }
  // The height grows with the scale, plus 60 units of air: 232.5 at the default 1.15, 270 at 1.4.
  // The last flag sets keepNext, which add() reads when it chooses the page.
  void heading(const std::string& words, double scale = 1.15) {
    Text t = at(0, words);
    t.bold = true;
    t.scale = scale;
    bands_.push_back({{t}, kLine * scale + 60, false, true});
  }
  void space(double h = 70) { bands_.push_back({{}, h, false, false}); }
  void small(std::vector<Text> texts) { bands_.push_back({std::move(texts), kSmallLine, true, false}); }
  // Moves the list out, so it is the last call on a Bands.
  std::vector<SupportBand> take() { return std::move(bands_); }

 private:
  std::vector<SupportBand> bands_;
};

// Right-aligned text in a box that starts at x and is `chars` characters wide. Figures in one
// column line up when they share both values.
Text right(double x, std::string text, double chars) {
  Text t;
  t.x = x;
  t.text = std::move(text);
  t.align = Align::Right;
  t.boxChars = chars;
  return t;
}

void figures(Bands& b, const Support& s, const SupportStep& step) {
  const Lang& L = s.lang;
  for (const std::string& basis : step.basis) b.text(kIndent, trf(L, "Legal basis: {}", basis));
  for (const SupportFigure& f : step.figures) {
    Text label = at(kIndent, f.label);
    // Ends the label at 4300, short of the figure's box at 4500.
    label.clipWidth = 4300 - kIndent;
    std::vector<Text> row = {label, right(4500, f.shown, 17)};
    // Any outcome other than None and Bound is worded as a cap that did not bind; None leaves the
    // third column out.
    if (f.capOutcome != CapOutcome::None)
      row.push_back(at(5800, f.capOutcome == CapOutcome::Bound ? tr(L, "the cap bound")
                                                               : tr(L, "the cap did not bind")));
    b.line(row);
    if (!f.how.empty()) b.text(2 * kIndent, f.how);
    if (!f.cap.empty()) b.text(2 * kIndent, trf(L, "Cap: {}", f.cap));
  }
  for (const std::string& n : step.notes) b.text(kIndent, n);
}

// "12/2025" / "2025-12".
std::string monthName(const Lang& L, int32_t first) {
  // A ten-character date is cut by its separator: "31/12/2025" loses its first three characters,
  // "2025-12-31" keeps its first seven. A date of any other length is returned whole.
  const std::string d = supportDate(L, first);
  if (d.size() != 10) return d;
  return d[2] == '/' ? d.substr(3) : d.substr(0, 7);
}

// Prints the table of months: a heading row, one row per month and the totals. The three kinds of
// row must list their cells in the same order, the money columns first, then days and absences,
// since a cell's place alone decides its column.
void months(Bands& b, const Support& s) {
  const Lang& L = s.lang;
  const EmployeeMonths& m = s.months;
  // The columns share the width left of the month's name.
  const std::size_t n = m.columns.size() + 2;
  // The two extra columns are days and absences, so n is at least 2. A character is reckoned at 62
  // units and one is left free between columns: a step of 620 gives boxes of 9 characters.
  const double first = 700;
  const double step = (kSupportWidth - first) / static_cast<double>(std::max<std::size_t>(n, 1));
  const double chars = step / 62 - 1;
  auto row = [&](std::string name, const std::vector<std::string>& cells) {
    std::vector<Text> texts = {at(0, std::move(name))};
    texts.front().clipWidth = first - 60;
    for (std::size_t i = 0; i < cells.size(); ++i)
      texts.push_back(right(first + step * static_cast<double>(i), cells[i], chars));
    b.small(texts);
  };
  std::vector<std::string> head;
  for (const MonthColumn& c : m.columns) head.push_back(tr(L, monthFigureShortTitle(c.figure)));
  head.push_back(tr(L, "Days"));
  head.push_back(tr(L, "Absences"));
  row(tr(L, "Month"), head);
  for (const EmployeeMonth& month : m.months) {
    std::vector<std::string> cells;
    for (const MonthColumn& c : m.columns)
      cells.push_back(supportMoney(L, month.amounts[static_cast<std::size_t>(c.figure)]));
    cells.push_back(supportNumber(L, month.serviceDays));
    cells.push_back(supportNumber(L, month.absenceDays));
    row(monthName(L, month.first), cells);
  }
  std::vector<std::string> totals;
  // The totals are taken from the support as they stand, not added up from the rows above.
  for (const MonthColumn& c : m.columns)
    totals.push_back(supportMoney(L, m.totals[static_cast<std::size_t>(c.figure)]));
  totals.push_back(supportNumber(L, m.serviceDays));
  totals.push_back(supportNumber(L, m.absenceDays));
  row(tr(L, "Total"), totals);
  for (const std::string& note : s.monthNotes) b.text(0, note);
}

}  // namespace

Font supportFont(bool small) {
  Font f;
  f.points = small ? 7 : 8;
  return f;
}

Font supportTitleFont() {
  Font f;
  f.points = 11;
  f.bold = true;
  return f;
}

// Builds the whole document in reading order. Sections without data are left out with their
// heading and spacing, while the title, the identification lines and the signature lines are
// always there.
std::vector<SupportBand> supportBands(const Support& s) {
  const Lang& L = s.lang;
  Bands b;
  b.heading(tr(L, "Support of the withholding calculation (procedure 2)"), 1.4);
  if (!s.company.empty()) b.text(0, trf(L, "Company: {}", s.company), true);
  b.text(0, trf(L, "Policy concept {}, period {} to {}, year {}, UVT {}", s.conceptCode,
                s.periodFrom, s.periodTo, s.year, s.uvt));
  b.text(0, s.name.empty() ? trf(L, "Employee {}", s.employee)
                           : trf(L, "Employee {}: {}, hired on {}", s.employee, s.name, s.hired),
         true);
  // Only a support tied to a stored run has a positive id; the differences listed belong to that
  // run.
  if (s.run.id > 0) {
    b.text(0, trf(L, "Run {} stored by {} ({}) from {} to {}", s.run.id, s.run.user, s.run.origin,
                  s.run.started, s.run.ended));
    for (const std::string& d : s.run.differences) b.text(kIndent, d);
  }
  b.space();
  if (s.calculated) {
    b.text(0, s.result, true);
  } else {
    for (const std::string& l : s.skip) b.text(0, l);
  }
  int n = 0;
  for (const SupportStep& step : s.steps) {
    b.space(50);
    b.heading(std::to_string(++n) + ". " + step.title);
    figures(b, s, step);
  }
  if (s.monthsShown && !s.months.months.empty()) {
    b.space();
    b.heading(tr(L, "Months of the period"));
    months(b, s);
  }
  if (!s.exportValues.empty()) {
    b.space();
    b.heading(tr(L, "Export line (as a normal run writes it)"));
    // Two title and value pairs share a row, so five values make three rows, the last half filled.
    // A value with no title gets its position, counted from 1, instead.
    for (std::size_t i = 0; i < s.exportValues.size(); i += 2) {
      std::vector<Text> row;
      for (std::size_t j = i; j < std::min(i + 2, s.exportValues.size()); ++j) {
        const double x = (j - i) * (kSupportWidth / 2);
        Text title = at(x, j < s.exportTitles.size() ? s.exportTitles[j] : std::to_string(j + 1));
        title.clipWidth = 1900;
        Text value = at(x + 2000, s.exportValues[j]);
        value.clipWidth = kSupportWidth / 2 - 2100;
        row.push_back(title);
        row.push_back(value);
      }
      b.line(row);
    }
  }
  if (!s.parameters.empty()) {
    b.space();
    b.heading(tr(L, "Parameters in force (table PAR of the policy concept, else its defaults)"));
    for (const SupportParameter& p : s.parameters) {
      // A value longer than its column is cut (the text explanation has it
      // whole); the meaning runs on over as many lines as it needs.
      Text name = at(0, cutText(p.name, 28));
      name.clipWidth = 1600;
      // Exactly 22 characters still fit. A value of 30 is cut to 21 plus the ellipsis, which makes
      // 22 again.
      std::string v = characterCount(p.value) > 22 ? cutText(p.value, 21) + "…" : p.value;
      Text value = at(1700, v);
      value.clipWidth = 1300;
      bool first = true;
      for (const std::string& l : wrappedLines(p.meaning, 80)) {
        Text meaning = at(3100, l);
        // Name and value stand only beside the first line of the meaning; the later lines carry
        // the meaning alone.
        if (first)
          b.small({name, value, meaning});
        else
          b.small({meaning});
        first = false;
      }
    }
  }
  b.space(500);
  b.line({at(0, tr(L, "Prepared by: ______________________")),
          at(kSupportWidth / 2, tr(L, "Reviewed by: ______________________"))});
  b.space(150);
  b.line({at(0, tr(L, "Date: ______________________"))});
  return b.take();
}

namespace {

// Holds pointers into the band list of add(), so that list must outlive the pages and stay
// unchanged while they are in use.
struct PageBands {
  std::vector<std::pair<double, const SupportBand*>> bands;  // top, band
};

}  // namespace

std::vector<Text> pageHeader(const Support& s, std::size_t page, std::size_t pages) {
  const Lang& L = s.lang;
  Text head = at(0, trf(L, "Support of employee {}", s.employee));
  head.clipWidth = kSupportWidth / 2;
  Text number;
  number.text = trf(L, "Page {} of {}", page, pages);
  number.align = Align::Right;
  number.boxChars = 20;
  // 20 characters at 62 units are 1240, so the box ends exactly at the right edge.
  number.x = kSupportWidth - 20 * 62;
  return {head, number};
}

struct SupportPdfWriter::State {
  Lang lang;
  BandPdf pdf;
  State(std::string path, const Lang& l, DrawingTurn& turn)
      : lang(l), pdf(std::move(path), turn) {}
};

SupportPdfWriter::SupportPdfWriter(std::string path, const Lang& lang, DrawingTurn& turn)
    : state_(std::make_unique<State>(std::move(path), lang, turn)) {}

// Defined here, where State is a complete type, because unique_ptr needs that to delete it.
SupportPdfWriter::~SupportPdfWriter() = default;

void SupportPdfWriter::add(const Support& support) {
  BandPdf& pdf = state_->pdf;
  // Leaves 300 units under the top margin for the page header and 200 free above the bottom one.
  const double top = kSupportMargin + 300, bottom = kSupportPageHeight - kSupportMargin - 200;
  const std::vector<SupportBand> bands = supportBands(support);
  // Pages first, so that every page can say how many there are.
  std::vector<PageBands> pages(1);
  double y = top;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    double need = bands[i].height;
    // A heading asks for room for itself and the band after it: 232.5 + 150 = 382.5 before a plain
    // line. Only the heading's own height is added to y below.
    if (bands[i].keepNext && i + 1 < bands.size()) need += bands[i + 1].height;
    // The check for an empty page lets a band taller than a page be placed anyway, rather than
    // leaving a blank page before it.
    if (y + need > bottom && !pages.back().bands.empty()) {
      pages.emplace_back();
      y = top;
    }
    pages.back().bands.push_back({y, &bands[i]});
    y += bands[i].height;
  }
  const Font title = supportTitleFont();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    pdf.draw(kSupportMargin, kSupportMargin, pageHeader(support, p + 1, pages.size()),
             kSupportWidth, supportFont(true), title);
    // Within this loop `at` is the band's vertical position and hides the helper function of that
    // name.
    for (const auto& [at, band] : pages[p].bands)
      pdf.draw(kSupportMargin, at, band->texts, kSupportWidth, supportFont(band->small), title);
    pdf.endPage();
  }
}

void SupportPdfWriter::close() { state_->pdf.close(); }

// An empty reason from the PDF means success; otherwise the reason is translated and put into the
// message with the path.
Status SupportPdfWriter::finish() {
  State& s = *state_;
  const std::string why = s.pdf.finish();
  if (!why.empty())
    return Status::error(
        trf(s.lang, "cannot write the support {}: {}", s.pdf.path(), s.lang.text(why)));
  return Status::success();
}

Status writeSupportPdf(const std::string& path, const std::vector<const Support*>& supports,
                       const Lang& lang, DrawingTurn* turn) {
  // Declared before the writer, so that it is destroyed after it: the writer is given a reference
  // to this turn when the caller passes none.
  DrawingTurn ownTurn;
  SupportPdfWriter pdf(path, lang, turnOr(turn, ownTurn));
  // Each pointer is dereferenced unchecked, so the list must hold no null.
  for (const Support* s : supports) pdf.add(*s);
  return pdf.finish();
}

}  // namespace srfs4::app
