// The printed report: page header, column captions, two-line detail per
// employee, the totals of the money columns and the closing summary pages
// (summary of changes, histogram of the new percentages, employees left
// out), drawn into a PDF and one picture file per page (the preview page
// list). Pages are numbered "Página N de M": they are drawn when the
// report is finished.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result_sink.h"
#include "core/run.h"
#include "host/connection.h"
#include "run/file_message.h"
#include "run/report_content.h"
#include "run/report_layout.h"
#include "run/run_summary.h"
#include "run/signatures.h"

namespace srfs4 {

struct RunResults;  // run/run_results.h

// A sink of the run: each calculated employee is a detail band.
class Report : public ResultSink {
 public:
  // Takes the detail band with the run's current values.
  virtual void printDetail(const Run& r) = 0;
  void calculated(const Run& r) override { printDetail(r); }
  // Draws every page, with the employees the run left out, and a picture of
  // each (pagePictures). A report that could not be drawn or written whole
  // is not kept, and r.outputFailure says why.
  virtual void finish(Run& r, const std::vector<SkippedEmployee>& skipped) = 0;
  // The pages of the finished PDF (0 when it could not be made).
  virtual int pages() const = 0;
  // True when the PDF is finished and stands complete under its name.
  virtual bool complete() const = 0;
  // The picture file of each page drawn, in page order (the preview's
  // pages); they go with the report.
  virtual const std::vector<std::string>& pagePictures() const = 0;
};

// Opens the report of an interactive run (font replacement and landscape as
// the print settings say); the PDF goes to `pdfPath`, page pictures beside it.
std::unique_ptr<Report> openReport(Run& r, const std::string& pdfPath);

// Everything a report shows.
struct ReportInput {
  ReportHeader header;
  const ReportDetails* details = nullptr;
  std::vector<LabelValue> changes;  // the summary of changes
  std::vector<SkippedEmployee> skipped;
  long skippedCount = 0;  // read and not calculated
  std::vector<SignatureLine> signatures;  // at the foot of the last page
  Font font, titleFont;
  double bodyHeight = 6208;
  // Told after each page drawn (the progress of a watched run); may be empty.
  std::function<void(int drawn, int pages)> pageDrawn;
  // Threads that compress and write the page pictures while the pages are
  // drawn (reportJobs); the pictures and the PDF are the same whatever the
  // number.
  int jobs = 0;
  // The process's turn at Cairo's text, held a page at a time (null: one of
  // the report's own).
  DrawingTurn* turn = nullptr;
};

// The most threads a report's pictures may be given (--jobs).
constexpr int kMostReportJobs = 32;
// Threads for a report's page pictures: `asked` when it is 1 or more, else
// as many as the machine has cores, at most 8 (a job holds up to two page
// pictures of 3.7 MB each: the one it writes and one waiting for it).
int reportJobs(int asked);

// The fonts and body of the run's print settings, its header values, the
// details and the employees left out.
ReportInput reportInput(const Run& r, const ReportDetails& details,
                        const std::vector<SkippedEmployee>& skipped);

// Draws the report into `pdfPath` and, when `pictureStem` is not empty, one
// PNG per page named STEM.pageNNN.png (listed in `pictures`). Every file is
// complete under its name or not there; on failure the status says which
// file and why (in English; `failure`, when given, receives the same as a
// message of the catalog). `pages` (when given) receives the number of pages
// drawn.
Status drawReport(const ReportInput& in, const std::string& pdfPath, const std::string& pictureStem,
                  std::vector<std::string>* pictures, int* pages = nullptr,
                  FileMessage* failure = nullptr);

// The report of a run drawn after it from what it kept (with keepDetails),
// for runs that print nothing meanwhile.
Status writeReportAfterRun(const Run& r, const RunResults& kept, const std::string& pdfPath,
                           FileMessage* failure = nullptr);

}  // namespace srfs4
