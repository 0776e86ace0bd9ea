// One CSV field as its column stores it: codes trimmed, dates in the file's
// format, numbers with the file's decimal mark, widths in characters; and
// the checks that no text is invalid UTF-8 or holds a control character.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "importing/importing_internal.h"
#include "core/daynum.h"
#include "core/text.h"
#include "i18n/lang.h"

namespace srfs4::app {
namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A number written with '.' as the decimal mark: sign, digits, optional
// fraction and exponent ("1234567.89", "-5", "1e3").
bool pointNumber(const std::string& s, bool wholeOnly, std::string& plain) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && digit(s[i])) ++i, ++digits;
  if (!wholeOnly && i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (!wholeOnly && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && digit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  plain = s;
  return i == s.size();
}

// A number written with ',' as the decimal mark and '.' between groups of
// three digits ("1.234.567,89", "1234567,89", "-5"), as spreadsheets in
// Spanish write them. `plain` gets the same number with a decimal point.
bool commaNumber(const std::string& s, bool wholeOnly, std::string& plain) {
  plain.clear();
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain.push_back(s[i++]);
  std::size_t group = 0, groups = 0, digits = 0;
  bool grouped = false;
  while (i < s.size() && (digit(s[i]) || s[i] == '.')) {
    if (s[i] == '.') {
      // Every group after a dot has exactly three digits; the first one 1 to 3.
      if (group == 0 || (grouped && group != 3) || (!grouped && group > 3)) return false;
      grouped = true;
      group = 0;
      ++groups;
    } else {
      plain.push_back(s[i]);
      ++group;
      ++digits;
    }
    ++i;
  }
  if (grouped && group != 3) return false;
  if (i < s.size() && s[i] == ',') {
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

std::string dateHint(const std::string& v, const std::string& format, const Lang& lang) {
  std::string shape = format.empty() ? "yyyy-mm-dd" : format;
  std::string expected = trf(lang, "is not a date {}", upper(shape));
  if ((format.empty() || format == "yyyy-mm-dd") && v.size() >= 8 &&
      (v.find('/') != std::string::npos || (v.size() == 10 && v[2] == '-')))
    expected +=
        " " + trf(lang, "(for dates written day first, such as 31/01/2026, use --date-format {})",
                  v.find('/') != std::string::npos ? "dd/mm/yyyy" : "dd-mm-yyyy");
  else if (v.size() == 10 && v[4] == '-' && !format.empty() && format != "yyyy-mm-dd")
    expected += " " + tr(lang, "(the file's dates look like YYYY-MM-DD: leave out --date-format)");
  return expected;
}

}  // namespace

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

bool convertField(const ColumnDef& c, bool required, const FieldRules& rules,
                  const std::string& raw, Param& out, std::string& expected, bool& trimmed) {
  trimmed = false;
  const Lang& lang = *rules.lang;
  std::size_t a = raw.find_first_not_of(' ');
  std::size_t b = raw.find_last_not_of(' ');
  const std::string v = a == std::string::npos ? std::string() : raw.substr(a, b - a + 1);
  if (required && v.empty()) {
    expected = tr(lang, "empty, but the row cannot be stored without it");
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
      std::string plain;
      const bool shaped =
          rules.decimalMark == ',' ? commaNumber(v, whole, plain) : pointNumber(v, whole, plain);
      errno = 0;
      const double d = shaped ? std::strtod(plain.c_str(), nullptr) : 0;
      if (!shaped || !std::isfinite(d) || errno == ERANGE) {
        if (whole)
          expected = tr(lang, "is not a whole number");
        else if (rules.decimalMark == ',')
          expected = tr(
              lang,
              "is not a number such as 1.234.567,89 (in this file the comma marks the decimals)");
        else
          expected =
              tr(lang,
                 "is not a number such as 1234567.89 (a decimal point, no thousands separators)");
        return false;
      }
      if (whole) {
        errno = 0;
        const long long n = std::strtoll(plain.c_str(), nullptr, 10);
        if (errno == ERANGE || n > std::numeric_limits<int32_t>::max() ||
            n < std::numeric_limits<int32_t>::min()) {
          expected = tr(lang, "is out of range: a whole number between -2147483648 and 2147483647");
          return false;
        }
        out = Param::of(n);
      } else {
        out = Param::of(d);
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
        trimmed = code.size() != raw.size();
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
