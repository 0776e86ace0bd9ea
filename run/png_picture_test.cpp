// Page pictures written as PNG: the pixels read back are the ones drawn,
// and a writer that stops taking bytes ends the picture with a reason.
#include "run/png_picture.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace srfs4 {
namespace {

// A picture with every channel at work: bands of colour, a gradient and text.
cairo_surface_t* drawnPicture(int width, int height) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, width, height);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.1, 0.3);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.1, 0.6, 0.95);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, width / 4.0, 0, width / 2.0, height);
  cairo_fill(cr);
  // The context holds its own reference to the pattern since cairo_set_source, so only ours is
  // dropped.
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 0.55, 0.62, 0.75);
  cairo_rectangle(cr, 1, height / 3.0, width - 2, 3);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 2, height - 3);
  cairo_set_font_size(cr, 11);
  cairo_show_text(cr, "Página 1 de 7.039");
  cairo_destroy(cr);
  // pixel reads the surface's memory directly, so the drawing must be finished there. The caller
  // destroys the returned surface.
  cairo_surface_flush(image);
  return image;
}

// The colour of one pixel as 0xRRGGBB. The top byte is masked off because RGB24 leaves it
// undefined, and two equal pictures could differ there.
uint32_t pixel(cairo_surface_t* image, int x, int y) {
  const unsigned char* row =
      cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  uint32_t p;
  std::memcpy(&p, row + 4 * x, sizeof p);
  return p & 0x00FFFFFF;
}

// The position in a PNG held in memory; bytes is borrowed and must outlive the reading.
struct Reading {
  const std::string* bytes;
  std::size_t at = 0;
};

// Cairo's read callback: it delivers exactly the length asked for or fails. A PNG cut short
// therefore shows up as an error status on the surface, not as missing rows.
cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reading*>(closure);
  if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

TEST(PngPicture, ThePixelsReadBackAreTheOnesDrawn) {
  // The odd width 37 gives rows of 111 bytes, not a multiple of four, and 1x1 is the smallest
  // picture, so a mix-up of stride and row length would show.
  struct Case {
    int width, height;
  } cases[] = {{1100, 850}, {37, 23}, {1, 1}};
  for (const Case& c : cases) {
    cairo_surface_t* image = drawnPicture(c.width, c.height);
    std::string bytes;
    std::string why = writePng(image, [&](std::string_view b) {
      bytes.append(b);
      return true;
    });
    ASSERT_EQ(why, "") << c.width << "x" << c.height;
    ASSERT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    Reading reading{&bytes};
    cairo_surface_t* back = cairo_image_surface_create_from_png_stream(readBytes, &reading);
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS) << c.width << "x" << c.height;
    ASSERT_EQ(cairo_image_surface_get_width(back), c.width);
    ASSERT_EQ(cairo_image_surface_get_height(back), c.height);
    // Differences are counted so that a broken encoder gives one number per size, not up to
    // 935,000 messages for 1100x850.
    int differing = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (pixel(back, x, y) != pixel(image, x, y)) ++differing;
    EXPECT_EQ(differing, 0) << c.width << "x" << c.height;
    cairo_surface_destroy(back);
    cairo_surface_destroy(image);
  }
}

TEST(PngPicture, AWriterThatStopsTakingBytesEndsThePicture) {
  cairo_surface_t* image = drawnPicture(300, 200);
  // Three moments of refusal: 0 refuses the very first bytes, 8 has room for just the PNG
  // signature, and 5000 stops further on. The last case holds only while the drawn picture takes
  // more than 5000 bytes as PNG, so a simpler drawing could break it.
  for (std::size_t takes : {std::size_t{0}, std::size_t{8}, std::size_t{5000}}) {
    std::size_t taken = 0;
    std::string why = writePng(image, [&](std::string_view b) {
      // A piece is taken whole or refused whole, as the writer's contract has it.
      if (taken + b.size() > takes) return false;
      taken += b.size();
      return true;
    });
    EXPECT_NE(why.find("could not be written"), std::string::npos) << takes << ": " << why;
  }
  cairo_surface_destroy(image);
}

TEST(PngPicture, OnlyPicturesOf24BitColour) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  bool called = false;
  // The assignment both records the call and returns true, so a refusal can come only from the
  // format check, before any byte is written.
  std::string why = writePng(image, [&](std::string_view) { return called = true; });
  EXPECT_NE(why, "");
  EXPECT_FALSE(called);
  cairo_surface_destroy(image);
}

}  // namespace
}  // namespace srfs4
