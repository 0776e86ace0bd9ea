// The export line's fields.
#include "core/export_line.h"

namespace srfs4 {

namespace {

// Drops at most one LF and then one CR, in that order, so "a|\r\n" and "a|\r" both become "a|".
// Both readers below start here and so count the same fields.
std::string_view withoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::vector<std::string> exportFields(std::string_view line) {
  line = withoutLineEnd(line);
  std::vector<std::string> fields;
  std::size_t start = 0;
  // In "a|b|" the last bar moves start to 4, the line's size, so no empty field follows it.
  while (start < line.size()) {
    std::size_t bar = line.find('|', start);
    if (bar == std::string_view::npos) bar = line.size();
    fields.emplace_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  return fields;
}

// The view points into the caller's text, which must outlive it.
std::string_view exportField(std::string_view line, std::size_t column) {
  line = withoutLineEnd(line);
  std::size_t start = 0;
  for (std::size_t i = 0; i < column; ++i) {
    start = line.find('|', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  if (start >= line.size()) return {};
  std::size_t end = line.find('|', start);
  return line.substr(start, (end == std::string_view::npos ? line.size() : end) - start);
}

std::string_view trimmedField(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  // Without this return, npos as the start would make substr throw.
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

}  // namespace srfs4
