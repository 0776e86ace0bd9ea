// JSON writing for the web process.
#include "server/web_json.h"

#include <cstdio>

#include "core/text.h"

namespace srfs4::app {

// Walks the text one UTF-8 sequence at a time: utf8Sequence gives the length of the one starting
// at i, and 0 where none is valid. Longer sequences are copied as they are; only single bytes
// reach the switch.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = utf8Sequence(text, i);
    if (n == 0) {
      out += "\\ufffd";
      // Only the one byte is skipped, so reading resumes at the very next one: an invalid byte
      // between "a" and "b" leaves both letters in place.
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '<':
        out += "\\u003c";
        break;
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

std::string jsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",";
    out += values[i];
  }
  return out + "]";
}

void JsonObject::add(std::string_view name, const std::string& json) {
  // body_ starts as "{", so a size above 1 means a member is there already and needs a comma.
  if (body_.size() > 1) body_ += ",";
  body_ += jsonString(name);
  body_ += ":";
  body_ += json;
}

}  // namespace srfs4::app
