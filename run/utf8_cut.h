// Cutting a text to a number of characters without splitting a UTF-8
// sequence: the host's fixed-length fields count characters, and a cut in
// the middle of "Ñ" would leave a text that a database may refuse.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace srfs4 {

// The first `chars` characters of the text (code points of UTF-8; a stray
// byte counts as one character).
inline std::string cutChars(std::string_view text, std::size_t chars) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (count == chars) return std::string(text.substr(0, i));
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    std::size_t j = i + 1;
    while (j < text.size() && j < i + len &&
           (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80)
      ++j;
    i = j;
    ++count;
  }
  return std::string(text);
}

}  // namespace srfs4
