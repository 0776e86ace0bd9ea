// The printed report: page header, column captions, two-line detail per
// employee and an empty footer, drawn into a PDF and one picture file per
// page (the preview page list).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/run.h"

namespace srfs4 {

class Report {
 public:
  virtual ~Report() = default;
  // Prints the detail band with the run's current values; breaks the page
  // when the detail does not fit the body.
  virtual void printDetail(Run& r) = 0;
  // Ends the last page; the page files are listed in r.previewPages. A
  // report that could not be drawn or written whole is not kept, and
  // r.outputFailure says why.
  virtual void finish(Run& r) = 0;
  // The pages of the finished PDF (0 when it could not be made).
  virtual int pages() const = 0;
  // True when the PDF is finished and stands complete under its name.
  virtual bool complete() const = 0;
};

// Opens the report of an interactive run (font replacement and landscape as
// the print settings say); the PDF goes to `pdfPath`, page pictures beside it.
std::unique_ptr<Report> openReport(Run& r, const std::string& pdfPath);

}  // namespace srfs4
