// The printed report drawn with Cairo: a PDF for printing and one PNG picture
// per page for the preview page list. Positions are in thousandths of an
// inch, as the report layout gives them; each text is placed by its left and
// top. Amounts are right-aligned in a box as wide as their picture's digits.
//
// Cairo's status is checked after every page and when the PDF is closed: a
// drawing that failed (a text Cairo refused, a full disk) ends the report,
// which is then not kept, and the run says so (r.outputFailure). Every file
// goes through an OutputFile: complete under its name, or not there.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/picture.h"
#include "core/text.h"
#include "run/output_file.h"
#include "run/report.h"

namespace srfs4 {

namespace {

// The page: 11 x 8.5 inches; the layout places texts up to 10.8 inches from
// the left edge, so the report's paper is the wide letter sheet.
constexpr double kPageWidth = 11000, kPageHeight = 8500;
constexpr double kBodyX = 167, kBodyY = 1969, kBodyHeight = 6208, kBodyHeightLandscape = 6490;
constexpr double kHeaderX = 167, kHeaderY = 240;
constexpr double kDetailHeight = 427;
constexpr double kPointsPerUnit = 72.0 / 1000.0;  // PDF user space is in points
constexpr double kPixelsPerUnit = 100.0 / 1000.0; // page pictures at 100 dpi

// A font as the controls use it.
struct Font {
  std::string face = "Liberation Sans";  // metric substitute for Arial
  double points = 8;
  bool bold = false, italic = false;
  uint32_t color = 0;  // 0xRRGGBB
};

// How a text stands at its position.
enum class Align { Left, Right };

// One text of a band: where, what, how wide its box (Right: the box the text
// is right-aligned in; 0 = as wide as the text).
struct Text {
  double x, y;
  std::string text;
  Align align = Align::Left;
  double boxChars = 0;    // width of the box in digit widths (amounts)
  double clipWidth = 0;   // a box that cuts the text (0 = none)
  double clipHeight = 0;
  bool title = false;     // the report's title font
};

// Page-header values, taken when the page starts.
struct HeaderValues {
  std::string empresa, fecha, fi, ff, usuario, hora, uvt, ano;
};

// An amount's text for the report: the number read from its text through
// the source picture, printed in the detail picture (leading blanks dropped:
// the text is right-aligned in its box).
std::string amount(const std::string& text, std::string_view source, std::string_view output) {
  std::string s = picture(unpicture(text, source), output);
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// Characters of a picture's width ("n15" -> 15, "n-14.2b" -> 14, "n5.2" -> 5).
double pictureChars(std::string_view pic) {
  double n = 0;
  for (char c : pic) {
    if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    else if (c == '.') break;
  }
  return n;
}

Text amountText(double x, double y, const std::string& value, std::string_view source,
                std::string_view output) {
  return Text{x, y, amount(value, source, output), Align::Right, pictureChars(output)};
}

Text plain(double x, double y, std::string text) { return Text{x, y, std::move(text)}; }

std::vector<Text> detailTexts(const Run& r) {
  const RPT_Texts& p = r.RPT;
  std::vector<Text> t;
  t.push_back(plain(73, 0, clip(pictureText(r.EMP.EMPLEADO, "s12"))));
  t.push_back(plain(896, 0, clip(pictureText(r.LOC.APENMB, "s30"))));
  t.push_back(plain(3229, 0, clip(pictureText(r.LOC.PROCEDIMTO, "s1"))));
  t.push_back(plain(3521, 0, clip(pictureText(r.LOC.PROCEDIMTO2, "s1"))));
  t.push_back(amountText(3917, 0, p.RFTE_ANT, "n7.2", "n5.2"));
  t.push_back(amountText(4250, 0, p.RFTE_ACT, "n7.2", "n5.2"));
  t.push_back(amountText(4604, 0, p.SALARIO, "n13.2", "N15"));
  t.push_back(amountText(5563, 0, p.DED_STP, "n12", "N15"));
  t.push_back(amountText(6521, 0, p.DED_OBL, "n12", "N15"));
  t.push_back(amountText(7448, 0, p.BASESAL, "n-14.2b", "N13"));
  t.push_back(amountText(8281, 0, p.VAR_VIV, "n12", "n12"));
  t.push_back(amountText(9042, 0, p.VAR_SAL, "n12", "n12"));
  t.push_back(amountText(9802, 0, p.VAR_DEP, "n12", "n12"));
  t.push_back(amountText(2896, 156, p.BASE_GRAVA, "n15", "n15"));
  t.push_back(amountText(3813, 156, p.SLR_EXN, "n13.2", "n12"));
  t.push_back(amountText(4583, 156, p.DEDTOTAL, "n15", "n15"));
  t.push_back(amountText(5500, 156, p.TOPEDEDF, "n15", "n15"));
  t.push_back(amountText(6385, 156, p.TOTALDEDUC, "n15", "n15"));
  t.push_back(amountText(7313, 156, p.BASE_GRAV, "n15", "n15"));
  t.push_back(amountText(8229, 156, p.BASE_GRAVM, "n15", "n13"));
  t.push_back(amountText(9021, 156, p.BASE, "n-14.2b", "n9.2b"));
  t.push_back(plain(9604, 156, pictureDate(r.EMP.F_ANTIGUEDAD, "d6.")));
  t.push_back(amountText(10198, 156, p.DENOM_1, "n7.2", "n5.2"));
  return t;
}

HeaderValues headerValues(const Run& r) {
  HeaderValues h;
  h.empresa = clip(pictureText(r.GLO.EMPRESA, "s40"));
  h.fecha = pictureDate(r.GLO.FECHA, "d6.");
  h.fi = pictureDate(r.GLO.F_I, "d6.");
  h.ff = pictureDate(r.GLO.F_F, "d6.");
  h.usuario = clip(pictureText(r.GLO.USUARIO, "s12"));
  h.hora = pictureTime(r.GLO.HORA, "t4.");
  h.uvt = amount(picture(r.RetVlrUVT, "n10.2"), "n10.2", "n10.2");
  h.ano = clip(pictureText(r.SYF.ANO, "s4"));
  return h;
}

std::vector<Text> headerTexts(const HeaderValues& h, int page) {
  std::vector<Text> t = {
      plain(115, 21, h.empresa),
      plain(9396, 21, picturePage(page)),
      Text{4250, 42, "Cálculo Semestral de Retención en la Fuente", Align::Left, 0, 0, 0, true},
      plain(115, 198, "Sistema - Karvel"),
      plain(9302, 198, "Fecha :"),
      plain(9656, 198, h.fecha),
      plain(4448, 333, "Del :"),
      plain(4750, 333, h.fi),
      plain(5615, 333, "Al :"),
      plain(5865, 333, h.ff),
      plain(115, 365, "Ref - SRFS4"),
      Text{1583, 365, h.usuario, Align::Left, 0, 1563, 135},
      plain(9365, 365, "Hora :"),
      plain(9656, 365, h.hora),
      plain(4302, 500, "Valor UVT :"),
      Text{4948, 500, h.uvt, Align::Right, 10},
      plain(5677, 500, "Para el Año :"),
      plain(6417, 500, h.ano),
  };
  struct Caption {
    double y, x;
    const char* text;
  };
  static constexpr Caption kCaptions[] = {
      {896, 3146, "Procedimiento"}, {896, 3990, "Porcentaje"}, {896, 5667, "Ded. sin Tope"},
      {896, 6604, "Ded. con Tope"}, {896, 8667, "Variables y/o Deducciones"},
      {1052, 73, "Empleado"}, {1052, 896, "Apellidos         Nombre"}, {1052, 3198, "Ant."},
      {1052, 3490, "Act."}, {1052, 3990, "Ant."}, {1052, 4313, "Act."},
      {1052, 4740, "Devengados"}, {1052, 5760, "AFP - FSP"}, {1052, 6698, "AFC - APV"},
      {1052, 7719, "Salud"}, {1052, 8354, "Vivienda"}, {1052, 9073, "Salud Prep"},
      {1052, 9813, "Dependiente"},
      {1281, 4010, "Salario"}, {1281, 4917, "Total"}, {1281, 5854, "Tope"},
      {1281, 6521, "Total Deduc."}, {1281, 7615, "Base "}, {1281, 8490, "Base"},
      {1281, 9167, "Base"}, {1281, 9750, "Fecha"},
      {1417, 3177, "Base "}, {1417, 3979, "Excento"}, {1417, 4708, "Deducciones"},
      {1417, 5656, "Deducciones"}, {1417, 6719, "Final"}, {1417, 7531, "Gravable"},
      {1417, 8510, "Mes"}, {1417, 9188, "UVT"}, {1417, 9625, "Antiguedad"},
      {1417, 10188, "Divisor"},
  };
  for (const Caption& c : kCaptions) t.push_back(plain(c.x, c.y, c.text));
  return t;
}

// Cairo's output callback: the bytes go to an OutputFile.
cairo_status_t writeToOutput(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<OutputFile*>(closure);
  return out->write(std::string_view(reinterpret_cast<const char*>(data), length))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

// A page as it will be drawn: its header values and its details.
struct Page {
  HeaderValues header;
  std::vector<std::vector<Text>> details;
};

class CairoReport : public Report {
 public:
  CairoReport(Run& r, const std::string& pdfPath) : pdfPath_(pdfPath) {
    stem_ = pdfPath;
    if (stem_.size() > 4 && stem_.compare(stem_.size() - 4, 4, ".pdf") == 0)
      stem_.resize(stem_.size() - 4);
    if (r.SYF.SLCFONT) {
      // The font replacement applies to every control, the title included.
      Font f;
      if (!blank(r.SYF.TYPEFACE)) f.face = clip(r.SYF.TYPEFACE);
      if (r.SYF.FONTSIZE > 0) f.points = r.SYF.FONTSIZE;
      f.color = r.SYF.FONTCOLOR;
      f.bold = (r.SYF.FONTSTYLE & 1) != 0;
      f.italic = (r.SYF.FONTSTYLE & 2) != 0;
      font_ = f;
      titleFont_ = f;
    } else {
      titleFont_.points = 9;
      titleFont_.bold = true;
    }
    if (r.SYF.LANDSCAPE) bodyHeight_ = kBodyHeightLandscape;
    // The report of an earlier run goes first (as the export file's does),
    // so that no old report passes for this run's.
    std::remove(pdfPath_.c_str());
    pdfFile_ = std::make_unique<OutputFile>(pdfPath_);
    if (!pdfFile_->ok()) {
      failed(r, "the report " + pdfPath_ + " could not be created (" + pdfFile_->reason() + ")");
      return;
    }
    pdf_ = cairo_pdf_surface_create_for_stream(writeToOutput, pdfFile_.get(),
                                               kPageWidth * kPointsPerUnit,
                                               kPageHeight * kPointsPerUnit);
    pdfCr_ = cairo_create(pdf_);
    cairo_scale(pdfCr_, kPointsPerUnit, kPointsPerUnit);
    checkPdf(r);
  }

  ~CairoReport() override {
    if (pdfCr_ != nullptr) cairo_destroy(pdfCr_);
    if (pdf_ != nullptr) cairo_surface_destroy(pdf_);
    // A report that was not finished is not kept (its temporary file goes
    // with pdfFile_).
  }

  int pages() const override { return failed_ ? 0 : pageNumber_; }
  bool complete() const override { return finished_ && !failed_; }

  void printDetail(Run& r) override {
    if (finished_ || failed_ || r.endRequested) return;
    if (!open_) startPage(r);
    if (used_ + kDetailHeight > bodyHeight_) {
      endPage(r);
      startPage(r);
    }
    page_.details.push_back(detailTexts(r));
    used_ += kDetailHeight;
  }

  void finish(Run& r) override {
    if (finished_) return;
    finished_ = true;
    if (failed_) return;
    if (!open_) startPage(r);  // a report without details still shows its header
    endPage(r);
    if (failed_) return;
    // Finishing writes the rest of the PDF (fonts, page tree, trailer).
    cairo_surface_finish(pdf_);
    cairo_status_t st = cairo_surface_status(pdf_);
    if (st != CAIRO_STATUS_SUCCESS) {
      failed(r, "the report " + pdfPath_ + " could not be written (" + cairoReason(st) + ")");
      return;
    }
    if (!pdfFile_->commit())
      failed(r, "the report " + pdfPath_ + " could not be written (" + pdfFile_->reason() + ")");
  }

 private:
  void startPage(Run& r) {
    page_ = Page{};
    page_.header = headerValues(r);
    used_ = 0;
    open_ = true;
  }

  void endPage(Run& r) {
    open_ = false;
    if (failed_) return;
    ++pageNumber_;
    draw(pdfCr_);
    cairo_show_page(pdfCr_);
    if (!checkPdf(r)) return;

    int w = static_cast<int>(kPageWidth * kPixelsPerUnit);
    int h = static_cast<int>(kPageHeight * kPixelsPerUnit);
    char number[16];
    std::snprintf(number, sizeof number, "%03d", pageNumber_);
    std::string pngPath = stem_ + ".page" + number + ".png";
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(img);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, kPixelsPerUnit, kPixelsPerUnit);
    draw(cr);
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    OutputFile png(pngPath);
    if (st == CAIRO_STATUS_SUCCESS && png.ok())
      st = cairo_surface_write_to_png_stream(img, writeToOutput, &png);
    cairo_surface_destroy(img);
    if (st != CAIRO_STATUS_SUCCESS) png.fail(cairoReason(st));
    if (!png.commit()) {
      failed(r, "the report's page picture " + pngPath + " could not be written (" + png.reason() + ")");
      return;
    }
    r.previewPages.push_back(pngPath);
  }

  // Cairo's state after a page: a context in error draws nothing more.
  bool checkPdf(Run& r) {
    cairo_status_t st = cairo_status(pdfCr_);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(pdf_);
    if (st == CAIRO_STATUS_SUCCESS) return true;
    std::string why = st == CAIRO_STATUS_WRITE_ERROR && !pdfFile_->ok() ? pdfFile_->reason()
                                                                        : cairoReason(st);
    failed(r, "the report " + pdfPath_ + " could not be drawn at page " +
                  std::to_string(pageNumber_) + " (" + why + ")");
    return false;
  }

  static std::string cairoReason(cairo_status_t st) {
    return std::string("Cairo: ") + cairo_status_to_string(st);
  }

  // The report cannot be completed: nothing more is drawn, the PDF is not
  // kept, the run says why.
  void failed(Run& r, const std::string& sentence) {
    failed_ = true;
    if (pdfFile_) pdfFile_->discard();
    noteOutputFailure(r, sentence);
  }

  void draw(cairo_t* cr) const {
    for (const Text& t : headerTexts(page_.header, pageNumber_))
      drawText(cr, kHeaderX, kHeaderY, t);
    // A rule under the column captions.
    cairo_save(cr);
    setColor(cr, font_.color);
    cairo_set_line_width(cr, 7);
    cairo_move_to(cr, kHeaderX, kHeaderY + 1580);
    cairo_line_to(cr, kHeaderX + 10656, kHeaderY + 1580);
    cairo_stroke(cr);
    cairo_restore(cr);
    double y = kBodyY;
    for (const auto& detail : page_.details) {
      for (const Text& t : detail) drawText(cr, kBodyX, y, t);
      y += kDetailHeight;
    }
  }

  static void setColor(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
  }

  void drawText(cairo_t* cr, double bandX, double bandY, const Text& t) const {
    if (t.text.empty()) return;
    // Cairo takes UTF-8 only: a text with other bytes would stop the drawing.
    const std::string shown = validUtf8(t.text);
    const Font& f = t.title ? titleFont_ : font_;
    cairo_save(cr);
    cairo_select_font_face(cr, f.face.c_str(),
                           f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, f.points * 1000.0 / 72.0);
    setColor(cr, f.color);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    double left = bandX + t.x;
    double top = bandY + t.y;
    if (t.clipWidth > 0) {
      cairo_rectangle(cr, left, top, t.clipWidth, t.clipHeight > 0 ? t.clipHeight : fe.height);
      cairo_clip(cr);
    }
    double x = left;
    if (t.align == Align::Right) {
      cairo_text_extents_t digit, te;
      cairo_text_extents(cr, "0", &digit);
      cairo_text_extents(cr, shown.c_str(), &te);
      x = left + t.boxChars * digit.x_advance - te.x_advance;
    }
    cairo_move_to(cr, x, top + fe.ascent);
    cairo_show_text(cr, shown.c_str());
    cairo_restore(cr);
  }

  std::string pdfPath_, stem_;
  Font font_, titleFont_;
  double bodyHeight_ = kBodyHeight;
  std::unique_ptr<OutputFile> pdfFile_;  // declared before the surface that writes into it
  cairo_surface_t* pdf_ = nullptr;
  cairo_t* pdfCr_ = nullptr;
  Page page_;
  double used_ = 0;
  int pageNumber_ = 0;
  bool open_ = false, finished_ = false, failed_ = false;
};

}  // namespace

std::unique_ptr<Report> openReport(Run& r, const std::string& pdfPath) {
  return std::make_unique<CairoReport>(r, pdfPath);
}

}  // namespace srfs4
