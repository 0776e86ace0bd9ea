// An export text as the tests read it: split by the program's own parser of
// export lines, its fields found by column title, never by position.
#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export_line.h"
#include "run/export_columns.h"

namespace srfs4::testing {

// The position of a column of the export; a title the table does not know
// fails the test.
inline std::size_t exportColumn(std::string_view title) {
  const std::size_t c = columnOf(title);
  EXPECT_LT(c, exportColumns().size()) << "no export column \"" << title << "\"";
  return c;
}

// The lines of an export text (CR LF or LF ends each; the last may lack it).
inline std::vector<std::string> exportTextLines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string l = text.substr(start, nl - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(std::move(l));
    start = nl + 1;
  }
  return out;
}

// The fields of the employee's line (blanks kept); nullopt when the text
// has no line of that code.
inline std::optional<std::vector<std::string>> exportRowOf(const std::string& text,
                                                           std::string_view code) {
  const std::vector<std::string> lines = exportTextLines(text);
  const std::size_t at = columnOf("EMPLEADO");
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (exportField(lines[i], at) == code) return exportFields(lines[i]);
  return std::nullopt;
}

// The field under `title` of the employee's line, blanks around it removed;
// nullopt when there is no such line.
inline std::optional<std::string> exportValue(const std::string& text, std::string_view code,
                                              std::string_view title) {
  const std::size_t c = exportColumn(title);
  std::optional<std::vector<std::string>> row = exportRowOf(text, code);
  if (!row) return std::nullopt;
  return c < row->size() ? std::string(trimmedField((*row)[c])) : std::string();
}

// The export text is the expected one byte for byte; when it is not, each
// field that differs is named by its line's code and its column's title.
inline void expectSameExport(const std::string& actual, const std::string& expected) {
  EXPECT_EQ(actual, expected);
  if (actual == expected) return;
  const std::vector<std::string> got = exportTextLines(actual), want = exportTextLines(expected);
  const std::vector<std::string> titles =
      want.empty() ? std::vector<std::string>() : exportFields(want[0]);
  for (std::size_t i = 0; i < got.size() || i < want.size(); ++i) {
    if (i >= got.size() || i >= want.size()) {
      ADD_FAILURE() << "line " << i + 1 << " only in the "
                    << (i >= got.size() ? "expected" : "written") << " text";
      continue;
    }
    const std::vector<std::string> g = exportFields(got[i]), w = exportFields(want[i]);
    for (std::size_t c = 0; c < g.size() || c < w.size(); ++c) {
      const std::string gc = c < g.size() ? g[c] : "(none)", wc = c < w.size() ? w[c] : "(none)";
      if (gc == wc) continue;
      ADD_FAILURE() << "line " << i + 1 << " (" << (w.empty() ? "" : w[0]) << "), column "
                    << (c < titles.size() ? titles[c] : std::to_string(c + 1)) << ": written '"
                    << gc << "', expected '" << wc << "'";
    }
  }
}

}  // namespace srfs4::testing
