// Fitting the texts of a band: measured with Cairo in the band's own units.
#include "run/report_layout.h"

#include <algorithm>

#include "core/text.h"

namespace srfs4 {

namespace {

struct Measured {
  double width = 0, height = 0, ascent = 0, digit = 0;
  double overhang = 0;  // ink left of the pen position (italics), >= 0
  Font font;
  std::string text;
};

bool overlapVertically(const Text& a, const Measured& ma, const Text& b, const Measured& mb) {
  return a.y < b.y + mb.height && b.y < a.y + ma.height;
}

}  // namespace

void setReportFontOptions(cairo_t* cr) {
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

void selectFont(cairo_t* cr, const Font& f) {
  cairo_select_font_face(cr, f.face.c_str(),
                         f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, f.points * 1000.0 / 72.0);
}

BandLayout::BandLayout(const DrawingTurn* turn) : turn_(turn) {
  if (turn_ != nullptr) turn_->noteDrawing();
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cr_ = cairo_create(surface_);
  setReportFontOptions(cr_);
}

BandLayout::~BandLayout() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

std::vector<Placed> BandLayout::place(const std::vector<Text>& texts, double width,
                                      const Font& font, const Font& titleFont) {
  if (turn_ != nullptr) turn_->noteDrawing();
  std::vector<Measured> m(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    Measured& mi = m[i];
    mi.font = t.title ? titleFont : font;
    mi.font.points *= t.scale;
    mi.font.bold = mi.font.bold || t.bold;
    // Cairo takes UTF-8 only: a text with other bytes would stop the drawing.
    mi.text = validUtf8(t.text);
    selectFont(cr_, mi.font);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    cairo_text_extents_t te, digit;
    cairo_text_extents(cr_, mi.text.c_str(), &te);
    cairo_text_extents(cr_, "0", &digit);
    // The box holds the advance and the ink, which italics push past it.
    mi.overhang = std::max(0.0, -te.x_bearing);
    mi.width = std::max(te.x_advance, te.x_bearing + te.width) + mi.overhang;
    mi.height = fe.ascent + fe.descent;
    mi.ascent = fe.ascent;
    mi.digit = digit.x_advance;
  }

  // Top to bottom: a text as tall as to reach the next line under it (a
  // larger replacement font) is set smaller first.
  auto span = [&](std::size_t j, double& from, double& to) {
    const Text& t = texts[j];
    if (t.align == Align::Right) {
      to = t.x + t.boxChars * m[j].digit;
      from = std::min(t.x, to - m[j].width);
    } else {
      from = t.x;
      to = t.x + (t.align == Align::Center ? t.boxWidth : m[j].width);
    }
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (m[i].text.empty()) continue;
    double fromI = 0, toI = 0;
    span(i, fromI, toI);
    double room = m[i].height;
    for (std::size_t j = 0; j < texts.size(); ++j) {
      if (j == i || m[j].text.empty() || texts[j].y <= texts[i].y) continue;
      double fromJ = 0, toJ = 0;
      span(j, fromJ, toJ);
      if (fromJ < toI && fromI < toJ) room = std::min(room, texts[j].y - texts[i].y - kLineGap);
    }
    if (room < m[i].height) {
      double scale = std::max(kSmallestScale, room / m[i].height);
      m[i].font.points *= scale;
      m[i].width *= scale;
      m[i].height *= scale;
      m[i].ascent *= scale;
      m[i].digit *= scale;
      m[i].overhang *= scale;
    }
  }

  // Right to left: each text ends a gap before the text that follows it on
  // its line as that one is placed. An amount is right-aligned in its field
  // and may start left of its position, as far as the previous text's own
  // extent allows.
  auto naturalEnd = [&](std::size_t j) {
    const Text& t = texts[j];
    if (t.align == Align::Right) return t.x + std::max(t.boxChars * m[j].digit, 0.0);
    if (t.align == Align::Center) return t.x + t.boxWidth;
    return t.x + m[j].width;
  };
  std::vector<std::size_t> order(texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return texts[a].x > texts[b].x; });
  std::vector<Placed> placed(texts.size());
  std::vector<bool> done(texts.size(), false);
  for (std::size_t i : order) {
    const Text& t = texts[i];
    const Measured& mi = m[i];
    double limit = width;
    double leftBound = 0;
    for (std::size_t j = 0; j < texts.size(); ++j) {
      if (j == i || m[j].text.empty() || !overlapVertically(t, mi, texts[j], m[j])) continue;
      if (done[j])
        limit = std::min(limit, placed[j].left - kTextGap);
      else if (texts[j].x < t.x)
        leftBound = std::max(leftBound, naturalEnd(j) + kTextGap);
    }
    if (t.clipWidth > 0) limit = std::min(limit, t.x + t.clipWidth);

    double right = 0, available = 0;
    if (t.align == Align::Right) {
      right = std::min(t.x + t.boxChars * mi.digit, limit);
      available = right - std::min(leftBound, t.x);
    } else if (t.align == Align::Center) {
      right = std::min(t.x + t.boxWidth, limit);
      available = right - t.x;
    } else {
      available = limit - t.x;
    }
    double scale = 1;
    if (mi.width > available && mi.width > 0)
      scale = std::max(kSmallestScale, std::max(available, 0.0) / mi.width);

    Placed& p = placed[i];
    p.text = mi.text;
    p.font = mi.font;
    p.font.points *= scale;
    p.width = mi.width * scale;
    p.height = mi.height * scale;
    // A text set smaller keeps the baseline of its line.
    p.top = t.y + mi.ascent * (1 - scale);
    p.left = t.align == Align::Right    ? right - p.width
             : t.align == Align::Center ? t.x + (right - t.x - p.width) / 2
                                        : t.x;
    p.penX = p.left + mi.overhang * scale;
    done[i] = true;
  }
  std::vector<Placed> out;
  out.reserve(placed.size());
  for (Placed& p : placed)
    if (!p.text.empty()) out.push_back(std::move(p));
  return out;
}

void drawPlaced(cairo_t* cr, double bandX, double bandY, const std::vector<Placed>& texts) {
  for (const Placed& p : texts) {
    cairo_save(cr);
    selectFont(cr, p.font);
    uint32_t rgb = p.font.color;
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_move_to(cr, bandX + p.penX, bandY + p.top + fe.ascent);
    cairo_show_text(cr, p.text.c_str());
    cairo_restore(cr);
  }
}

}  // namespace srfs4
