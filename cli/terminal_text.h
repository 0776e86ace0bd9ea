// Text from the database shown on a terminal: control characters would be
// obeyed by the terminal (a name holding ESC [2J clears the screen, others
// move the cursor, retitle the window or rewrite what is shown), so they are
// shown escaped instead.
#pragma once

#include <string>
#include <string_view>

namespace srfs4::app {

// The text with every C0 control character (tab aside), DEL and C1 control
// character (U+0080 to U+009F, which some terminals obey as well) written as
// \xNN or \u00NN. The text must be valid UTF-8 (validUtf8).
std::string escapeControls(std::string_view text);

// A text of several lines (an explanation) as escapeControls shows each of
// its lines: the line ends stay line ends, everything else is escaped. Bytes
// that are not UTF-8 are shown as U+FFFD first (validUtf8).
std::string escapeControlsByLine(std::string_view text);

}  // namespace srfs4::app
