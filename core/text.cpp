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

std::size_t utf8Sequence(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  const std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char d = byte(i + 1);
  if (n == 2 && c < 0xC2) return 0;  // overlong
  if (n == 3 && ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)))
    return 0;  // overlong, surrogate
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))) return 0;
  return n;
}

namespace {

// Bytes of the character at text[i]: a valid sequence, or one stray byte.
std::size_t characterBytes(std::string_view text, std::size_t i) {
  const std::size_t n = utf8Sequence(text, i);
  return n == 0 ? 1 : n;
}

// Byte offset where character number `count` (0-based) starts; text.size()
// when the text has no more characters. `seen` receives the characters passed.
std::size_t characterOffset(std::string_view text, std::size_t count, std::size_t& seen) {
  std::size_t i = 0;
  seen = 0;
  while (i < text.size() && seen < count) {
    // An ASCII byte is a character of its own: the common case, no decoding.
    i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : characterBytes(text, i);
    ++seen;
  }
  return i;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
  std::size_t seen = 0;
  characterOffset(text, text.size(), seen);
  return seen;
}

std::string cutText(std::string_view text, std::size_t count) {
  // A character is at least one byte: a text of no more bytes than `count`
  // has no more characters either.
  if (text.size() <= count) return std::string(text);
  std::size_t seen = 0;
  return std::string(text.substr(0, characterOffset(text, count, seen)));
}

std::string fixed(std::string_view text, std::size_t width) {
  std::size_t seen = 0;
  std::string s(text.substr(0, characterOffset(text, width, seen)));
  s.append(width - seen, ' ');
  return s;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string s(text);
  const std::size_t chars = characterCount(text);
  if (chars < width) s.append(width - chars, ' ');
  return s;
}

std::string validUtf8(std::string_view text) {
  // Valid runs are copied whole; only a byte that begins no sequence is
  // replaced. Most texts are valid (and ASCII): one scan and one copy.
  std::string out;
  std::size_t run = 0;  // start of the valid bytes not yet copied
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = utf8Sequence(text, i);
    if (n != 0) {
      i += n;
      continue;
    }
    if (out.empty()) out.reserve(text.size() + 2);
    out.append(text.substr(run, i - run));
    out += "\xEF\xBF\xBD";  // U+FFFD
    run = ++i;
  }
  if (run == 0) return std::string(text);
  out.append(text.substr(run));
  return out;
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

bool sameTextUpper(std::string_view a, std::string_view b) {
  return upper(clip(a)) == upper(clip(b));
}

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
  if (res.ec != std::errc() || res.ptr != buf.data() + buf.size() || !std::isfinite(v))
    return false;
  out = n->negative ? -v : v;
  if (out == 0) out = 0;  // no negative zero
  return true;
}

}  // namespace

bool isPlainNumber(std::string_view text) {
  double v = 0;
  return plainNumber(text, v);
}

double textToReal(std::string_view text) {
  double v = 0;
  return plainNumber(text, v) ? v : 0.0;
}

double textToRealScaled(std::string_view text, int exp10) {
  std::optional<detail::NumberText> n = detail::splitNumberText(text);
  if (!n) return 0;
  // digits x 10^(exp10 - decimals), read by from_chars: correctly rounded
  // from the whole decimal, however many digits it has.
  std::string buf(n->whole);
  buf.append(n->fraction);
  buf += "e" +
         std::to_string(static_cast<long long>(exp10) - static_cast<long long>(n->fraction.size()));
  double v = 0;
  auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
  if (res.ec != std::errc() || res.ptr != buf.data() + buf.size() || !std::isfinite(v)) return 0;
  if (n->negative) v = -v;
  return v == 0 ? 0 : v;  // no negative zero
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
  std::size_t seen = 0;
  const std::size_t start = characterOffset(text, from - 1, seen);
  return fixed(text.substr(start), count);
}

}  // namespace srfs4
