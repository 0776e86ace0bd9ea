// A sentence about an output file that the command says in the run's
// language: a message of the catalog with {} placeholders (marked with N_)
// and the values that fill them (the file's name, the reason).
#pragma once

#include <string>
#include <vector>

#include "core/run.h"
#include "i18n/lang.h"

namespace srfs4 {

struct FileMessage {
  const char* message = nullptr;  // "" / nullptr: nothing failed
  std::vector<std::string> values;

  bool empty() const { return message == nullptr; }
  // The sentence in English (the code's text) or in `lang`; a value that
  // is itself a message of the catalog (a reason such as "unknown error")
  // is said in `lang` too.
  std::string english() const;
  std::string in(const Lang& lang) const;
  // The message then its values, to keep in a Run; wordsIn() says them.
  std::vector<std::string> words() const;
};

// Words kept by words() in `lang`; `english` when there are none.
std::string wordsIn(const std::vector<std::string>& words, const std::string& english,
                    const Lang& lang);

// Keeps the first output failure of the run: r.outputFailure in English,
// r.outputFailureWords for the command to say it in its language.
void noteOutputFailure(Run& r, const FileMessage& m);

// The run's first output failure in `lang` ("" when none).
std::string outputFailureIn(const Run& r, const Lang& lang);

}  // namespace srfs4
