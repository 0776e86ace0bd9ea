// The printed report drawn with Cairo: a PDF for printing and one PNG picture
// per page for the preview page list. Positions are in thousandths of an
// inch, as the report layout gives them. The details are kept until the
// report is finished, so that every page can say how many pages there are.
//
// Every text is drawn on one thread, the PDF's page and then its picture:
// Cairo 1.16 keeps the glyphs of every font in one cache of the process (512
// pages of 32 glyphs), and when it is full, a thread that adds a glyph takes
// out another font's glyphs; if that font is being drawn on another thread at
// that moment, both wait for each other for ever. The pictures' compression
// and writing (most of a page's time) go to the threads of ReportInput::jobs.
//
// Cairo's status is checked after every page and when the PDF is closed: a
// drawing that failed (a text Cairo refused, a full disk) ends the report,
// which is then not kept, and the run says so (r.outputFailure). Every file
// goes through an OutputFile: complete under its name, or not there.
#include <cairo.h>

#include <algorithm>
#include <cairo-pdf.h>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/run_progress.h"
#include "core/text.h"
#include "core/ui.h"
#include "run/output_file.h"
#include "run/png_picture.h"
#include "run/report.h"
#include "run/report_bands.h"
#include "run/report_summary_page.h"
#include "run/run_results.h"

namespace srfs4 {

namespace {

// The page: 11 x 8.5 inches; the layout places texts up to 10.8 inches from
// the left edge, so the report's paper is the wide letter sheet.
constexpr double kPageWidth = 11000, kPageHeight = 8500;
constexpr double kBodyX = 167, kBodyY = 1969, kBodyHeightPortrait = 6208,
                 kBodyHeightLandscape = 6490;
constexpr double kHeaderX = 167, kHeaderY = 240;
constexpr double kCaptionRuleY = 1580;             // under the column captions
constexpr double kSummaryY = kHeaderY + 760;       // summary pages: under the header's values
constexpr double kFooterY = 8167;                  // the page footer's top
constexpr double kPointsPerUnit = 72.0 / 1000.0;   // PDF user space is in points
constexpr double kPixelsPerUnit = 100.0 / 1000.0;  // page pictures at 100 dpi

// What one page holds, decided before any page is drawn.
struct PagePlan {
  bool summary = false;
  std::size_t first = 0, count = 0;  // details
  bool totals = false;
  std::size_t summaryPage = 0;
};

// A page ready to draw: fitted bands and shapes at page positions.
struct Band {
  double x, y;
  std::vector<Placed> texts;
};
struct PageDrawing {
  std::vector<Band> bands;
  std::vector<Shape> shapes;  // in page units
  uint32_t color = 0;
};

std::vector<PagePlan> planPages(const ReportInput& in, std::size_t summaryPages) {
  std::vector<PagePlan> plan;
  std::size_t n = in.details != nullptr ? in.details->size() : 0;
  std::size_t perPage = static_cast<std::size_t>(in.bodyHeight / kDetailHeight);
  if (perPage == 0) perPage = 1;
  std::size_t first = 0;
  do {
    PagePlan p;
    p.first = first;
    p.count = std::min(perPage, n - first);
    plan.push_back(p);
    first += p.count;
  } while (first < n);
  if (n > 0) {
    // The totals close the details: on the last page of details when they
    // fit under them, otherwise on a page of their own.
    if (static_cast<double>(plan.back().count) * kDetailHeight + kTotalsHeight <= in.bodyHeight) {
      plan.back().totals = true;
    } else {
      PagePlan p;
      p.first = n;
      p.totals = true;
      plan.push_back(p);
    }
  }
  for (std::size_t i = 0; i < summaryPages; ++i) {
    PagePlan p;
    p.summary = true;
    p.summaryPage = i;
    plan.push_back(p);
  }
  return plan;
}

void setColor(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

void drawPage(cairo_t* cr, const PageDrawing& page) {
  for (const Shape& s : page.shapes) {
    cairo_save(cr);
    if (s.kind == Shape::Kind::Bar || s.kind == Shape::Kind::Gap) {
      if (s.kind == Shape::Kind::Bar)
        cairo_set_source_rgb(cr, 0.55, 0.62, 0.75);
      else
        cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, s.x, s.y, s.w, s.h);
      cairo_fill(cr);
    } else {
      setColor(cr, page.color);
      cairo_set_line_width(cr, 7);
      cairo_move_to(cr, s.x, s.y);
      cairo_line_to(cr, s.x + s.w, s.y + s.h);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }
  for (const Band& b : page.bands) drawPlaced(cr, b.x, b.y, b.texts);
}

class Drawer {
 public:
  Drawer(const ReportInput& in, const DrawingTurn* turn) : in_(in), layout_(turn) {
    SummaryInput s;
    s.changes = in.changes;
    if (in.details != nullptr) s.newPercents = in.details->newPercents();
    s.skipped = in.skipped;
    s.skippedCount = in.skippedCount;
    s.signatures = in.signatures;
    summary_ = summaryPages(s, kBodyWidth, kFooterY - kSummaryY);
    plan_ = planPages(in, summary_.size());
  }

  int pages() const { return static_cast<int>(plan_.size()); }

  PageDrawing page(int index) {
    const PagePlan& p = plan_[static_cast<std::size_t>(index)];
    PageDrawing d;
    d.color = in_.font.color;
    d.bands.push_back({kHeaderX, kHeaderY,
                       layout_.place(headerBand(in_.header, index + 1, pages(), !p.summary),
                                     kHeaderWidth, in_.font, in_.titleFont)});
    if (p.summary) {
      const SummaryPage& s = summary_[p.summaryPage];
      d.shapes.push_back({Shape::Kind::Line, kHeaderX, kSummaryY - 90, kHeaderWidth, 0});
      d.bands.push_back(
          {kBodyX, kSummaryY, layout_.place(s.texts, kBodyWidth, in_.font, in_.titleFont)});
      for (Shape shape : s.shapes) {
        shape.x += kBodyX;
        shape.y += kSummaryY;
        d.shapes.push_back(shape);
      }
      return d;
    }
    d.shapes.push_back({Shape::Kind::Line, kHeaderX, kHeaderY + kCaptionRuleY, kHeaderWidth, 0});
    double y = kBodyY;
    for (std::size_t i = p.first; i < p.first + p.count; ++i) {
      d.bands.push_back(
          {kBodyX, y,
           layout_.place(detailBand(in_.details->row(i)), kBodyWidth, in_.font, in_.titleFont)});
      y += kDetailHeight;
    }
    if (p.totals) {
      d.shapes.push_back({Shape::Kind::Line, kBodyX, y + 10, kBodyWidth, 0});
      d.bands.push_back(
          {kBodyX, y,
           layout_.place(totalsBand(*in_.details), kBodyWidth, in_.font, in_.titleFont)});
    }
    return d;
  }

 private:
  const ReportInput& in_;
  std::vector<SummaryPage> summary_;
  std::vector<PagePlan> plan_;
  BandLayout layout_;
};

// The fonts of the print settings: the font replacement applies to every
// control, the title included.
void fontsOf(const Run& r, Font& font, Font& title) {
  if (r.SYF.SLCFONT) {
    Font f;
    if (!blank(r.SYF.TYPEFACE)) f.face = clip(r.SYF.TYPEFACE);
    if (r.SYF.FONTSIZE > 0) f.points = r.SYF.FONTSIZE;
    f.color = r.SYF.FONTCOLOR;
    f.bold = (r.SYF.FONTSTYLE & 1) != 0;
    f.italic = (r.SYF.FONTSTYLE & 2) != 0;
    font = f;
    title = f;
  } else {
    font = Font{};
    title = Font{};
    title.points = 9;
    title.bold = true;
  }
}

// Who is told of each page drawn: the run's watcher (the page of srfs4
// serve) and its terminal; nobody when neither is there.
std::function<void(int, int)> pageProgress(const Run& r) {
  if (r.watch == nullptr && r.ui == nullptr) return {};
  return [watch = r.watch, ui = r.ui](int drawn, int pages) {
    if (watch != nullptr) watch->step(drawn, pages);
    if (ui != nullptr) ui->reportProgress(drawn, pages);
  };
}

class CairoReport : public Report {
 public:
  CairoReport(const std::string& pdfPath) : pdfPath_(pdfPath) {
    // The report of an earlier run goes first (as the export file's does),
    // so that no old report passes for this run's.
    std::remove(pdfPath_.c_str());
  }
  // The page pictures serve the preview and the page copies only.
  ~CairoReport() override {
    std::error_code ec;
    for (const std::string& page : pictures_) std::filesystem::remove(page, ec);
  }

  void printDetail(const Run& r) override {
    if (finished_ || r.endRequested) return;
    if (!headerTaken_) takeHeader(r);
    details_.add(r);
  }

  void finish(Run& r, const std::vector<SkippedEmployee>& skipped) override {
    if (finished_) return;
    finished_ = true;
    ReportInput in = reportInput(r, details_, skipped);
    if (headerTaken_) in.header = header_;
    in.pageDrawn = pageProgress(r);
    std::string stem = pdfPath_;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".pdf") == 0)
      stem.resize(stem.size() - 4);
    FileMessage failure;
    Status st = drawReport(in, pdfPath_, stem, &pictures_, &pages_, &failure);
    complete_ = st.ok();
    if (!complete_) {
      pages_ = 0;
      if (!failure.empty())
        noteOutputFailure(r, failure);
      else
        noteOutputFailure(r, st.text);
    }
  }

  int pages() const override { return pages_; }
  bool complete() const override { return complete_; }
  const std::vector<std::string>& pagePictures() const override { return pictures_; }

 private:
  // The header's values as the first page starts.
  void takeHeader(const Run& r) {
    header_ = reportHeader(r);
    headerTaken_ = true;
  }

  std::string pdfPath_;
  ReportDetails details_;
  ReportHeader header_;
  std::vector<std::string> pictures_;
  int pages_ = 0;
  bool headerTaken_ = false, finished_ = false, complete_ = false;
};

// Cairo's output callback: the bytes go to an OutputFile.
cairo_status_t writeToOutput(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<OutputFile*>(closure);
  return out->write(std::string_view(reinterpret_cast<const char*>(data), length))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

std::string cairoReason(cairo_status_t st) {
  return std::string("Cairo: ") + cairo_status_to_string(st);
}

// One page drawn as a picture at 100 dpi, and how the drawing went.
struct PagePicture {
  cairo_surface_t* image = nullptr;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;

  PagePicture() = default;
  PagePicture(PagePicture&& other) noexcept : image(other.image), status(other.status) {
    other.image = nullptr;
  }
  PagePicture& operator=(PagePicture&& other) noexcept {
    std::swap(image, other.image);
    status = other.status;
    return *this;
  }
  ~PagePicture() {
    if (image != nullptr) cairo_surface_destroy(image);
  }
};

// The page drawn as a picture, on the thread that draws the PDF (see the top
// of this file: text drawn from several threads at once can hang or abort).
PagePicture drawPicture(const PageDrawing& page) {
  int w = static_cast<int>(kPageWidth * kPixelsPerUnit);
  int h = static_cast<int>(kPageHeight * kPixelsPerUnit);
  PagePicture picture;
  picture.image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(picture.image);
  setReportFontOptions(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, kPixelsPerUnit, kPixelsPerUnit);
  drawPage(cr, page);
  picture.status = cairo_status(cr);
  cairo_destroy(cr);
  return picture;
}

// A page's picture compressed and written whole or not at all.
FileMessage writePicture(const PagePicture& picture, const std::string& pngPath) {
  OutputFile png(pngPath);
  if (picture.status != CAIRO_STATUS_SUCCESS) {
    png.fail(cairoReason(picture.status));
  } else if (png.ok()) {
    std::string why =
        writePng(picture.image, [&png](std::string_view bytes) { return png.write(bytes); });
    if (!why.empty() && png.ok()) png.fail(why);
  }
  if (!png.commit())
    return {N_("the report's page picture {} could not be written ({})"), {pngPath, png.reason()}};
  return {};
}

// A page's picture written, an exception said as its failure (the file
// removed), so that a picture that fails never ends the drawing unsaid.
FileMessage writePictureSaid(const PagePicture& picture, const std::string& pngPath) {
  try {
    return writePicture(picture, pngPath);
  } catch (const std::exception& e) {
    std::error_code ec;
    std::filesystem::remove(pngPath, ec);
    return {N_("the report's page picture {} could not be written ({})"), {pngPath, e.what()}};
  }
}

// The page pictures, compressed and written on threads of their own (`jobs`
// of them) while the PDF is drawn page after page: compressing a picture
// and syncing its file to the disk is most of the time a page takes. The
// results are kept by page, so the run sees them in page order whatever the
// order they end in; each picture's bytes depend on its page alone.
class PictureWriters {
 public:
  PictureWriters(std::size_t pages, std::size_t jobs) : results_(pages) {
    for (std::size_t i = 0; i < std::max<std::size_t>(jobs, 1); ++i)
      threads_.emplace_back([this] { work(); });
  }
  ~PictureWriters() { finish(); }
  PictureWriters(const PictureWriters&) = delete;
  PictureWriters& operator=(const PictureWriters&) = delete;

  // Hands over page `index`; waits while as many pictures wait as there are
  // writers (each is held in memory, 3.7 MB, until it is written).
  void add(std::size_t index, PagePicture picture, std::string path) {
    std::unique_lock lock(m_);
    room_.wait(lock, [&] { return waiting_.size() < threads_.size(); });
    waiting_.push_back({index, std::move(picture), std::move(path)});
    more_.notify_one();
  }

  // True once a picture failed: no more pages need be drawn.
  bool failed() {
    std::lock_guard lock(m_);
    return failed_;
  }

  // Waits for every picture handed over; the failure of each page ("" when written).
  const std::vector<FileMessage>& finish() {
    {
      std::lock_guard lock(m_);
      ended_ = true;
    }
    more_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
    return results_;
  }

 private:
  struct Task {
    std::size_t index = 0;
    PagePicture picture;
    std::string path;
  };

  void work() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(m_);
        more_.wait(lock, [&] { return !waiting_.empty() || ended_; });
        if (waiting_.empty()) return;
        task = std::move(waiting_.front());
        waiting_.pop_front();
        room_.notify_one();
      }
      FileMessage result = writePictureSaid(task.picture, task.path);
      std::lock_guard lock(m_);
      if (!result.empty()) failed_ = true;
      results_[task.index] = std::move(result);
    }
  }

  std::vector<FileMessage> results_;
  std::mutex m_;
  std::condition_variable more_, room_;
  std::deque<Task> waiting_;
  bool ended_ = false, failed_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

int reportJobs(int asked) {
  if (asked >= 1) return std::min(asked, kMostReportJobs);
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp<unsigned>(cores, 1, 8));
}

ReportInput reportInput(const Run& r, const ReportDetails& details,
                        const std::vector<SkippedEmployee>& skipped) {
  ReportInput in;
  in.header = reportHeader(r);
  in.details = &details;
  in.changes = details.changes().rows();
  in.skipped = skipped;
  in.skippedCount = std::max(0L, r.employeesRead - static_cast<long>(r.wb.employeeCounter));
  if (r.changeSummary) {
    in.changes = r.changeSummary();
  } else {
    in.changes.insert(in.changes.begin(), {"Empleados leídos", countText(r.employeesRead)});
    in.changes.insert(in.changes.begin() + 2,
                      {"Empleados no calculados", countText(in.skippedCount)});
  }
  in.signatures = signatureLines(r);
  fontsOf(r, in.font, in.titleFont);
  in.jobs = r.reportJobs;
  in.turn = r.drawingTurn;
  in.bodyHeight = r.SYF.LANDSCAPE ? kBodyHeightLandscape : kBodyHeightPortrait;
  return in;
}

Status drawReport(const ReportInput& in, const std::string& pdfPath, const std::string& pictureStem,
                  std::vector<std::string>* pictures, int* pages, FileMessage* failure) {
  if (pages != nullptr) *pages = 0;
  // A failure: said in English by the status, and as a message of the
  // catalog to the caller that asks.
  auto refuse = [&](const FileMessage& m) {
    if (failure != nullptr) *failure = m;
    return Status::error(m.english());
  };
  OutputFile file(pdfPath);
  if (!file.ok())
    return refuse({N_("the report {} could not be created ({})"), {pdfPath, file.reason()}});
  // Cairo's work is done holding the turn, a page at a time: other drawers
  // of the process draw between two pages.
  DrawingTurn ownTurn;
  DrawingTurn& turn = turnOr(in.turn, ownTurn);
  struct HeldDrawer {  // its measuring surface destroyed in turn too
    DrawingTurn& turn;
    std::optional<Drawer> drawer;
    ~HeldDrawer() {
      std::lock_guard held(turn);
      drawer.reset();
    }
  } held{turn, std::nullopt};
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
  {
    std::lock_guard inTurn(turn);
    held.drawer.emplace(in, &turn);
    pdf = cairo_pdf_surface_create_for_stream(writeToOutput, &file, kPageWidth * kPointsPerUnit,
                                              kPageHeight * kPointsPerUnit);
    cr = cairo_create(pdf);
    setReportFontOptions(cr);
    cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
  }
  Drawer& drawer = *held.drawer;
  // The PDF is given up at the first failure: nothing more is drawn.
  auto failed = [&](const FileMessage& m) {
    {
      std::lock_guard inTurn(turn);
      cairo_destroy(cr);
      cairo_surface_destroy(pdf);
    }
    file.discard();
    return refuse(m);
  };
  auto pdfStatus = [&]() {
    cairo_status_t st = cairo_status(cr);
    return st == CAIRO_STATUS_SUCCESS ? cairo_surface_status(pdf) : st;
  };
  auto why = [&](cairo_status_t st) {
    return st == CAIRO_STATUS_WRITE_ERROR && !file.ok() ? file.reason() : cairoReason(st);
  };
  // Each page goes to the PDF, then its picture to the writers. A failure
  // ends the report: the first in page order is the one said (of a page,
  // its PDF page before its picture); the pictures of the pages before it
  // are listed, those after it are removed.
  struct Pictures {  // left by an exception: removed once the writers have ended
    std::vector<std::string> paths;
    bool listed = false;
    ~Pictures() {
      std::error_code ec;
      if (!listed)
        for (const std::string& p : paths) std::filesystem::remove(p, ec);
    }
  } png;
  std::vector<std::string>& pngPaths = png.paths;
  std::optional<PictureWriters> writers;
  if (!pictureStem.empty())
    writers.emplace(static_cast<std::size_t>(drawer.pages()),
                    static_cast<std::size_t>(reportJobs(in.jobs)));
  FileMessage pdfFailure;
  for (int i = 0; i < drawer.pages(); ++i) {
    if (writers && writers->failed()) break;
    cairo_status_t st = CAIRO_STATUS_SUCCESS;
    PagePicture picture;
    {
      std::lock_guard inTurn(turn);
      turn.noteDrawing();
      PageDrawing page = drawer.page(i);
      drawPage(cr, page);
      cairo_show_page(cr);
      st = pdfStatus();
      if (st == CAIRO_STATUS_SUCCESS && writers) picture = drawPicture(page);
    }
    if (st != CAIRO_STATUS_SUCCESS) {
      pdfFailure = {N_("the report {} could not be drawn at page {} ({})"),
                    {pdfPath, std::to_string(i + 1), why(st)}};
      break;
    }
    if (in.pageDrawn) in.pageDrawn(i + 1, drawer.pages());
    if (!writers) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%03d", i + 1);
    pngPaths.push_back(pictureStem + ".page" + number + ".png");
    writers->add(static_cast<std::size_t>(i), std::move(picture), pngPaths.back());
  }
  if (writers) {
    const std::vector<FileMessage>& written = writers->finish();
    png.listed = true;
    for (std::size_t k = 0; k < pngPaths.size(); ++k) {
      if (written[k].empty()) {
        if (pictures != nullptr) pictures->push_back(pngPaths[k]);
        continue;
      }
      std::error_code ec;
      for (std::size_t later = k + 1; later < pngPaths.size(); ++later)
        std::filesystem::remove(pngPaths[later], ec);
      return failed(written[k]);
    }
  }
  if (!pdfFailure.empty()) return failed(pdfFailure);
  cairo_status_t st = CAIRO_STATUS_SUCCESS;
  {
    std::lock_guard inTurn(turn);
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF (fonts, page tree, trailer).
    cairo_surface_finish(pdf);
    st = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
  }
  if (st != CAIRO_STATUS_SUCCESS) {
    std::string reason = why(st);
    file.discard();
    return refuse({N_("the report {} could not be written ({})"), {pdfPath, reason}});
  }
  if (!file.commit())
    return refuse({N_("the report {} could not be written ({})"), {pdfPath, file.reason()}});
  if (pages != nullptr) *pages = drawer.pages();
  return Status::success();
}

Status writeReportAfterRun(const Run& r, const RunResults& kept, const std::string& pdfPath,
                           FileMessage* failure) {
  if (!kept.keepDetails) return Status::error("the run kept no details for a report");
  ReportInput in = reportInput(r, kept.details, kept.skipped);
  in.pageDrawn = pageProgress(r);
  return drawReport(in, pdfPath, "", nullptr, nullptr, failure);
}

std::unique_ptr<Report> openReport(Run& r, const std::string& pdfPath) {
  return std::make_unique<CairoReport>(pdfPath);
}

}  // namespace srfs4
