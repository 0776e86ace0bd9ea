// Values of the summary sheet as cells (see workbook_summary_cell.h).
#include "run/workbook_summary_cell.h"

#include <cctype>
#include <regex>

#include "core/decimal.h"

namespace srfs4 {

namespace {

// Turns a printed value into an empty, date, number or text cell, tried in that order once the
// outer spaces are off. A value that has the shape of a date or number but fails the check behind
// it falls through to text, so it is not lost. Text then has its figures rewritten, comma and
// point swapped, while codes and dates inside it are copied as they stand.
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::string spanishFigures(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A figure starts at a digit that does not continue a word or a code.
    const bool starts =
        digit(text[i]) && (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                       text[i - 1] == '.' || text[i - 1] == '_'));
    // In "E0001" the first 0 follows a letter and each later digit follows a digit, so the code is
    // copied character by character.
    if (!starts) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    // A comma or point belongs to the figure only with a digit after it: "14.30, E0002" gives
    // "14.30".
    while (end < text.size() &&
           (digit(text[end]) || ((text[end] == ',' || text[end] == '.') && end + 1 < text.size() &&
                                 digit(text[end + 1]))))
      ++end;
    // A figure that runs into letters is a code ("2A"); one with two points a date.
    std::string figure = text.substr(i, end - i);
    const bool code = end < text.size() &&
                      (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '_');
    const bool date = std::count(figure.begin(), figure.end(), '.') > 1;
    // Both marks change in one pass; two replacements in a row would turn "1,234.50" into
    // "1,234,50".
    if (!code && !date)
      for (char& c : figure) c = c == ',' ? '.' : c == '.' ? ',' : c;
    out += figure;
    i = end;
  }
  return out;
}

SummaryCell summaryCell(const std::string& value) {
  SummaryCell cell;
  const std::string t = trimmed(value);
  if (t.empty()) return cell;
  static const std::regex date(R"((\d\d)\.(\d\d)\.(\d{4}))");
  static const std::regex number(R"([+-]?\d{1,3}(,\d{3})*(\.\d+)?|[+-]?\d+(\.\d+)?)");
  std::smatch m;
  if (std::regex_match(t, m, date)) {
    cell.day = std::stoi(m[1]);
    cell.month = std::stoi(m[2]);
    cell.year = std::stoi(m[3]);
    if (cell.year >= 1900 && cell.month >= 1 && cell.month <= 12 && cell.day >= 1 &&
        cell.day <= 31) {
      cell.kind = SummaryCell::Kind::Date;
      return cell;
    }
  } else if (std::regex_match(t, number)) {
    std::string digits;
    for (char c : t)
      if (c != ',') digits.push_back(c);
    if (std::optional<Decimal> d = Decimal::parse(digits)) {
      cell.kind = SummaryCell::Kind::Number;
      cell.number = d->toReal();
      const std::size_t point = t.find('.');
      cell.places = point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
      // "19,720" is grouped by its comma, "19720" by its size; "2026" has neither and stays plain.
      cell.grouped = t.find(',') != std::string::npos || std::abs(cell.number) >= 10000;
      return cell;
    }
  }
  cell.kind = SummaryCell::Kind::Text;
  cell.text = spanishFigures(t);
  return cell;
}

}  // namespace srfs4
