// The texts of a report band and how they are fitted at their positions.
// Positions are in thousandths of an inch from the band's left and top, as
// the report layout gives them. A text never reaches the next text on its
// line: an amount (a date or a time too) is right-aligned in its field (its
// picture's width, cut at the next text less a gap) and may start left of
// its position down to the previous text's extent; a text that still does
// not fit is set smaller.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/drawing_turn.h"

namespace srfs4 {

// A font as the controls use it.
struct Font {
  std::string face = "Liberation Sans";  // metric substitute for Arial
  double points = 8;
  bool bold = false, italic = false;
  uint32_t color = 0;  // 0xRRGGBB
};

// How a text stands at its position.
enum class Align { Left, Right, Center };

// One text of a band.
struct Text {
  double x = 0, y = 0;
  std::string text;
  Align align = Align::Left;
  double boxChars = 0;   // Right: the field's width in digit widths (its picture)
  double boxWidth = 0;   // Center: the width of the box it is centred in
  double clipWidth = 0;  // a box the text must stay in (0 = none)
  bool title = false;    // the report's title font
  double scale = 1;      // size relative to its font (headings of the summary page)
  bool bold = false;     // bold on top of the font's own style
};

// A text as it is drawn: its font and size after fitting, and its box.
struct Placed {
  double left = 0, top = 0;  // in the band: the box of its ink and advance
  double width = 0, height = 0;
  double penX = 0;   // where the drawing of the text starts
  std::string text;  // valid UTF-8
  Font font;         // points after fitting
};

// Space kept between two texts of a line.
constexpr double kTextGap = 60;
// Space kept between a text and the line under it.
constexpr double kLineGap = 8;
// No text is set smaller than this share of its size.
constexpr double kSmallestScale = 0.4;

// Font options for every surface: no hinting of metrics, so a text is as
// wide on the page picture as in the PDF and as measured.
void setReportFontOptions(cairo_t* cr);

// Selects the font and size of a placed text (units of thousandths of an inch).
void selectFont(cairo_t* cr, const Font& f);

// Fits the texts of one band (`width` wide) with the given fonts. Measuring
// is Cairo work: it is done holding the drawer's turn, which `turn`, when
// given, is told of at each band (core/drawing_turn.h).
class BandLayout {
 public:
  explicit BandLayout(const DrawingTurn* turn = nullptr);
  ~BandLayout();
  BandLayout(const BandLayout&) = delete;
  BandLayout& operator=(const BandLayout&) = delete;

  std::vector<Placed> place(const std::vector<Text>& texts, double width, const Font& font,
                            const Font& titleFont);

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  const DrawingTurn* turn_;
};

// Draws placed texts at (bandX, bandY).
void drawPlaced(cairo_t* cr, double bandX, double bandY, const std::vector<Placed>& texts);

}  // namespace srfs4
