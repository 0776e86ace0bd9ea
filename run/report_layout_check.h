// The overlap test of laid-out texts, shared by the report's and the
// supports' tests: every text of a band, measured with Cairo on its own,
// stays clear of every other text on its line and inside the band.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/report_layout.h"

namespace srfs4 {

// A text's box as Cairo measures it on its own: the advance of the text
// and the height of its font, at the placed size.
struct Box {
  double left, right, top, bottom;
  std::string text;
};

class Measure {
 public:
  Measure() {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cr_ = cairo_create(surface_);
    setReportFontOptions(cr_);
  }
  ~Measure() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Box box(const Placed& p) {
    selectFont(cr_, p.font);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, p.text.c_str(), &te);
    // The ink may reach past the advance (italics): the wider of the two.
    double right = std::max(p.penX + te.x_advance, p.penX + te.x_bearing + te.width);
    double left = std::min(p.penX, p.penX + te.x_bearing);
    return {left, right, p.top, p.top + fe.ascent + fe.descent, p.text};
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Texts closer than this on a line touch.
constexpr double kTouch = 20;

// Every pair of texts of the band apart, every text inside the band.
inline void expectClear(const std::string& band, const std::vector<Placed>& placed, double width) {
  Measure m;
  std::vector<Box> boxes;
  for (const Placed& p : placed) boxes.push_back(m.box(p));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& a = boxes[i];
    EXPECT_GE(a.left, -1) << band << ": '" << a.text << "' starts left of the band";
    EXPECT_LE(a.right, width + 1) << band << ": '" << a.text << "' ends right of the band";
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& b = boxes[j];
      bool sameLine = a.top < b.bottom && b.top < a.bottom;
      bool apart = a.right + kTouch <= b.left || b.right + kTouch <= a.left;
      EXPECT_TRUE(!sameLine || apart)
          << band << ": '" << a.text << "' [" << a.left << ", " << a.right << "] and '" << b.text
          << "' [" << b.left << ", " << b.right << "] overlap or touch";
    }
  }
}

}  // namespace srfs4
