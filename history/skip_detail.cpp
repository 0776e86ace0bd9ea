// The data of a skip (see skip_detail.h).
#include "history/skip_detail.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/daynum.h"
#include "core/text.h"

namespace srfs4::history {

namespace {

// std::to_chars writes the shortest text that reads back as the same double, with a point whatever
// the locale: 0.1 gives "0.1". NaN and infinity become 0, because numberOf refuses them when
// reading.
std::string number(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Day 0 or below stands for no date and is written as empty text, which dateOf turns back into 0.
std::string date(int32_t day) { return day > 0 ? isoDate(day) : std::string(); }

std::optional<double> numberOf(std::string_view t) {
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be a number: "12x" stops before the end and is refused, and empty text
  // fails to parse. std::from_chars accepts "inf" and "nan", hence the last test.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int32_t> dateOf(std::string_view t) {
  if (t.empty()) return 0;
  return parseIsoDate(std::string(t));
}

}  // namespace

// Fills only the figures that explain the given rule; the other fields keep the defaults of
// SkipData.
SkipData skipDataOf(const Run& r, SkipRule rule) {
  SkipData d;
  d.conceptCode = clip(r.CPT.Concepto);
  switch (rule) {
    case SkipRule::HiredAfter:
      d.hired = r.EMP.F_ANTIGUEDAD;
      d.periodEnd = r.LOC.F_FIN;
      break;
    case SkipRule::TooFewDays:
      d.windowFirst = truncDay(r.wb.F_I);
      d.periodEnd = r.LOC.F_FIN;
      d.days = r.wb.daysInWindow;
      d.minimumDays = r.RteTopDias;
      break;
    case SkipRule::NoIncome:
      d.windowFirst = truncDay(r.wb.F_I);
      d.periodEnd = r.LOC.F_FIN;
      d.income = r.LOC.BASEVLR;
      break;
    case SkipRule::NoMonths:
      d.income = r.LOC.BASEVLR;
      d.months = r.wb.Denom_1;
      break;
    case SkipRule::NotPaidHere:
    case SkipRule::Procedure1:
    case SkipRule::None:
      break;
  }
  return d;
}

std::string skipDetailText(const SkipData& d) {
  std::string code = d.conceptCode;
  // Both characters are separators in the stored text, so a code "A;B=C" is stored as "A B C".
  // Left in, the semicolon would split the code into parts that skipDataOfText refuses.
  for (char& c : code)
    if (c == ';' || c == '=') c = ' ';
  // All eight pairs are written even when empty or 0, and their keys must match those in
  // skipDataOfText.
  return "hired=" + date(d.hired) + ";end=" + date(d.periodEnd) + ";first=" + date(d.windowFirst) +
         ";days=" + number(d.days) + ";minimum=" + number(d.minimumDays) +
         ";income=" + number(d.income) + ";months=" + number(d.months) + ";concept=" + code;
}

std::optional<SkipData> skipDataOfText(std::string_view text) {
  SkipData d;
  int found = 0;
  while (!text.empty()) {
    const std::size_t semi = text.find(';');
    const std::string_view part = text.substr(0, semi);
    text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
    std::optional<int32_t> day;
    std::optional<double> v;
    // A known key whose value does not parse fails its condition, falls through the rest of the
    // chain and ends at the final else, so one bad value refuses the whole text.
    if (key == "hired" && (day = dateOf(value))) d.hired = *day;
    else if (key == "end" && (day = dateOf(value))) d.periodEnd = *day;
    else if (key == "first" && (day = dateOf(value))) d.windowFirst = *day;
    else if (key == "days" && (v = numberOf(value))) d.days = *v;
    else if (key == "minimum" && (v = numberOf(value))) d.minimumDays = *v;
    else if (key == "income" && (v = numberOf(value))) d.income = *v;
    else if (key == "months" && (v = numberOf(value))) d.months = *v;
    else if (key == "concept") d.conceptCode = std::string(value);
    else return std::nullopt;
    ++found;
  }
  // A text cut short is refused: seven pairs, or empty text with none, give no data.
  if (found != 8) return std::nullopt;
  return d;
}

}  // namespace srfs4::history
