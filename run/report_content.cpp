// The report's content: header values, detail texts, totals and tallies.
#include "run/report_content.h"

#include "core/picture.h"
#include "core/text.h"

namespace srfs4 {

namespace {

// Ends each field in the packed text. add() turns this byte into a blank when it occurs inside a
// field, so row() can't mistake data for a field's end.
constexpr char kSeparator = '\x1f';

// An amount's text for the report: the number read from its text through
// the source picture, printed in the detail picture (leading blanks dropped:
// the text is right-aligned in its field).
std::string amount(const std::string& text, std::string_view source, std::string_view output) {
  // An all-blank result becomes an empty string.
  std::string s = picture(unpicture(text, source), output);
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace

ReportHeader reportHeader(const Run& r) {
  ReportHeader h;
  h.empresa = clip(pictureText(r.GLO.EMPRESA, "s40"));
  h.fecha = pictureDate(r.GLO.FECHA, "d6.");
  h.fi = pictureDate(r.GLO.F_I, "d6.");
  h.ff = pictureDate(r.GLO.F_F, "d6.");
  h.usuario = clip(pictureText(r.GLO.USUARIO, "s12"));
  h.hora = pictureTime(r.GLO.HORA, "t4.");
  // The value is a number, so it is first printed as text, the form amount() reads.
  h.uvt = amount(picture(r.RetVlrUVT, "n10.2"), "n10.2", "n10.2");
  h.ano = clip(pictureText(r.SYF.ANO, "s4"));
  h.simulation = r.simulation;
  return h;
}

// The order here is a contract: DetailField and isMoneyField() address these texts by position.
// SALARIO is 6, BASE_GRAVM is 19 and F_ANTIGUEDAD is 21, so inserting or moving an entry means
// changing those numbers too.
DetailTexts detailTexts(const Run& r) {
  const RPT_Texts& p = r.RPT;
  return {
      clip(pictureText(r.EMP.EMPLEADO, "s12")),  clip(pictureText(r.LOC.APENMB, "s30")),
      clip(pictureText(r.LOC.PROCEDIMTO, "s1")), clip(pictureText(r.LOC.PROCEDIMTO2, "s1")),
      amount(p.RFTE_ANT, "n7.2", "n5.2"),        amount(p.RFTE_ACT, "n7.2", "n5.2"),
      amount(p.SALARIO, "n13.2", "N15"),         amount(p.DED_STP, "n12", "N15"),
      amount(p.DED_OBL, "n12", "N15"),           amount(p.BASESAL, "n-14.2b", "N13"),
      amount(p.VAR_VIV, "n12", "n12"),           amount(p.VAR_SAL, "n12", "n12"),
      amount(p.VAR_DEP, "n12", "n12"),           amount(p.BASE_GRAVA, "n15", "n15"),
      amount(p.SLR_EXN, "n13.2", "n12"),         amount(p.DEDTOTAL, "n15", "n15"),
      amount(p.TOPEDEDF, "n15", "n15"),          amount(p.TOTALDEDUC, "n15", "n15"),
      amount(p.BASE_GRAV, "n15", "n15"),         amount(p.BASE_GRAVM, "n15", "n13"),
      amount(p.BASE, "n-14.2b", "n9.2b"),        pictureDate(r.EMP.F_ANTIGUEDAD, "d6."),
      amount(p.DENOM_1, "n7.2", "n5.2"),
  };
}

// Runs from SALARIO to BASE_GRAVM; BASE at 20 is left out of the totals.
bool isMoneyField(std::size_t field) { return field >= 6 && field <= 19; }

void ReportDetails::add(const DetailTexts& d) {
  // Taken before the fields are appended, so it is the offset of this employee's first byte.
  starts_.push_back(packed_.size());
  for (const std::string& f : d) {
    for (char c : f) packed_.push_back(c == kSeparator ? ' ' : c);
    packed_.push_back(kSeparator);
  }
  // Summed from the printed texts, so a total agrees with the column above it. A text that doesn't
  // parse adds nothing.
  for (std::size_t i = 0; i < kDetailFields; ++i)
    if (isMoneyField(i))
      if (std::optional<Decimal> v = groupedDecimal(d[i])) totals_[i] = totals_[i] + *v;
  std::optional<Decimal> before = groupedDecimal(d[kRfteAnt]);
  std::optional<Decimal> after = groupedDecimal(d[kRfteAct]);
  // An unreadable percentage counts as zero, which keeps one entry per employee.
  Decimal now = after ? *after : Decimal();
  newPercents_.push_back(now);
  changes_.add(d[kEmpleado], before ? *before : Decimal(), now);
}

void ReportDetails::clear() { *this = ReportDetails(); }

// An index past the last employee throws std::out_of_range.
DetailTexts ReportDetails::row(std::size_t i) const {
  DetailTexts d;
  std::size_t at = starts_.at(i);
  for (std::string& f : d) {
    // With "A", separator, "BC", separator, the first pass cuts 0 to 1 and the second 2 to 4. An
    // empty field has its end at its start.
    std::size_t end = packed_.find(kSeparator, at);
    f = packed_.substr(at, end - at);
    at = end + 1;
  }
  return d;
}

}  // namespace srfs4
