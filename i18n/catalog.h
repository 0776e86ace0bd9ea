// A compiled message catalog (a GNU .mo file, as msgfmt writes it) read into
// an immutable table: message in English -> its translation. Built once and
// then only read, so any number of threads may share one catalog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace srfs4 {

class Catalog {
 public:
  struct Entry {
    std::vector<std::string> forms;  // the translation; plural messages have one per form
  };

  // Reads the bytes of a .mo file. On a malformed file: nullopt and `error`
  // says what is wrong. Untranslated entries are not in .mo files.
  static std::optional<Catalog> parse(std::string_view mo, std::string& error);

  // The translation of `msgid` (for a plural message, its singular), or
  // null when the catalog has none.
  const Entry* find(std::string_view msgid) const;

  // Every message of the catalog with its translation (msgid -> entry);
  // plural messages are keyed by their singular.
  const std::unordered_map<std::string, Entry>& entries() const { return entries_; }

 private:
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace srfs4
