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
// written.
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

template <typename... Pieces>
void trace(Run& r, const Pieces&... pieces) {
  if (r.traceFlag == 1) writeLine(r, line(pieces...));
}

template <typename... Pieces>
void always(Run& r, const Pieces&... pieces) {
  writeLine(r, line(pieces...));
}

template <typename... Pieces>
void traceDirect(Run& r, const Pieces&... pieces) {
  if (r.traceFlag == 1) addLineDirect(r, line(pieces...));
}

template <typename... Pieces>
void direct(Run& r, const Pieces&... pieces) {
  addLineDirect(r, line(pieces...));
}

// Date pieces of trace lines (dd.mm.yyyy), formatted when the line is built.
inline DatePiece D6(double day) { return {static_cast<int32_t>(day), "D6."}; }
inline DatePiece d6(double day) { return {static_cast<int32_t>(day), "d6."}; }

}  // namespace srfs4
