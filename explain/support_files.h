// The PDF files of many supports, written while the supports are made: the
// PDF with all of them on a thread of its own, in the order they come, and
// one PDF per support on a few more threads (as the machine has cores). The
// threads draw in turn (Cairo 1.16 must not draw text on two at once) and
// wait for the disk side by side, each file synced before its rename; a
// support waits in a short queue, so that memory stays flat whatever the
// number of employees.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/drawing_turn.h"
#include "core/status.h"
#include "explain/support.h"

namespace srfs4::app {

class SupportFiles {
 public:
  // `combined`: the PDF with all of them; `eachOwn`: also one PDF per support.
  // Their threads take `turn` at Cairo's text in turn (null: one of their
  // own), while their files are synced to the disk and renamed side by side.
  SupportFiles(std::string combined, bool eachOwn, const Lang& lang, DrawingTurn* turn = nullptr);
  ~SupportFiles();
  SupportFiles(const SupportFiles&) = delete;
  SupportFiles& operator=(const SupportFiles&) = delete;

  // A support and the file of its own (unused without `eachOwn`); waits
  // while the queues are full. `who` names it in a failure ("E0001").
  void add(Support support, std::string ownFile, std::string who);

  struct Result {
    Status combined;                 // the PDF with all of them
    std::vector<std::string> files;  // the supports' own PDFs written, in the order added
    std::vector<std::string> failed;  // "who: why" of those that could not be written
  };
  // Waits for every file; the PDF with all of them put in place (or not,
  // and `discard` gives it up).
  Result finish(bool discard = false);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace srfs4::app
