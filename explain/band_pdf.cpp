// A PDF drawn band by band (see band_pdf.h).
#include "explain/band_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>

#include "core/text.h"
#include "run/output_file.h"

namespace srfs4::app {

namespace {

// Cairo hands over the PDF bytes in pieces as it produces them; a failed write becomes the
// surface's error status, which close() reads.
cairo_status_t toFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* f = static_cast<OutputFile*>(closure);
  return f->write(std::string_view(reinterpret_cast<const char*>(data), length))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Always returns at least one line: an empty text gives one empty line.
std::vector<std::string> wrappedLines(const std::string& text, std::size_t chars) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (characterCount(rest) > chars) {
    std::string head = cutText(rest, chars);
    std::size_t cut = head.rfind(' ');
    // A blank in the first third would leave a very short line, so the text is then cut at the
    // full width, as when there is no blank. With chars 12, a last blank at 3 is ignored (3 < 4),
    // one at 4 is used.
    if (cut == std::string::npos || cut < chars / 3) cut = head.size();
    lines.push_back(rest.substr(0, cut));
    // Drops the one blank at the cut, so the next line does not start with it.
    rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ' ? 1 : 0)));
  }
  if (!rest.empty() || lines.empty()) lines.push_back(rest);
  return lines;
}

// A null cr means there is nothing to draw on: the file did not open, or close() has run.
struct BandPdf::State {
  OutputFile file;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  BandLayout layout;
  State(std::string path, const DrawingTurn& turn) : file(std::move(path)), layout(&turn) {}
};

BandPdf::BandPdf(std::string path, DrawingTurn& turn) : turn_(turn) {
  std::lock_guard inTurn(turn_);
  state_ = std::make_unique<State>(std::move(path), turn_);
  State& s = *state_;
  // Leaves cr null, so drawing calls do nothing and finish() returns the file's reason.
  if (!s.file.ok()) return;
  // Points: 72 an inch; the layout works in thousandths of an inch.
  s.surface = cairo_pdf_surface_create_for_stream(toFile, &s.file, kPdfPageWidth * 72 / 1000,
                                                  kPdfPageHeight * 72 / 1000);
  s.cr = cairo_create(s.surface);
  cairo_scale(s.cr, 72.0 / 1000, 72.0 / 1000);
  setReportFontOptions(s.cr);
}

BandPdf::~BandPdf() {
  std::lock_guard inTurn(turn_);
  if (state_->cr != nullptr) cairo_destroy(state_->cr);
  if (state_->surface != nullptr) cairo_surface_destroy(state_->surface);
  // Comes after the surface is destroyed, since that can still write through toFile into the
  // state's file.
  state_.reset();  // the layout's surface too
}

void BandPdf::draw(double x, double y, const std::vector<Text>& texts, double width,
                   const Font& font, const Font& titleFont) {
  State& s = *state_;
  if (s.cr == nullptr) return;
  std::lock_guard inTurn(turn_);
  drawPlaced(s.cr, x, y, s.layout.place(texts, width, font, titleFont));
}

void BandPdf::endPage() {
  if (state_->cr == nullptr) return;
  std::lock_guard inTurn(turn_);
  cairo_show_page(state_->cr);
}

void BandPdf::close() {
  State& s = *state_;
  if (s.cr != nullptr) {
    std::lock_guard inTurn(turn_);
    cairo_destroy(s.cr);
    s.cr = nullptr;
    // Finishing writes out the rest of the PDF, so the status is read only afterwards, and before
    // the surface is destroyed.
    cairo_surface_finish(s.surface);
    const cairo_status_t status = cairo_surface_status(s.surface);
    cairo_surface_destroy(s.surface);
    s.surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) s.file.fail(cairo_status_to_string(status));
  }
}

// Returns an empty text on success, otherwise the reason; a cairo error recorded by close()
// prevents the commit.
std::string BandPdf::finish() {
  State& s = *state_;
  close();
  if (!s.file.ok() || !s.file.commit()) return s.file.reason();
  return {};
}

const std::string& BandPdf::path() const { return state_->file.path(); }

}  // namespace srfs4::app
