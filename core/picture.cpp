// Picture texts: formatting numbers, dates, times and texts, and reading a
// formatted number back.
#include "core/picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/daynum.h"
#include "core/decimal_form.h"
#include "core/text.h"

namespace srfs4 {

namespace {

// A numeric picture taken apart: "n-14.2b" is width 14, 2 decimals, blank
// when zero; "n03" is width 3, zero-filled.
struct NumericPicture {
  // A picture without digits leaves the width at 0, which means no padding.
  int width = 0;
  int decimals = 0;
  bool zeroFill = false;
  bool blankWhenZero = false;
};

// Moves `i` past all the digits but stops adding them once v reaches 1000, so the result stays at
// most 9999 and a long digit run cannot overflow: "12345" gives 1234.
int readInt(std::string_view p, std::size_t& i) {
  int v = 0;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9') {
    if (v < 1000) v = v * 10 + (p[i] - '0');
    ++i;
  }
  return v;
}

// The parts are optional but their order is fixed. The zero flag must be taken before the width:
// in "n03" the 0 sets zeroFill and 3 is the width.
NumericPicture parseNumeric(std::string_view pic) {
  NumericPicture np;
  std::size_t i = 0;
  if (i < pic.size() && (pic[i] == '@')) ++i;
  if (i < pic.size() && (pic[i] == 'n' || pic[i] == 'N')) ++i;
  if (i < pic.size() && pic[i] == '-') ++i;  // leading minus: every picture has it
  if (i < pic.size() && pic[i] == '0') {
    np.zeroFill = true;
    ++i;
  }
  np.width = readInt(pic, i);
  if (i < pic.size() && pic[i] == '.') {
    ++i;
    np.decimals = readInt(pic, i);
    if (np.decimals > 30) np.decimals = 30;
  }
  for (; i < pic.size(); ++i)
    if (pic[i] == 'b' || pic[i] == 'B') np.blankWhenZero = true;
  return np;
}

std::string twoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

// roundDecimal settles the digits and the rest only lays them out. For 1234.5 in "n13.2" the units
// are "123450": 4 whole digits, 1 comma and 3 characters for the decimals make 8, so 5 blanks go
// in front.
std::string picture(double value, std::string_view pic) {
  const NumericPicture np = parseNumeric(pic);
  const detail::RoundedDecimal r = detail::roundDecimal(value, np.decimals);
  const std::size_t width = static_cast<std::size_t>(np.width);
  // The test is on the rounded units, so 0.004 in "n9.2b" is also blank.
  if (np.blankWhenZero && r.units == "0") return std::string(width, ' ');

  // The units are the whole digits then `dec` decimals; fewer digits than
  // that are zeros in front (0.05 is units "5" with 2 decimals).
  const std::string& units = r.units;
  const std::size_t dec = static_cast<std::size_t>(np.decimals);
  // With no whole digit in the units the length is still 1, for the '0' that appendWhole writes;
  // the two must agree or the padding would be off.
  const std::size_t wholeLen = units.size() > dec ? units.size() - dec : 1;
  const std::size_t bodyLen = dec > 0 ? dec + 1 : 0;
  const std::size_t signLen = r.negative ? 1 : 0;
  auto appendWhole = [&](std::string& out, bool grouping) {
    if (units.size() <= dec) {
      out.push_back('0');
      return;
    }
    for (std::size_t i = 0; i < wholeLen; ++i) {
      // A comma goes in wherever the digits still to come are a multiple of three: "1234567" gets
      // one before 2 and one before 5.
      if (grouping && i > 0 && (wholeLen - i) % 3 == 0) out.push_back(',');
      out.push_back(units[i]);
    }
  };
  auto appendBody = [&](std::string& out) {
    if (dec == 0) return;
    out.push_back('.');
    if (units.size() < dec) out.append(dec - units.size(), '0');
    out.append(units, units.size() > dec ? units.size() - dec : 0, std::string::npos);
  };

  std::string text;
  // The sign comes before the zeros and counts in the width, and there is no grouping: -5 in "n03"
  // gives "-05".
  if (np.zeroFill) {
    const std::size_t used = signLen + wholeLen + bodyLen;
    text.reserve(std::max(used, width));
    if (r.negative) text.push_back('-');
    if (used < width) text.append(width - used, '0');
    appendWhole(text, false);
    appendBody(text);
    return text;
  }
  // A value too wide for the picture keeps every digit: the text grows.
  const std::size_t len = signLen + wholeLen + (wholeLen - 1) / 3 + bodyLen;
  text.reserve(std::max(len, width));
  if (len < width) text.append(width - len, ' ');
  if (r.negative) text.push_back('-');
  appendWhole(text, true);
  appendBody(text);
  return text;
}

// Blanks and commas go wherever they stand, so "  -1,234.50" reaches textToReal as "-1234.50".
double unpicture(std::string_view text, std::string_view pic) {
  std::string plain;
  plain.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != ',') plain.push_back(c);
  return textToReal(plain);
}

// The rounded digits are read back as a decimal text instead of being divided by a power of ten,
// so the result is the double nearest to the rounded decimal: 1.005 at 2 places gives "101e-2",
// then 1.01.
double roundHalfAway(double value, int decimals) {
  if (decimals > 30) decimals = 30;
  if (decimals < -30) decimals = -30;
  detail::RoundedDecimal r = detail::roundDecimal(value, decimals);
  std::string t = (r.negative ? "-" : "") + r.units + "e" + std::to_string(-decimals);
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || !std::isfinite(v)) return 0;
  // Zero is returned without a minus sign.
  return v == 0 ? 0.0 : v;
}

std::string pictureDate(int32_t day, std::string_view pic) {
  if (day <= 0) return {};
  CivilDate c = civilDate(day);
  char sep = '/';
  if (!pic.empty()) {
    char last = pic.back();
    // The separator is the last character of the picture when it is one of these, with '_'
    // standing for a blank; otherwise it stays '/'.
    if (last == '.' || last == '-' || last == '_' || last == ' ' || last == ',')
      sep = last == '_' ? ' ' : last;
  }
  // The direct layout holds exactly two, two and four digits. A year such as 12345 would yield a
  // character that is no digit, so it takes the string path below, where the text grows.
  if (c.year >= 0 && c.year <= 9999 && c.day >= 0 && c.day <= 99 && c.month >= 0 && c.month <= 99) {
    const char text[10] = {static_cast<char>('0' + c.day / 10),
                           static_cast<char>('0' + c.day % 10),
                           sep,
                           static_cast<char>('0' + c.month / 10),
                           static_cast<char>('0' + c.month % 10),
                           sep,
                           static_cast<char>('0' + c.year / 1000),
                           static_cast<char>('0' + c.year / 100 % 10),
                           static_cast<char>('0' + c.year / 10 % 10),
                           static_cast<char>('0' + c.year % 10)};
    return std::string(text, sizeof text);
  }
  std::string y = std::to_string(c.year);
  if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
  return twoDigits(c.day) + sep + twoDigits(c.month) + sep + y;
}

std::string pictureTime(int32_t seconds, std::string_view pic) {
  char sep = ':';
  if (!pic.empty() && pic.back() == '.') sep = '.';
  // A negative time (a difference of two clock readings across midnight) is
  // shown with a leading minus and its size.
  long long s = seconds;
  std::string sign;
  if (s < 0) {
    sign = "-";
    s = -s;
  }
  // Hours do not wrap at 24: 90000 seconds give "25:00:00", and -3661 gives "-01:01:01".
  long long h = s / 3600;
  int m = static_cast<int>(s % 3600 / 60);
  int ss = static_cast<int>(s % 60);
  std::string hh = std::to_string(h);
  if (hh.size() < 2) hh.insert(0, 1, '0');
  return sign + hh + sep + twoDigits(m) + sep + twoDigits(ss);
}

std::string pictureText(std::string_view text, std::string_view pic) {
  std::size_t i = 0;
  if (i < pic.size() && pic[i] == '@') ++i;
  if (i < pic.size() && (pic[i] == 's' || pic[i] == 'S')) ++i;
  // "s12" and "@s12" both give 12; a picture without digits gives 0.
  int width = readInt(pic, i);
  return fixed(text, static_cast<std::size_t>(width));
}

std::string picturePage(int page) { return "Página " + std::to_string(page); }

}  // namespace srfs4
