// JSON writing for the web process.
#include "app/web_json.h"

#include <cstdio>

namespace srfs4::app {

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  // The high bits of the lead byte give the length: C3 >> 5 is 6, so two bytes. A stray
  // continuation byte such as B1 fits no case and gives 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // Must precede the loop, which would otherwise read past the end of a sequence cut short.
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;                                  // overlong
  if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;           // overlong
  if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;          // surrogates
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && byte(i + 1) < 0x90) || (c == 0xF4 && byte(i + 1) >= 0x90)))
    return 0;
  return n;
}

}  // namespace

// Invalid input never fails: each bad byte becomes the replacement character and scanning resumes
// at the next byte, so later valid text survives.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = utf8Length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Escaped so that a text holding a closing script tag cannot end a script element if the
      // JSON is placed inside HTML.
      case '<': out += "\\u003c"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out + "\"";
}

// The values must already be JSON; they are joined without quoting, so plain texts go through
// jsonString first.
std::string jsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",";
    out += values[i];
  }
  return out + "]";
}

void JsonObject::add(std::string_view name, const std::string& json) {
  if (body_.size() > 1) body_ += ",";
  body_ += jsonString(name);
  body_ += ":";
  body_ += json;
}

}  // namespace srfs4::app
