// Supports as a PDF to print and file, drawn with Cairo as the report is:
// each band of texts (a line, a row of the months) fitted by the report's
// layout (run/report_layout.h), so that no text touches its neighbour; each
// support starts on a page of its own, and every page says whose support it
// is and "page N of M" of that support.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "explain/band_pdf.h"
#include "explain/support.h"
#include "run/report_layout.h"

namespace srfs4::app {

// Page geometry, in thousandths of an inch (explain/band_pdf.h).
inline constexpr double kSupportPageWidth = kPdfPageWidth, kSupportPageHeight = kPdfPageHeight;
inline constexpr double kSupportMargin = kPdfMargin;
inline constexpr double kSupportWidth = kPdfWidth;

// One line of a support: its texts at their positions and its height.
struct SupportBand {
  std::vector<Text> texts;
  double height = 0;
  bool small = false;      // the table's smaller font
  bool keepNext = false;   // a heading: kept on the page of the line after it
};

// The bands of a support, in order (without the page header and footer).
std::vector<SupportBand> supportBands(const Support& s);

// The line at the top of each page: whose support, page N of M.
std::vector<Text> pageHeader(const Support& s, std::size_t page, std::size_t pages);

// The fonts of the bands.
Font supportFont(bool small);
Font supportTitleFont();

// A PDF of supports, written one support after the other (a run's supports
// are drawn as they are made, never all held at once). The file is written
// under a temporary name and renamed by finish(): a failure leaves no half
// file. The failure says which file and why, in `lang`. Cairo's work is
// done holding `turn` (core/drawing_turn.h).
class SupportPdfWriter {
 public:
  SupportPdfWriter(std::string path, const Lang& lang, DrawingTurn& turn);
  ~SupportPdfWriter();
  SupportPdfWriter(const SupportPdfWriter&) = delete;
  SupportPdfWriter& operator=(const SupportPdfWriter&) = delete;

  void add(const Support& s);
  // The drawing done (Cairo's part); finish() then puts the file in place.
  void close();
  Status finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The supports into one PDF at `path`, holding the process's turn at
// Cairo's text when one is given (else one of its own).
Status writeSupportPdf(const std::string& path, const std::vector<const Support*>& supports,
                       const Lang& lang, DrawingTurn* turn = nullptr);

}  // namespace srfs4::app
