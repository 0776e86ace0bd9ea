/*
 * Fills the placeholders of a message about an output file, in English or in a given language, and
 * keeps a run's first such failure. The Run stores the words, not the finished sentence, so the
 * language can be chosen later; FileMessage is rebuilt from them to say it.
 */
#include "run/file_message.h"

#include <fmt/args.h>
#include <fmt/format.h>

namespace srfs4 {

namespace {

std::string formatted(std::string_view pattern, const std::vector<std::string>& values) {
  fmt::dynamic_format_arg_store<fmt::format_context> args;
  for (const std::string& v : values) args.push_back(v);
  return fmt::vformat(pattern, args);
}

}  // namespace

std::string FileMessage::english() const {
  if (message == nullptr) return {};
  return formatted(message, values);
}

std::string FileMessage::in(const Lang& lang) const {
  if (message == nullptr) return {};
  // fmt throws when a translation asks for a value that is not there, such as "{} {}" with one
  // value; the English sentence is then used.
  try {
    std::vector<std::string> said;
    for (const std::string& v : values) said.emplace_back(lang.text(v));
    return formatted(lang.text(message), said);
  } catch (const fmt::format_error&) {
    return english();  // a translation whose placeholders do not fit
  }
}

std::vector<std::string> FileMessage::words() const {
  if (message == nullptr) return {};
  std::vector<std::string> w{message};
  w.insert(w.end(), values.begin(), values.end());
  return w;
}

std::string wordsIn(const std::vector<std::string>& words, const std::string& english,
                    const Lang& lang) {
  if (words.empty()) return english;
  FileMessage m;
  // Borrows the text inside `words`, which outlives m.
  m.message = words.front().c_str();
  m.values.assign(words.begin() + 1, words.end());
  return m.in(lang);
}

void noteOutputFailure(Run& r, const FileMessage& m) {
  // The first failure wins. The empty() test also keeps a null message from becoming a std::string
  // below.
  if (!r.outputFailure.empty() || m.empty()) return;
  r.outputFailure = m.english();
  r.outputFailureWords = {m.message};
  r.outputFailureWords.insert(r.outputFailureWords.end(), m.values.begin(), m.values.end());
}

std::string outputFailureIn(const Run& r, const Lang& lang) {
  // A failure noted as plain text has no words and is returned as it stands.
  if (r.outputFailureWords.empty()) return r.outputFailure;
  FileMessage m;
  m.message = r.outputFailureWords.front().c_str();
  m.values.assign(r.outputFailureWords.begin() + 1, r.outputFailureWords.end());
  return m.in(lang);
}

}  // namespace srfs4
