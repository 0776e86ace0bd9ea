/*
 * A byte scanner that turns control characters into visible text, and a wrapper that repairs the
 * UTF-8 of the whole text once, then hands the scanner one line at a time so that it never meets a
 * line feed.
 */
#include "cli/terminal_text.h"

#include <cstdio>

#include "core/text.h"

namespace srfs4::app {

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char code[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F in UTF-8: C2 80 .. C2 9F.
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
      out += code;
      // The second byte is already part of the escape; left in, it would be copied raw on the next
      // turn.
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string escapeControlsByLine(std::string_view text) {
  const std::string valid = validUtf8(text);
  std::string out;
  out.reserve(valid.size());
  std::size_t start = 0;
  while (start < valid.size()) {
    std::size_t end = valid.find('\n', start);
    if (end == std::string::npos) end = valid.size();
    out += escapeControls(std::string_view(valid).substr(start, end - start));
    if (end < valid.size()) out.push_back('\n');
    // After a last line without a line feed, this passes the size and ends the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace srfs4::app
