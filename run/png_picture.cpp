/*
 * Turns a Cairo RGB24 surface into PNG bytes and hands them to the caller's writer as libpng
 * produces them. writePng checks the surface and owns the row buffer, while encode drives libpng
 * with a PngTarget that the callbacks reach through libpng's error and I/O pointers. A refused
 * write travels from onWrite through png_error to onError, which keeps the message and jumps back
 * into encode; writePng then returns that text.
 */
#include "run/png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

namespace srfs4 {

namespace {

// What libpng's callbacks reach: the caller's writer and the first failure.
struct PngTarget {
  const std::function<bool(std::string_view)>* write;
  char why[200];
  png_structp png;
  png_infop info;
};

// libpng requires an error handler not to return, hence the jump to the setjmp in encode. An
// earlier message is kept, cut to 199 characters and a terminator.
void onError(png_structp png, png_const_charp message) {
  auto* t = static_cast<PngTarget*>(png_get_error_ptr(png));
  if (t->why[0] == '\0') std::snprintf(t->why, sizeof t->why, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* t = static_cast<PngTarget*>(png_get_io_ptr(png));
  bool taken = (*t->write)(std::string_view(reinterpret_cast<const char*>(data), length));
  if (!taken) png_error(png, "the picture's bytes could not be written");
}

void onFlush(png_structp) {}

// The rows through libpng. Only plain values live in this frame, which
// libpng leaves by longjmp on a failure.
bool encode(PngTarget* target, const unsigned char* pixels, int width, int height, int stride,
            unsigned char* row) {
  target->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, target, onError, onWarning);
  if (target->png == nullptr) return false;
  target->info = png_create_info_struct(target->png);
  // The null test comes first because png_jmpbuf needs a live png. Later libpng errors land here a
  // second time, with setjmp returning nonzero. The handles are read from target, in the caller's
  // frame, so they are still valid after the jump.
  if (target->info == nullptr || setjmp(png_jmpbuf(target->png))) {
    png_destroy_write_struct(&target->png, target->info != nullptr ? &target->info : nullptr);
    return false;
  }
  png_structp png = target->png;
  png_infop info = target->info;
  png_set_write_fn(png, target, onWrite, onFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Cairo keeps a pixel as one 32-bit word 0xXXRRGGBB in the machine's order.
    const unsigned char* line = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // memcpy reads the word without alignment or aliasing trouble. The shifts then give R, G, B
      // on either byte order: 0x00E61A4D becomes E6, 1A, 4D.
      uint32_t p;
      std::memcpy(&p, line + 4 * x, sizeof p);
      row[3 * x] = static_cast<unsigned char>(p >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(p >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(p);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&target->png, &target->info);
  return true;
}

}  // namespace

std::string writePng(cairo_surface_t* image, const std::function<bool(std::string_view)>& write) {
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    return std::string("Cairo: ") + cairo_status_to_string(cairo_surface_status(image));
  if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24)
    return "the picture is not of 24-bit colour";
  // Pending drawing must reach memory before the pixels are read directly.
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  // Allocated here, outside the frame that longjmp leaves, so its destructor runs on failure too.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  PngTarget target{&write, {}, nullptr, nullptr};
  if (encode(&target, cairo_image_surface_get_data(image), width, height,
             cairo_image_surface_get_stride(image), row.data()))
    return {};
  return target.why[0] != '\0' ? target.why : "libpng could not start";
}

}  // namespace srfs4
