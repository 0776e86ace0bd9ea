// A page picture (a Cairo image surface of 24-bit colour) written as PNG.
// Cairo's own writer tries every row filter at zlib's default level; a page
// of a report is mostly white, so rows left unfiltered at level 3 come out as
// small and take a tenth of the time, and the picture is most of the time a
// page of the report takes. The pixels are the same.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>

namespace srfs4 {

// Writes `image` (CAIRO_FORMAT_RGB24) as an 8-bit RGB PNG through `write`,
// which returns false when the bytes cannot be taken. Returns "" when the
// whole picture was written, else why not (in English, libpng's words or
// that the bytes were refused).
std::string writePng(cairo_surface_t* image, const std::function<bool(std::string_view)>& write);

}  // namespace srfs4
