// The system's reasons for a file or folder that could not be made, said in
// the reader's language: the common ones (a missing folder, no permission, a
// full disk...) are messages of the catalog; any other keeps the system's
// own words (strerror).
#pragma once

#include <string>

#include "i18n/lang.h"

namespace srfs4 {

// The catalog's message (N_, English) for the error number, or nullptr when
// it is not one of the common ones.
const char* systemErrorMessage(int errnum);

// The reason in `lang`: the catalog's message, else the system's words.
std::string systemErrorText(const Lang& lang, int errnum);

}  // namespace srfs4
