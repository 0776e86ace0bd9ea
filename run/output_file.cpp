// The output file written whole or not at all (temporary name, checked
// writes, fsync, rename) and the private output folder.
#include "run/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "i18n/lang.h"
#include "i18n/system_error.h"

namespace srfs4 {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself last: the folder's entry is synced too. A folder
// that cannot be synced (some file systems refuse it) does not undo the file.
void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty() || path_.back() == '/') {
    reason_ = N_("the file has no name");
    return;
  }
  // A folder under the final name would refuse the rename only at the end.
  struct stat existing {};
  if (::lstat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    failErrno("creation");
    return;
  }
  // A hidden name in the same folder, so that the rename stays on one file
  // system and the final name never shows a half-written file.
  std::string pattern = folderOf(path_) + "/." + nameOf(path_) + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    failErrno("creation");
    return;
  }
  temp_ = pattern;
  // Held while the file is written: a later run that finds the temporary
  // file unlocked knows its writer is gone (removeStaleTemporaries).
  ::flock(fd_, LOCK_EX | LOCK_NB);
  // mkostemp gives 0600 less the umask; the mode is set exactly.
  if (::fchmod(fd_, kPrivateFile) != 0) failErrno("fchmod");
  buffer_.reserve(kBufferBytes);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::failErrno(const char* step) {
  // A file that could not be made for a common reason (no such folder, no
  // permission, a full disk) is said by the catalog, in the reader's
  // language. A failed write is said as the system says it (the export's
  // log line quotes it); the other steps by name.
  if (std::string_view(step) == "creation")
    if (const char* message = systemErrorMessage(errno)) return fail(message);
  std::string why = std::strerror(errno);
  fail(std::string_view(step) == "write" ? why : why + " on " + step);
}

void OutputFile::fail(std::string why) {
  if (reason_.empty()) reason_ = why.empty() ? N_("unknown error") : std::move(why);
}

bool OutputFile::flush() {
  std::size_t done = 0;
  while (ok() && done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failErrno("write");
    } else if (n == 0) {
      fail(N_("the disk took no more bytes (write)"));
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  buffer_.clear();
  return ok();
}

bool OutputFile::write(std::string_view bytes) {
  if (!ok() || committed_ || fd_ < 0) return false;
  if (buffer_.size() + bytes.size() > kBufferBytes && !flush()) return false;
  if (bytes.size() >= kBufferBytes) {
    buffer_.assign(bytes);
    return flush();
  }
  buffer_.append(bytes);
  return true;
}

bool OutputFile::commit() {
  if (committed_) return true;
  if (ok() && fd_ >= 0) {
    flush();
    // A library that wrote by name may have written through a file of its
    // own: that file is synced by name.
    if (ok()) {
      struct stat byName {
      }, ours{};
      if (::stat(temp_.c_str(), &byName) != 0) {
        failErrno("stat");
      } else if (::fstat(fd_, &ours) == 0 && byName.st_ino != ours.st_ino) {
        int other = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (other < 0 || ::fsync(other) != 0) failErrno("fsync");
        if (other >= 0) ::close(other);
        if (ok() && ::chmod(temp_.c_str(), kPrivateFile) != 0) failErrno("chmod");
      }
    }
    if (ok() && ::fsync(fd_) != 0) failErrno("fsync");
  }
  if (fd_ >= 0) {
    // close can report a failed delayed write (network file systems).
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && ok()) failErrno("close");
  }
  if (ok() && ::rename(temp_.c_str(), path_.c_str()) != 0) failErrno("rename");
  if (!ok()) {
    discard();
    return false;
  }
  committed_ = true;
  syncFolder(folderOf(path_));
  return true;
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
  buffer_.clear();
}

namespace {

// ".NAME.EXT.XXXXXX": a hidden name with mkostemp's six characters after
// the name of one of the files a run writes.
bool temporaryName(const std::string& name) {
  if (name.size() < 10 || name[0] != '.') return false;
  const std::size_t dot = name.size() - 7;
  if (name[dot] != '.') return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  const std::string inner = name.substr(1, dot - 1);
  const std::size_t ext = inner.find_last_of('.');
  if (ext == std::string::npos || ext == 0) return false;
  static constexpr const char* kKinds[] = {"txt", "xlsx", "pdf", "png", "wmf", "wsy"};
  for (const char* kind : kKinds)
    if (inner.compare(ext + 1, std::string::npos, kind) == 0) return true;
  return false;
}

}  // namespace

int removeStaleTemporaries(const std::string& folder) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  const std::time_t minuteAgo = std::time(nullptr) - 60;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string path = it->path().string();
    if (!temporaryName(it->path().filename().string())) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_mtime > minuteAgo)
      continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat opened {};
    // Still the file looked at, and no writer holds it.
    if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

std::string createPrivateFolder(const std::string& path, const Lang& lang) {
  namespace fs = std::filesystem;
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p(path);
  if (fs::is_directory(p, ec)) return {};
  if (p.has_parent_path() && !p.parent_path().empty()) {
    std::string parent = createPrivateFolder(p.parent_path().string(), lang);
    if (!parent.empty()) return parent;
  }
  if (::mkdir(path.c_str(), kPrivateFolder) != 0) {
    if (errno == EEXIST && fs::is_directory(p, ec)) return {};
    return path + ": " + systemErrorText(lang, errno);
  }
  // mkdir's mode is cut by the umask; the mode is set exactly.
  if (::chmod(path.c_str(), kPrivateFolder) != 0) return path + ": " + systemErrorText(lang, errno);
  return {};
}

}  // namespace srfs4
