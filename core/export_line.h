// Reading an export line back: the one parser of the file's "|"-separated
// fields, for every reader of the export (the workbook, the web table, the
// explanation, the demo, the history's stored figures, the tests). Plain
// text, on the ground floor, so that any floor may read a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace srfs4 {

// The fields of one line as written, blanks kept: every field ends with "|"
// ("a|b|" gives {"a", "b"}); a last piece without its "|" is a field too
// when it is not empty. A CR (or CR LF) at the end is not part of the line.
std::vector<std::string> exportFields(std::string_view line);

// Field `column` (0-based) of a line, blanks kept, without splitting the
// rest; empty when the line has fewer fields.
std::string_view exportField(std::string_view line, std::size_t column);

// A field without the blanks around it (the numbers are right-aligned).
std::string_view trimmedField(std::string_view field);

}  // namespace srfs4
