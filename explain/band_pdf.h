// A PDF of letter-size pages drawn band by band with Cairo, as the report
// is: each band's texts fitted by the report's layout (run/report_layout.h)
// so that no text touches its neighbour. The file is written under a
// temporary name and renamed by finish() (run/output_file.h): a failure
// leaves no half file under the final name. The supports and the notices
// are drawn on it. Each piece of Cairo work (creating the surface, a band,
// a page's end, finishing and destroying it) is done holding the process's
// turn at Cairo's text (core/drawing_turn.h); the file's sync and rename are
// not.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/drawing_turn.h"
#include "run/report_layout.h"

namespace srfs4::app {

// Page geometry, in thousandths of an inch: letter paper, margins of 0.6 in.
inline constexpr double kPdfPageWidth = 8500, kPdfPageHeight = 11000;
inline constexpr double kPdfMargin = 600;
inline constexpr double kPdfWidth = kPdfPageWidth - 2 * kPdfMargin;

// Running text cut at blanks into lines of at most `chars` characters (a
// word longer than a line is cut where the line ends).
std::vector<std::string> wrappedLines(const std::string& text, std::size_t chars);

class BandPdf {
 public:
  BandPdf(std::string path, DrawingTurn& turn);
  ~BandPdf();
  BandPdf(const BandPdf&) = delete;
  BandPdf& operator=(const BandPdf&) = delete;

  // The texts of one band, `width` wide, with its top left corner at (x, y)
  // of the page; nothing once the file failed.
  void draw(double x, double y, const std::vector<Text>& texts, double width, const Font& font,
            const Font& titleFont);
  // Ends the page drawn so far; the next band starts a new one.
  void endPage();

  // Completes the document in its temporary file (Cairo's work ends here;
  // finish() then only puts it in place); once.
  void close();
  // Completes the document and puts it under its final name. "" when it
  // stands there whole; else why not (a message of the catalog, or the
  // library's text), and nothing stands under the name.
  std::string finish();
  const std::string& path() const;

 private:
  struct State;
  DrawingTurn& turn_;
  std::unique_ptr<State> state_;
};

}  // namespace srfs4::app
