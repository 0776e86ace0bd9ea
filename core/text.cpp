// Fixed-length texts of the host: cutting, padding, comparing, and the
// host's conversions of texts and numbers into whole numbers.
#include "core/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/decimal_form.h"

namespace srfs4 {

std::string fixed(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string s(text);
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

std::string clip(std::string_view text) {
  auto n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

std::string upper(std::string_view text) {
  std::string s(text);
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 'a' + 'A');
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // UTF-8 Latin-1 small letters U+00E0..U+00FE (á é í ó ú ñ ü ...), except
      // the division sign U+00F7, have their capital 0x20 code points lower.
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) s[i + 1] = static_cast<char>(d - 0x20);
      ++i;
    }
  }
  return s;
}

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

bool sameText(std::string_view a, std::string_view b) { return clip(a) == clip(b); }

bool sameTextUpper(std::string_view a, std::string_view b) { return upper(clip(a)) == upper(clip(b)); }

namespace {

// The text as a plain decimal number (blanks around, optional sign, digits
// with at most one decimal point, at least one digit); nullopt otherwise.
bool plainNumber(std::string_view text, double& out) {
  std::optional<detail::NumberText> n = detail::splitNumberText(text);
  if (!n) return false;
  // from_chars is locale-independent; it refuses a leading '.', so give it a 0.
  std::string buf;
  if (n->body.front() == '.') buf = "0";
  buf.append(n->body);
  double v = 0;
  auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  if (res.ec != std::errc() || res.ptr != buf.data() + buf.size() || !std::isfinite(v)) return false;
  out = n->negative ? -v : v;
  if (out == 0) out = 0;  // no negative zero
  return true;
}

}  // namespace

double textToReal(std::string_view text) {
  double v = 0;
  return plainNumber(text, v) ? v : 0.0;
}

int textToLong(std::string_view text) {
  double v = textToReal(text);
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (v <= lo) return std::numeric_limits<int32_t>::min();
  if (v >= hi) return std::numeric_limits<int32_t>::max();
  return static_cast<int>(std::trunc(v));
}

namespace {
int saturate(double value, int lo, int hi) {
  if (!std::isfinite(value)) return std::isnan(value) ? 0 : (value > 0 ? hi : lo);
  if (value <= lo) return lo;
  if (value >= hi) return hi;
  return static_cast<int>(std::trunc(value));
}
}  // namespace

int toShort(double value) { return saturate(value, -32768, 32767); }

int toByte(double value) { return saturate(value, 0, 255); }

std::string sub(std::string_view text, std::size_t from, std::size_t count) {
  if (from == 0) from = 1;
  std::string_view rest = from - 1 < text.size() ? text.substr(from - 1) : std::string_view();
  return fixed(rest, count);
}

}  // namespace srfs4
