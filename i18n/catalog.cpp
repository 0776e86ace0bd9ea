/*
 * Turns the bytes of a compiled message catalog into a hash table that owns its strings. parse
 * settles the byte order from the first word, checks the header, then walks two parallel
 * descriptor tables, one for messages and one for translations. Reads go through Reader, which
 * refuses those outside the bytes, so a damaged file ends in an error text instead of a partial
 * catalog.
 */
#include "i18n/catalog.h"

#include <cstdint>

namespace srfs4 {

namespace {

constexpr uint32_t kMagic = 0x950412de;

struct Reader {
  std::string_view bytes;
  bool swap = false;

  bool word(std::size_t at, uint32_t& out) const {
    // Testing `at` first keeps the unsigned subtraction from wrapping. With 20 bytes, a word at 16
    // fits, while one at 18 has 2 bytes left and fails.
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    out = swap ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
               : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    return true;
  }

  // The string of descriptor i of the table at `table` (length, offset pairs).
  bool text(uint32_t table, uint32_t i, std::string_view& out) const {
    uint32_t length = 0, offset = 0;
    if (!word(std::size_t(table) + std::size_t(i) * 8, length) ||
        !word(std::size_t(table) + std::size_t(i) * 8 + 4, offset))
      return false;
    if (offset > bytes.size() || bytes.size() - offset < length) return false;
    out = bytes.substr(offset, length);
    return true;
  }
};

// Splits at NUL bytes: "a\0b" gives {"a", "b"}. Empty input gives one empty form, so the result is
// never an empty vector.
std::vector<std::string> splitForms(std::string_view s) {
  std::vector<std::string> forms;
  std::size_t start = 0;
  while (true) {
    std::size_t nul = s.find('\0', start);
    forms.emplace_back(s.substr(start, nul == std::string_view::npos ? s.npos : nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  return forms;
}

}  // namespace

std::optional<Catalog> Catalog::parse(std::string_view mo, std::string& error) {
  Reader r{mo};
  uint32_t magic = 0;
  if (!r.word(0, magic)) {
    error = "too short for a message catalog";
    return std::nullopt;
  }
  if (magic != kMagic) {
    // The file may have been written in the other byte order. The same four bytes are read again,
    // so this second read cannot fail.
    r.swap = true;
    r.word(0, magic);
    if (magic != kMagic) {
      error = "not a GNU message catalog (.mo)";
      return std::nullopt;
    }
  }
  uint32_t revision = 0, count = 0, originals = 0, translations = 0;
  if (!r.word(4, revision) || !r.word(8, count) || !r.word(12, originals) ||
      !r.word(16, translations)) {
    error = "truncated header";
    return std::nullopt;
  }
  // Only the upper 16 bits must be zero; a difference in the lower half is accepted.
  if ((revision >> 16) != 0) {
    error = "unknown catalog revision";
    return std::nullopt;
  }
  Catalog c;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view id, str;
    if (!r.text(originals, i, id) || !r.text(translations, i, str)) {
      error = "entry " + std::to_string(i) + " lies outside the file";
      return std::nullopt;
    }
    if (id.empty()) continue;  // the header
    // A plural message is stored as "singular\0plural", keyed by its singular.
    std::string key(id.substr(0, id.find('\0')));
    // If two entries share a key, the later one replaces the earlier.
    c.entries_[key] = Entry{splitForms(str)};
  }
  return c;
}

const Catalog::Entry* Catalog::find(std::string_view msgid) const {
  auto it = entries_.find(std::string(msgid));
  // The pointer leads into the table, so it is good only while this catalog lives.
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace srfs4
