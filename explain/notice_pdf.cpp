// The notice's letter as a PDF page (see run_notices.h): its texts are
// messages of the catalog, so the letter reads in the language asked for,
// its figures in that language's form.
#include "explain/notice_pdf.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "core/text.h"
#include "explain/band_pdf.h"
#include "i18n/local_format.h"

namespace srfs4::app {

namespace {

// In thousandths of an inch, as the tops of the bands: 190 is 0.19 inch, or 13.68 points, which
// leaves room around the 10 points of letterFont(). The two change together.
constexpr double kLine = 190;            // a line of the letter's 10-point font
constexpr std::size_t kWrapChars = 100;  // characters of a line of running text
constexpr double kFigureLeft = 400, kFigureValue = 4800;

// A cursor going down the page: each call puts its texts at y_ and moves y_ on, so the order of
// the calls is the order of the letter. It knows no end of page: what noticeBands puts in must fit
// on one.
class Letter {
 public:
  // All the texts given share one top, which is how a figure's label and value come to stand side
  // by side.
  void line(std::vector<Text> texts) {
    bands_.push_back({y_, std::move(texts)});
    y_ += kLine;
  }
  // Each wrapped line becomes a band of its own: a paragraph of 250 characters takes at least
  // three, and moves the cursor by 190 for each.
  void text(const std::string& words, bool bold = false) {
    for (const std::string& l : wrappedLines(words, kWrapChars)) {
      Text t = at(0, l);
      t.bold = bold;
      line({t});
    }
  }
  // Not wrapped, unlike text(): a long name is left to its clip width. The title mark selects the
  // heading font, and its larger letters need the taller step of 285.
  void heading(const std::string& words) {
    Text t = at(0, words);
    t.title = true;
    bands_.push_back({y_, {t}});
    y_ += kLine * 1.5;
  }
  void space(double h = 120) { y_ += h; }

  // `x` counts from the left margin, and the text may run up to the width kPdfWidth; figureRow
  // narrows that for its labels.
  static Text at(double x, std::string words) {
    Text t;
    t.x = x;
    t.text = std::move(words);
    t.clipWidth = kPdfWidth - x;
    return t;
  }

  // Moves the bands out, so it is the last call on a letter.
  std::vector<NoticeBand> take() { return std::move(bands_); }

 private:
  std::vector<NoticeBand> bands_;
  double y_ = kPdfMargin;
};

// Knows the two months that firstPayrollAfter gives. For its {0, 0}, a period that could not be
// read, the result is empty and noticeBands leaves the row out. The month is part of the message,
// so that each language writes it its own way.
std::string appliesFrom(const Notice& n) {
  const Lang& L = n.lang;
  if (n.appliesMonth == 7) return trf(L, "July {}", n.appliesYear);
  if (n.appliesMonth == 1) return trf(L, "January {}", n.appliesYear);
  return "";
}

// A dash stands for a figure the run did not record, which is not the same as a recorded zero.
std::string money(const Lang& L, const std::optional<Decimal>& d) {
  return d ? localMoney(L, *d) : std::string("-");
}

void figureRow(Letter& letter, const std::string& label, const std::string& value) {
  Text l = Letter::at(kFigureLeft, label);
  // 4800 - 400 - 100 = 4300: a long label is cut 100 short of the value's place instead of running
  // into it.
  l.clipWidth = kFigureValue - kFigureLeft - 100;
  Text v;
  v.x = kFigureValue;
  v.text = value;
  v.align = Align::Right;
  v.boxChars = 20;
  letter.line({l, v});
}

}  // namespace

Font letterFont() {
  Font f;
  f.points = 10;
  return f;
}

Font letterHeadingFont() {
  Font f;
  f.points = 13;
  f.bold = true;
  return f;
}

// Works from the notice alone, without the database, and gives the bands from top to bottom. The
// texts take the notice's own language.
std::vector<NoticeBand> noticeBands(const Notice& n) {
  const Lang& L = n.lang;
  Letter letter;
  const std::string from = localDateOfIso(L, n.periodFrom), to = localDateOfIso(L, n.periodTo);
  const std::string before = localPercentHundredths(L, n.before.hundredths);
  const std::string after = localPercentHundredths(L, n.after.hundredths);
  const std::string applies = appliesFrom(n);

  // The company may be unknown; then both the heading and the last line of the letter are left
  // out.
  if (!n.company.empty()) letter.heading(n.company);
  letter.text(localDateOfIso(L, n.stored));
  letter.space();
  letter.text(n.name.empty() ? trf(L, "Employee {}", n.employee)
                             : trf(L, "To: {} (employee {})", n.name, n.employee),
              true);
  letter.space();
  letter.text(tr(L, "Subject: your withholding percentage on labour income (procedure 2)"), true);
  letter.space();
  // TRANSLATORS: the notice's first paragraph; the placeholders are the
  // concept, the first and last day of the period and the run's number.
  letter.text(trf(L,
                  "Every June and December the fixed withholding percentage of employees under "
                  "procedure 2 is recalculated from the payments of the months before. The "
                  "recalculation of concept {} over the payments from {} to {} (run {}) "
                  "stored your new percentage:",
                  n.conceptCode, from, to, n.runId));
  letter.space();
  figureRow(letter, tr(L, "Percentage until now"), before);
  figureRow(letter, tr(L, "New percentage"), after);
  // Subtracted as whole hundredths, so the change is exact: from 1234 to 1310 it is 76, that is
  // 0.76 points. It is negative when the percentage went down.
  figureRow(letter, tr(L, "Change, in points"), localPoints(L, n.after.hundredths - n.before.hundredths));
  if (!applies.empty()) figureRow(letter, tr(L, "Applies from the first payroll of"), applies);
  letter.space();
  letter.text(tr(L, "The main figures of the calculation, as the run recorded them:"));
  letter.space(60);
  figureRow(letter, tr(L, "Income of the period"), money(L, n.income));
  figureRow(letter, tr(L, "Mandatory pension and solidarity fund"), money(L, n.pension));
  figureRow(letter, tr(L, "Mandatory health contribution"), money(L, n.health));
  figureRow(letter, tr(L, "Deductions and exempt income before the cap"), money(L, n.deductionsBefore));
  figureRow(letter, tr(L, "  of which exempt income"), money(L, n.exempt));
  figureRow(letter, tr(L, "Deductions and exempt income allowed (after the cap)"),
            money(L, n.deductionsAfter));
  figureRow(letter, tr(L, "Taxable base of the period"), money(L, n.taxable));
  figureRow(letter, tr(L, "Months the income is divided by"),
            n.months ? localNumber(L, *n.months, 2) : std::string("-"));
  figureRow(letter, tr(L, "Monthly taxable base"), money(L, n.monthlyBase));
  figureRow(letter, tr(L, "Monthly taxable base in UVT"),
            n.baseUvt ? localFigure(L, *n.baseUvt) : std::string("-"));
  letter.space();
  letter.text(tr(L,
                 "The percentage is applied to your taxable labour payments of each month until "
                 "the next recalculation. The support of this calculation, with each step, its "
                 "legal basis and the months of the period, can be asked for from the payroll "
                 "department."));
  letter.space(400);
  letter.text(tr(L, "Payroll department"), true);
  if (!n.company.empty()) letter.text(n.company);
  return letter.take();
}

// Writes one file with a page for each notice, in the order given, so it serves a single letter as
// well as all of them together. `lang` is for the error message; each letter is in its notice's
// language.
Status writeNoticePdf(const std::string& path, const std::vector<const Notice*>& notices,
                      const Lang& lang, DrawingTurn* turn) {
  // Stands in when the caller passes no turn. It is declared before the PDF because the PDF draws
  // under it and must be gone first.
  DrawingTurn ownTurn;
  std::string why;
  {
    // The PDF takes the turn for each piece of Cairo work: the others draw
    // between two of them.
    BandPdf pdf(path, turnOr(turn, ownTurn));
    for (const Notice* n : notices) {
      for (const NoticeBand& band : noticeBands(*n))
        pdf.draw(kPdfMargin, band.top, band.texts, kPdfWidth, letterFont(), letterHeadingFont());
      pdf.endPage();
    }
    // close() ends the drawing and has to come before finish(), which puts the file in place and
    // returns the reason of a failure, empty when all went well.
    pdf.close();
    why = pdf.finish();  // the sync and rename, out of turn
  }
  if (!why.empty())
    return Status::error(trf(lang, "cannot write the notice {}: {}", path, lang.text(why)));
  return Status::success();
}

}  // namespace srfs4::app
