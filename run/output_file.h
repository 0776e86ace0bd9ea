// A file that is written whole or not at all. Its bytes go to a temporary
// file in the final file's folder, created readable and writable by its owner
// only (0600, whatever the umask) and never through a link; commit() writes
// out what is buffered, syncs it to the disk, closes it and renames it into
// place. Every step is checked: the first failure is kept and the temporary
// file removed, so a cut file never stands under the final name.
//
// A library that writes a file by name (a workbook, a picture) writes into
// temporaryPath() and reports its own failures with fail(); commit() then
// syncs and renames what it wrote.
#pragma once

#include <string>
#include <string_view>

#include "i18n/lang.h"

namespace srfs4 {

class OutputFile {
 public:
  // Creates the temporary file beside `path`; a failure to create it is kept
  // (ok() is false) and every later call does nothing.
  explicit OutputFile(std::string path);
  // Removes the temporary file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The final name.
  const std::string& path() const { return path_; }
  // The temporary file's name, for a library that writes by name.
  const std::string& temporaryPath() const { return temp_; }

  // False once anything failed.
  bool ok() const { return reason_.empty(); }
  // What failed first ("No space left on device"); "" while ok(). The
  // reasons of its own are messages of the catalog (N_), said in a
  // command's language where the reason is shown (FileMessage).
  const std::string& reason() const { return reason_; }

  // Appends the bytes (buffered); false when this or an earlier step failed.
  bool write(std::string_view bytes);
  // A failure found by the writer itself (a library's status); the first
  // failure is the one kept.
  void fail(std::string why);

  // Flushes, syncs, closes and renames the file into place. True when the
  // complete file now stands under its final name; otherwise the temporary
  // file is gone and reason() says why.
  bool commit();
  // Gives up the file: the temporary file is removed, nothing is renamed.
  void discard();

  bool committed() const { return committed_; }

 private:
  bool flush();
  void failErrno(const char* step);

  std::string path_, temp_;
  std::string reason_;
  std::string buffer_;
  int fd_ = -1;
  bool committed_ = false;
};

// Removes from `folder` (not below it) the temporary files that runs killed
// or stopped by a signal left behind: hidden files named as OutputFile
// names them (".NAME.EXT.XXXXXX", EXT one of the run's files), regular,
// the user's own, untouched for a minute and not held by a live writer
// (each writer holds a lock on its temporary file until it is done, which
// the system lets go when the process ends, however it ends). They hold
// names and salaries. Returns how many went.
int removeStaleTemporaries(const std::string& folder);

// Creates the folder (and its missing parents) readable by its owner only
// (0700, whatever the umask); an existing folder keeps its mode. "" on
// success, else what failed, the system's reason in `lang`.
std::string createPrivateFolder(const std::string& path, const Lang& lang = Lang::english());

}  // namespace srfs4
