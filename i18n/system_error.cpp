/*
 * Turns an errno value into a reason a reader can understand. systemErrorText asks
 * systemErrorMessage for a catalog message and has tr put it in the reader's language; a nullptr
 * sends it to strerror instead.
 */
#include "i18n/system_error.h"

#include <cerrno>
#include <cstring>

namespace srfs4 {

const char* systemErrorMessage(int errnum) {
  switch (errnum) {
    case ENOENT:
      return N_("no such file or folder");
    case EACCES:
    case EPERM:
      return N_("permission denied: this user may not write there");
    case EROFS:
      return N_("the file system is read-only");
    case ENOSPC:
      return N_("no space left on the disk");
    case EDQUOT:
      return N_("the user's disk quota is used up");
    case EISDIR:
      return N_("a folder has that name");
    case ENOTDIR:
      return N_("a part of the path is not a folder");
    case ENAMETOOLONG:
      return N_("the name is too long");
    default:
      return nullptr;
  }
}

std::string systemErrorText(const Lang& lang, int errnum) {
  if (const char* message = systemErrorMessage(errnum)) return tr(lang, message);
  // strerror may reuse its buffer on a later call, so the text is copied into the returned string
  // at once.
  return std::strerror(errnum);
}

}  // namespace srfs4
