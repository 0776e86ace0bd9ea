// The terminal as the host's windows for an interactive run.
#include "cli/terminal_ui.h"

#include <unistd.h>

#include "core/run.h"
#include "core/text.h"
#include "i18n/local_format.h"

namespace srfs4::app {

TerminalUi::TerminalUi(Options options, std::istream& in, std::ostream& out)
    : options_(std::move(options)), in_(in), out_(out) {}

// The output test looks at standard error, so the progress guards are right only if the
// constructor is given a stream that writes there.
TerminalUi::Options TerminalUi::detect(Options options) {
  options.interactiveInput = ::isatty(STDIN_FILENO) == 1;
  options.interactiveOutput = ::isatty(STDERR_FILENO) == 1;
  return options;
}

std::string TerminalUi::destinationName(const std::string& option) {
  std::string o = upper(clip(option));
  if (o == "IMPRESORA") return "Impresora";
  if (o == "DISCO") return "Disco";
  if (o == "ARCHIVO") return "Archivo";
  if (o == "METAFILE") return "MetaFile";
  return {};
}

// An empty line returns true with an empty answer, so callers can tell "just Enter" from nothing
// to read. Blanks before the answer are dropped: "  s" gives "s".
bool TerminalUi::readLine(std::string& answer) {
  answer.clear();
  if (!options_.interactiveInput) return false;
  if (!std::getline(in_, answer)) return false;
  answer = clip(answer);
  std::size_t first = answer.find_first_not_of(' ');
  answer = first == std::string::npos ? std::string() : answer.substr(first);
  return true;
}

bool TerminalUi::yesNo(const std::string& question, bool byDefault) {
  endProgressLine();
  const Lang& lang = options_.lang;
  // TRANSLATORS: the letter of a yes answer to a question on the terminal.
  const std::string yes = tr(lang, "y");
  // TRANSLATORS: the letter of a no answer to a question on the terminal.
  const std::string no = tr(lang, "n");
  // A fixed answer comes before any look at the input, and is written after the question so that
  // the output still shows what was decided.
  if (options_.answers == Answers::Yes) {
    out_ << question << " " << yes << "\n";
    return true;
  }
  if (options_.answers == Answers::No) {
    out_ << question << " " << no << "\n";
    return false;
  }
  out_ << question << " " << (byDefault ? tr(lang, "[Y/n]") : tr(lang, "[y/N]")) << " "
       << std::flush;
  std::string a;
  if (!readLine(a)) {
    // Nobody typed an answer here, so the default is written in its place, which also ends the
    // question's line.
    out_ << (byDefault ? yes : no) << "\n";
    return byDefault;
  }
  std::string u = upper(a);
  // Only an empty answer takes the default. Otherwise the first letter decides, and anything but S
  // or Y is a no, even where the default is yes.
  if (u.empty()) return byDefault;
  // Sí or yes, in either language.
  return u[0] == 'S' || u[0] == 'Y';
}

Ui::Answer TerminalUi::message(const std::string& text, const std::string& caption, bool withNo) {
  endProgressLine();
  // Texts of the run carry names and codes from the database: what is not
  // UTF-8 is shown as U+FFFD.
  out_ << caption << ": " << validUtf8(text) << "\n";
  if (!withNo) {
    // A box with OK alone: shown, nothing to decide.
    return Answer::Ok;
  }
  return yesNo(tr(options_.lang, "OK?"), true) ? Answer::Ok : Answer::No;
}

bool TerminalUi::stop(const std::string& text) {
  endProgressLine();
  out_ << trf(options_.lang, "ERROR: {}", validUtf8(text)) << "\n";
  return yesNo(tr(options_.lang, "Continue the run?"), true);
}

// A false return leaves syf untouched, since it is written only once every answer is in. A preset
// destination is stored as it stands, so it must already have the spelling destinationName gives.
bool TerminalUi::deviceDialog(SYF_Globals& syf) {
  endProgressLine();
  std::string dest = options_.destination;
  if (dest.empty()) {
    // TRANSLATORS: the four destinations are the host's own words; keep them.
    out_ << tr(options_.lang, "Destination (impresora, disco, archivo, metafile; empty cancels): ")
         << std::flush;
    std::string a;
    if (!readLine(a) || a.empty()) {
      out_ << "\n";
      return false;
    }
    dest = destinationName(a);
    if (dest.empty()) {
      out_ << trf(options_.lang, "Unknown destination: {}", a) << "\n";
      return false;
    }
    if (dest != "Impresora" && options_.tmpfile.empty()) {
      out_ << trf(options_.lang, "File [{}]: ", clip(syf.TMPFILE)) << std::flush;
      std::string file;
      // End of input cancels the dialog, while an empty line keeps the file name already in syf.
      if (!readLine(file)) {
        out_ << "\n";
        return false;
      }
      if (!file.empty()) syf.TMPFILE = file;
    }
  }
  syf.DESTINO = dest;
  if (!options_.tmpfile.empty()) syf.TMPFILE = options_.tmpfile;
  return true;
}

bool TerminalUi::preview(const std::string& pdfPath, const std::string& firstPage, int pages) {
  endProgressLine();
  // The first page count chooses singular or plural, the second fills the placeholder.
  out_ << trnf(options_.lang, "Report: {} ({} page)", "Report: {} ({} pages)", pages, pdfPath,
               pages)
       << "\n";
  // Returns before the question is written, as nobody could answer it. With a fixed answer the
  // code goes on, so Yes prints even without a terminal.
  if (options_.answers == Answers::Ask && !options_.interactiveInput) return false;
  return yesNo(tr(options_.lang, "Print the report?"), false);
}

void TerminalUi::progressTitle(const std::string& title) {
  if (!options_.interactiveOutput) return;
  out_ << title << "\n";
}

void TerminalUi::progressUser(const std::string& text) {
  user_ = validUtf8(text);
  drawProgress();
}

void TerminalUi::progressCount(long done, long total) {
  done_ = done;
  total_ = total;
  drawProgress();
}

void TerminalUi::reportProgress(int drawn, int pages) {
  if (!options_.interactiveOutput || pages <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  const bool last = drawn >= pages;
  // The first draw and the last page skip the time limit; without the latter the line could stop
  // short of the total.
  if (reportShown_ && !last && now - reportDrawnAt_ < std::chrono::milliseconds(100)) return;
  // The employees' line stays as it ended; the report's goes below it.
  if (!reportShown_) endProgressLine();
  out_ << "\r"
       << trf(options_.lang, "report: page {} of {}", localCount(options_.lang, drawn),
              localCount(options_.lang, pages))
       << "\x1b[K" << std::flush;
  progressShown_ = true;
  // Cleared at the last page, so that a later report starts again on a new line.
  reportShown_ = !last;
  reportDrawnAt_ = now;
  if (last) endProgressLine();
}

void TerminalUi::drawProgress() {
  if (!options_.interactiveOutput) return;
  // The report's line is ended first, or the carriage return below would overwrite it.
  if (reportShown_) endProgressLine();
  if (user_.empty() && total_ <= 0) return;
  out_ << "\r" << user_;
  if (total_ > 0) {
    // Multiplying first keeps the integer division useful: 1 of 4 gives 100 / 4 = 25. The result
    // is cut, not rounded, so 7038 of 7039 shows 99.
    long pct = done_ * 100 / total_;
    out_ << "  "
         << trf(options_.lang, "{} of {} ({}%)", localCount(options_.lang, done_),
                localCount(options_.lang, total_), pct);
  }
  // Erases to the end of the line, where a longer earlier text would otherwise leave its tail.
  out_ << "\x1b[K" << std::flush;
  progressShown_ = true;
}

void TerminalUi::clipboard(const std::string& text) {
  endProgressLine();
  out_ << validUtf8(text) << "\n";
}

// Called before other output so that it does not land on the progress line. With no line open it
// writes nothing, so repeated calls add no blank lines.
void TerminalUi::endProgressLine() {
  if (progressShown_) {
    out_ << "\n";
    progressShown_ = false;
  }
  reportShown_ = false;
}

}  // namespace srfs4::app
