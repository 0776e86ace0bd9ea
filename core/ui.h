// The questions and windows of an interactive run, behind one interface: the
// terminal implements it for users (cli/), a script implements it for tests.
#pragma once

#include <string>

namespace srfs4 {

struct SYF_Globals;

class Ui {
 public:
  virtual ~Ui() = default;

  enum class Answer { Ok, No, Cancel };

  // A message box; returns the button pressed (buttons: OK alone, or OK and No).
  virtual Answer message(const std::string& text, const std::string& caption, bool withNo) = 0;

  // A stop message: true when the user chooses to continue, false to end the program.
  virtual bool stop(const std::string& text) = 0;

  // The output-device dialog: fills SYF:DESTINO, SYF:TMPFILE and the printer;
  // false when the user cancels.
  virtual bool deviceDialog(SYF_Globals& syf) = 0;

  // Print preview: shows the report (the PDF and its page files); true when
  // the user asks to print.
  virtual bool preview(const std::string& pdfPath, const std::string& firstPage, int pages) = 0;

  // Progress window: title, user text line, and employees done of total.
  virtual void progressTitle(const std::string& title) {}
  virtual void progressUser(const std::string& text) {}
  virtual void progressCount(long done, long total) {}
  // The report being drawn after the employees: `drawn` of `pages` pages
  // (a long report takes a while; told after each page).
  virtual void reportProgress(int drawn, int pages) {}

  // Places a text on the clipboard (the failed selection statement).
  virtual void clipboard(const std::string& text) {}
};

}  // namespace srfs4
