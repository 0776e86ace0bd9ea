// The questions and windows of an interactive run on the terminal: message
// boxes, stop messages, the output-device dialog and the print preview ask
// on standard error and read standard input; progress goes to standard
// error. Without a terminal on standard input nothing is read: questions
// take their default answer and the preview does not print.
#pragma once

#include <chrono>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>

#include "core/ui.h"
#include "i18n/lang.h"

namespace srfs4::app {

class TerminalUi : public Ui {
 public:
  // How questions are answered: asked on the terminal, or all Yes (--yes), or
  // all No (--no).
  enum class Answers { Ask, Yes, No };

  struct Options {
    Answers answers = Answers::Ask;
    std::string destination;         // answer of the device dialog ("" = ask)
    std::string tmpfile;             // its output file ("" = keep the run's)
    bool interactiveInput = false;   // standard input is a terminal
    bool interactiveOutput = false;  // standard error is a terminal (progress shown)
    // The language of the questions and the progress line; the texts the
    // procedure passes (captions, stop messages, progress titles) are shown
    // as they are.
    Lang lang = Lang::english();
  };

  TerminalUi(Options options, std::istream& in, std::ostream& out);

  // Options with the terminal test of standard input and standard error.
  static Options detect(Options options);

  Answer message(const std::string& text, const std::string& caption, bool withNo) override;
  bool stop(const std::string& text) override;
  bool deviceDialog(SYF_Globals& syf) override;
  bool preview(const std::string& pdfPath, const std::string& firstPage, int pages) override;
  void progressTitle(const std::string& title) override;
  void progressUser(const std::string& text) override;
  void progressCount(long done, long total) override;
  // "report: page 2,100 of 7,039" on a line of its own, redrawn at most every
  // tenth of a second and at the last page, then the line ended.
  void reportProgress(int drawn, int pages) override;
  void clipboard(const std::string& text) override;

  // A yes/no question of the program's own (not the procedure's): asked on
  // the terminal, or answered by --yes / --no; `byDefault` without a terminal.
  bool confirm(const std::string& question, bool byDefault) { return yesNo(question, byDefault); }

  // The host's spelling of a destination given on the command line
  // ("impresora", "disco", "archivo", "metafile", any case); "" when unknown.
  static std::string destinationName(const std::string& option);

 private:
  // Reads one answer line; false at the end of input or without a terminal.
  bool readLine(std::string& answer);
  // A yes/no question with its default.
  bool yesNo(const std::string& question, bool byDefault);
  void endProgressLine();
  // The progress line: the user text, then done of total with a percentage.
  void drawProgress();

  Options options_;
  std::istream& in_;
  std::ostream& out_;
  std::string user_;
  long done_ = 0, total_ = 0;
  bool progressShown_ = false;
  bool reportShown_ = false;  // the progress line shown is the report's
  std::chrono::steady_clock::time_point reportDrawnAt_;
};

}  // namespace srfs4::app
