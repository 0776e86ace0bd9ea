// The system's common reasons in both languages; the others in its own words.
#include "i18n/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace srfs4 {
namespace {

TEST(SystemError, CommonReasonsAreSaidInTheReadersLanguage) {
  const struct {
    int errnum;
    const char *english, *spanish;
  } cases[] = {
      {ENOENT, "no such file or folder", "no existe ese archivo o carpeta"},
      {EACCES, "permission denied: this user may not write there",
       "permiso denegado: este usuario no puede escribir allí"},
      {EROFS, "the file system is read-only", "el sistema de archivos es de solo lectura"},
      {ENOSPC, "no space left on the disk", "no queda espacio en el disco"},
      {ENOTDIR, "a part of the path is not a folder", "una parte de la ruta no es una carpeta"},
      // Not a common one: the system's words, whatever the language.
      {EBUSY, std::strerror(EBUSY), std::strerror(EBUSY)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(systemErrorText(Lang::english(), c.errnum), c.english);
    EXPECT_EQ(systemErrorText(Lang::spanish(), c.errnum), c.spanish);
  }
  EXPECT_EQ(systemErrorMessage(EBUSY), nullptr);
}

}  // namespace
}  // namespace srfs4
