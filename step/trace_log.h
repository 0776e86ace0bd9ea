// The trace log: lines in the log table RRU, the trace flag, the writer step
// and its failure handling, direct adds, and the web progress lines of RRUI.
//
//   trace(r, pieces...)        when the trace flag is 1, through the writer
//   always(r, pieces...)       whatever the flag, through the writer
//   traceDirect(r, pieces...)  when the flag is 1, added directly (failure ignored)
//   direct(r, pieces...)       whatever the flag, added directly (failure ignored)
//   progress(r, text)          added directly to RRUI
//
// Pieces are joined by core/trace_format.h; a line is built only when it is
// written, in a buffer the run keeps.
#pragma once

#include <string>
#include <string_view>

#include "core/picture.h"
#include "core/run.h"
#include "core/trace_format.h"

namespace srfs4 {

// The writer step: adds the line to RRU; on failure, in a web run the error
// text, " RRU " and the file-error text are added in its place; in an
// interactive run a stop message lets the user end or continue.
void writeLine(Run& r, std::string_view text);

// Adds the line to RRU; a failure is not checked.
void addLineDirect(Run& r, std::string_view text);

// Adds the line to RRUI; a failure is not checked.
void progress(Run& r, std::string_view text);

namespace detail {
// Builds the line in the run's buffer (no allocation once it has grown) and
// hands it to `add`. A line written meanwhile, by the reaction to a failed
// write, finds the buffer taken and builds in one of its own.
template <typename... Pieces>
void addBuilt(Run& r, void (*add)(Run&, std::string_view), const Pieces&... pieces) {
  std::string text = std::move(r.lineText);
  text.clear();
  (appendPiece(text, pieces), ...);
  add(r, text);
  r.lineText = std::move(text);
}
}  // namespace detail

template <typename... Pieces>
void trace(Run& r, const Pieces&... pieces) {
  if (r.traceFlag == 1) detail::addBuilt(r, writeLine, pieces...);
}

template <typename... Pieces>
void always(Run& r, const Pieces&... pieces) {
  detail::addBuilt(r, writeLine, pieces...);
}

template <typename... Pieces>
void traceDirect(Run& r, const Pieces&... pieces) {
  if (r.traceFlag == 1) detail::addBuilt(r, addLineDirect, pieces...);
}

template <typename... Pieces>
void direct(Run& r, const Pieces&... pieces) {
  detail::addBuilt(r, addLineDirect, pieces...);
}

// Date pieces of trace lines (dd.mm.yyyy), formatted when the line is built.
inline DatePiece D6(double day) { return {static_cast<int32_t>(day), "D6."}; }
inline DatePiece d6(double day) { return {static_cast<int32_t>(day), "d6."}; }

}  // namespace srfs4
