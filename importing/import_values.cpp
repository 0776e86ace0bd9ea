// One CSV field as its column stores it: codes trimmed, dates in the file's
// format, numbers with the file's decimal mark, widths in characters; and
// the checks that no text is invalid UTF-8 or holds a control character.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "importing/importing_internal.h"
#include "core/daynum.h"
#include "core/text.h"
#include "i18n/lang.h"

namespace srfs4::app {
namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }


// The parts of a number's text once its decorations are off.
struct NumberText {
  bool negative = false;
  std::string mantissa;  // digits and marks: "1.423.500", "19,35", "1,5"
  std::string exponent;  // "+06", "" when none
  bool percent = false;
};

// Takes off what Excel puts around a number: blanks (also no-break
// spaces), a currency sign, parentheses of a negative amount, the sign,
// a percent sign, an exponent. False when what is left is not digits and marks.
bool splitNumber(const std::string& v, NumberText& n) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == ' ') continue;
    if (v.compare(i, 2, "\xC2\xA0") == 0) {  // U+00A0, the no-break space
      ++i;
      continue;
    }
    s.push_back(v[i]);
  }
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    n.negative = true;
    s = s.substr(1, s.size() - 2);
  }
  auto sign = [&] {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
      if (s.front() == '-') n.negative = !n.negative;
      s.erase(0, 1);
      return true;
    }
    return false;
  };
  const bool signed1 = sign();
  if (!s.empty() && s.front() == '$') s.erase(0, 1);
  if (!signed1) sign();
  if (!s.empty() && s.back() == '%') {
    n.percent = true;
    s.pop_back();
  }
  std::size_t e = s.find_first_of("eE");
  if (e != std::string::npos) {
    n.exponent = s.substr(e + 1);
    s.erase(e);
    std::size_t k = 0;
    if (k < n.exponent.size() && (n.exponent[k] == '+' || n.exponent[k] == '-')) ++k;
    if (k == n.exponent.size()) return false;
    for (; k < n.exponent.size(); ++k)
      if (!digit(n.exponent[k])) return false;
  }
  if (s.empty()) return false;
  for (char c : s)
    if (!digit(c) && c != '.' && c != ',') return false;
  n.mantissa = s;
  return true;
}

// Digits grouped in thousands by `group` with `decimal` as the decimal mark
// ("1.234.567,89" with ',' and '.'); also without groups ("1234567,89").
// `plain` gets the digits with a decimal point.
bool groupedNumber(const std::string& s, char decimal, bool wholeOnly, std::string& plain) {
  const char group = decimal == ',' ? '.' : ',';
  plain.clear();
  std::size_t i = 0, run = 0, digits = 0;
  bool grouped = false;
  while (i < s.size() && (digit(s[i]) || s[i] == group)) {
    if (s[i] == group) {
      // Every group after a mark has exactly three digits; the first one 1 to 3.
      if (run == 0 || (grouped && run != 3) || (!grouped && run > 3)) return false;
      grouped = true;
      run = 0;
    } else {
      plain.push_back(s[i]);
      ++run;
      ++digits;
    }
    ++i;
  }
  if (grouped && run != 3) return false;
  if (i < s.size() && s[i] == decimal) {
    if (wholeOnly) return false;
    ++i;
    plain.push_back('.');
    std::size_t fraction = 0;
    while (i < s.size() && digit(s[i])) plain.push_back(s[i++]), ++fraction;
    if (fraction == 0) return false;
    digits += fraction;
  }
  return digits > 0 && i == s.size();
}


// A date in one of the formats of --date-format, as YYYY-MM-DD; "" when it
// is not one.
std::string readDate(const std::string& v, const std::string& format) {
  if (format.empty() || format == "yyyy-mm-dd") {
    std::optional<int32_t> day = parseIsoDate(v);
    return v.size() == 10 && day && *day > 0 ? v : std::string();
  }
  const char sep = format[2];
  const bool dayFirst = format[0] == 'd';
  // One or two digits of day and month, four of year.
  int parts[3] = {0, 0, 0};
  int lengths[3] = {0, 0, 0};
  int part = 0;
  for (char c : v) {
    if (c == sep) {
      if (++part > 2) return {};
    } else if (digit(c) && lengths[part] < 4) {
      parts[part] = parts[part] * 10 + (c - '0');
      ++lengths[part];
    } else {
      return {};
    }
  }
  if (part != 2 || lengths[0] < 1 || lengths[0] > 2 || lengths[1] < 1 || lengths[1] > 2 ||
      lengths[2] != 4)
    return {};
  const int d = dayFirst ? parts[0] : parts[1];
  const int m = dayFirst ? parts[1] : parts[0];
  const int32_t day = dayNumber(parts[2], m, d);
  return day > 0 ? isoDate(day) : std::string();
}

// The form of a --date-format as a reader of the language names it
// (YYYY-MM-DD, in Spanish AAAA-MM-DD).
std::string dateShape(const std::string& format, const Lang& lang) {
  if (format == "dd/mm/yyyy") return tr(lang, "DD/MM/YYYY");
  if (format == "mm/dd/yyyy") return tr(lang, "MM/DD/YYYY");
  if (format == "dd-mm-yyyy") return tr(lang, "DD-MM-YYYY");
  return tr(lang, "YYYY-MM-DD");
}

// A day, month and year of the file's form whose day the month does not
// have ("31/02/2020"): said so, with the month's name.
std::string missingDay(const std::string& v, const std::string& format, const Lang& lang) {
  static constexpr const char* kMonths[] = {
      N_("January"), N_("February"), N_("March"),     N_("April"),   N_("May"),      N_("June"),
      N_("July"),    N_("August"),   N_("September"), N_("October"), N_("November"), N_("December")};
  int y = 0, m = 0, d = 0;
  char a = 0, b = 0;
  const std::string f = format.empty() ? "yyyy-mm-dd" : format;
  int n = 0;
  if (f == "yyyy-mm-dd")
    n = std::sscanf(v.c_str(), "%4d%c%2d%c%2d", &y, &a, &m, &b, &d);
  else if (f == "mm/dd/yyyy")
    n = std::sscanf(v.c_str(), "%2d%c%2d%c%4d", &m, &a, &d, &b, &y);
  else
    n = std::sscanf(v.c_str(), "%2d%c%2d%c%4d", &d, &a, &m, &b, &y);
  if (n != 5 || a != f[f == "yyyy-mm-dd" ? 4 : 2] || a != b || m < 1 || m > 12 || d < 29 ||
      d > 31 || y < 1801)
    return {};
  if (dayNumber(y, m, d) > 0) return {};
  return trf(lang, "is not a date: {} has no day {} in {}", tr(lang, kMonths[m - 1]), d, y);
}

std::string dateHint(const std::string& v, const std::string& format, const Lang& lang) {
  if (std::string missing = missingDay(v, format, lang); !missing.empty()) return missing;
  std::string expected = trf(lang, "is not a date {}", dateShape(format, lang));
  if ((format.empty() || format == "yyyy-mm-dd") && v.size() >= 8 &&
      (v.find('/') != std::string::npos || (v.size() == 10 && v[2] == '-')))
    expected +=
        " " + trf(lang, "(for dates written day first, such as 31/01/2026, use --date-format {})",
                  v.find('/') != std::string::npos ? "dd/mm/yyyy" : "dd-mm-yyyy");
  else if (v.size() == 10 && v[4] == '-' && !format.empty() && format != "yyyy-mm-dd")
    expected += " " + tr(lang, "(the file's dates look like YYYY-MM-DD: leave out --date-format)");
  return expected;
}

// The error values a spreadsheet writes in a cell whose formula failed, in
// Spanish and English.
bool errorCell(const std::string& v) {
  static constexpr const char* kErrors[] = {
      "#¡VALOR!", "#VALUE!",  "#N/A",    "#N/D",     "#¡DIV/0!",         "#DIV/0!",
      "#¡REF!",   "#REF!",    "#¿NOMBRE?", "#NAME?", "#¡NUM!",           "#NUM!",
      "#¡NULO!",  "#NULL!",   "#SPILL!", "#¡DESBORDAMIENTO!", "#CALC!", "#¡CALC!"};
  if (v.empty() || v[0] != '#') return false;
  const std::string u = upper(v);
  for (const char* e : kErrors)
    if (u == upper(e)) return true;
  return false;
}

}  // namespace

char decimalMarkOf(const std::string& v) {
  NumberText n;
  if (!splitNumber(v, n)) return 0;
  const std::string& m = n.mantissa;
  const std::size_t dots = std::count(m.begin(), m.end(), '.'),
                    commas = std::count(m.begin(), m.end(), ',');
  if (dots > 0 && commas > 0) return m.rfind('.') > m.rfind(',') ? '.' : ',';
  if (dots > 1) return ',';
  if (commas > 1) return '.';
  if (dots + commas == 0) return 0;
  const char mark = dots == 1 ? '.' : ',';
  // One mark: a decimal mark unless it could stand between thousands
  // ("350.000": 1 to 3 digits not starting with 0, the mark, 3 digits).
  const std::size_t at = m.find(mark);
  const std::string before = m.substr(0, at), after = m.substr(at + 1);
  if (!n.exponent.empty() || n.percent || after.size() != 3 || before.empty() ||
      before.size() > 3 || before[0] == '0')
    return mark;
  return '?';
}

bool parseImportMode(const std::string& text, ImportMode& mode) {
  const std::string t = upper(text);
  if (t == "ADD")
    mode = ImportMode::Add;
  else if (t == "UPDATE")
    mode = ImportMode::Update;
  else if (t == "REPLACE")
    mode = ImportMode::Replace;
  else
    return false;
  return true;
}

bool knownDateFormat(const std::string& text) {
  return text.empty() || text == "yyyy-mm-dd" || text == "dd/mm/yyyy" || text == "mm/dd/yyyy" ||
         text == "dd-mm-yyyy";
}

std::size_t invalidUtf8At(const std::string& s, unsigned char& byte) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size();) {
    ++chars;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    bool ok = n > 0 && i + n <= s.size();
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; ok && k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
    if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    if (!ok) {
      byte = c;
      return chars;
    }
    i += n;
  }
  return 0;
}

std::size_t controlAt(const std::string& s, std::string& name, const Lang& lang) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) ++chars;
    unsigned code = 0x100;
    if (c < 0x20 || c == 0x7F) code = c;
    // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(s[i + 1]) >= 0x80)
      code = static_cast<unsigned char>(s[i + 1]);
    if (code == 0x100) continue;
    char buf[16];
    if (code == 0)
      name = "NUL";
    else if (code == '\t')
      name = tr(lang, "a tab");
    else if (code == '\n' || code == '\r')
      name = tr(lang, "a line break");
    else
      std::snprintf(buf, sizeof buf, "U+%04X", code), name = buf;
    return chars;
  }
  return 0;
}

namespace {

// The marks that do not show and change what is shown or compared, by their
// UTF-8 bytes (all of two or three bytes).
struct InvisibleMark {
  std::string_view bytes;
  const char* code;
  const char* what;
};
constexpr InvisibleMark kInvisibleMarks[] = {
    {"\xEF\xBB\xBF", "U+FEFF", N_("a byte-order mark")},
    {"\xE2\x80\xAA", "U+202A", N_("a left-to-right embedding")},
    {"\xE2\x80\xAB", "U+202B", N_("a right-to-left embedding")},
    {"\xE2\x80\xAC", "U+202C", N_("the end of a direction embedding or override")},
    {"\xE2\x80\xAD", "U+202D", N_("a left-to-right override")},
    {"\xE2\x80\xAE", "U+202E", N_("a right-to-left override")},
    {"\xE2\x81\xA6", "U+2066", N_("a left-to-right isolate")},
    {"\xE2\x81\xA7", "U+2067", N_("a right-to-left isolate")},
    {"\xE2\x81\xA8", "U+2068", N_("a first-strong isolate")},
    {"\xE2\x81\xA9", "U+2069", N_("the end of a direction isolate")},
    {"\xE2\x80\x8E", "U+200E", N_("a left-to-right mark")},
    {"\xE2\x80\x8F", "U+200F", N_("a right-to-left mark")},
    {"\xD8\x9C", "U+061C", N_("an Arabic letter mark")},
};

// The mark that starts at byte i of s, or null.
const InvisibleMark* invisibleMarkStarting(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c != 0xEF && c != 0xE2 && c != 0xD8) return nullptr;
  for (const InvisibleMark& m : kInvisibleMarks)
    if (s.substr(i, m.bytes.size()) == m.bytes) return &m;
  return nullptr;
}

}  // namespace

std::size_t invisibleMarkAt(const std::string& s, std::string& name, const Lang& lang) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++chars;
    if (const InvisibleMark* m = invisibleMarkStarting(s, i)) {
      name = std::string(m->code) + " (" + std::string(lang.text(m->what)) + ")";
      return chars;
    }
  }
  return 0;
}

std::string invisibleMarksShown(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (const InvisibleMark* m = invisibleMarkStarting(s, i)) {
      out += std::string("<") + m->code + ">";
      i += m->bytes.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

bool convertField(const ColumnDef& c, bool required, const FieldRules& rules,
                  const std::string& raw, Param& out, std::string& expected, bool& trimmed) {
  trimmed = false;
  const Lang& lang = *rules.lang;
  std::size_t a = raw.find_first_not_of(' ');
  std::size_t b = raw.find_last_not_of(' ');
  std::string v = a == std::string::npos ? std::string() : raw.substr(a, b - a + 1);
  // ="001": how a CSV file keeps a code's zeros when Excel opens it.
  const bool formula = v.size() >= 3 && v.compare(0, 2, "=\"") == 0 && v.back() == '"' &&
                       v.find('"', 2) == v.size() - 1;
  if (formula) v = v.substr(2, v.size() - 3);
  if (required && v.empty()) {
    expected = tr(lang, "empty, but the row cannot be stored without it");
    return false;
  }
  if (errorCell(v)) {
    expected = tr(lang,
                  "is the error value of a spreadsheet cell whose formula failed: correct the "
                  "formula in the spreadsheet and save the file again");
    return false;
  }
  switch (c.kind) {
    case ColumnKind::Date: {
      if (v.empty()) {
        out = Param::null();
        return true;
      }
      std::string iso = readDate(v, rules.dateFormat);
      if (iso.empty()) {
        expected = dateHint(v, rules.dateFormat, lang);
        return false;
      }
      out = Param::of(iso);
      return true;
    }
    case ColumnKind::Real:
    case ColumnKind::Integer: {
      if (v.empty()) {
        out = Param::null();
        return true;
      }
      const bool whole = c.kind == ColumnKind::Integer;
      NumberText n;
      const bool split = splitNumber(v, n) && (!whole || (n.exponent.empty() && !n.percent));
      // The file's mark, or this value's own when the file gives none.
      char mark = rules.decimalMark;
      if (split && mark == 0) {
        mark = decimalMarkOf(v);
        if (mark == '?') {
          std::string asPoint, asComma;
          groupedNumber(n.mantissa, '.', false, asPoint);
          groupedNumber(n.mantissa, ',', false, asComma);
          for (std::string* t : {&asPoint, &asComma})
            if (t->find('.') != std::string::npos) {
              t->erase(t->find_last_not_of('0') + 1);
              if (t->back() == '.') t->pop_back();
            }
          expected = trf(lang,
                         "can be read as {} or as {}, and the file gives no other hint: import "
                         "it with --decimal comma (dots between thousands, as Excel in Spanish "
                         "writes them) or --decimal point",
                         asPoint, asComma);
          return false;
        }
        if (mark == 0) mark = '.';
      }
      std::string digits;
      const bool shaped = split && groupedNumber(n.mantissa, mark == 0 ? '.' : mark, whole, digits);
      std::string plain = (n.negative ? "-" : "") + digits;
      if (!n.exponent.empty()) plain += "e" + n.exponent;
      errno = 0;
      const double d = shaped ? std::strtod(plain.c_str(), nullptr) : 0;
      if (!shaped || !std::isfinite(d) || errno == ERANGE) {
        if (whole)
          expected = tr(lang, "is not a whole number");
        else if (rules.decimalMark == ',')
          expected = tr(
              lang,
              "is not a number such as 1.234.567,89 (in this file the comma marks the decimals)");
        else if (rules.decimalMark == '.')
          expected =
              tr(lang, "is not a number such as 1234567.89 (in this file the point marks the decimals)");
        else
          expected = tr(lang, "is not a number such as 1.234.567,89 or 1234567.89");
        return false;
      }
      if (whole) {
        errno = 0;
        const long long w = std::strtoll(plain.c_str(), nullptr, 10);
        if (errno == ERANGE || w > std::numeric_limits<int32_t>::max() ||
            w < std::numeric_limits<int32_t>::min()) {
          expected = tr(lang, "is out of range: a whole number between -2147483648 and 2147483647");
          return false;
        }
        out = Param::of(w);
      } else {
        out = Param::of(d == 0 ? 0.0 : d);  // no negative zero
      }
      return true;
    }
    case ColumnKind::Code: {
      // Codes compare with trailing blanks ignored; they are stored without
      // blanks around them, except one-character flags where a single blank
      // is a value (an active employee's ESTADO).
      std::string code;
      if (c.width == 1 && !raw.empty() && blank(raw)) {
        code = " ";
      } else {
        code = v;
        trimmed = !formula && code.size() != raw.size();
      }
      if (c.width > 0 && characterCount(code) > static_cast<std::size_t>(c.width)) {
        expected = trf(lang, "is longer than {} characters", c.width);
        return false;
      }
      out = Param::of(code);
      return true;
    }
    case ColumnKind::Text:
      if (c.width > 0 && characterCount(raw) > static_cast<std::size_t>(c.width)) {
        expected = trf(lang, "is longer than {} characters", c.width);
        return false;
      }
      out = Param::of(raw);
      return true;
    case ColumnKind::Serial:
      break;
  }
  expected = tr(lang, "cannot be imported into this column");
  return false;
}

}  // namespace srfs4::app
