// The language of the messages that srfs4 adds to the procedure's own texts
// (command line, --help, explanation, progress, errors, the web page).
//
// A Lang is a small value chosen once per run or per web request and handed
// to whatever writes a message; nothing process-wide (setlocale, textdomain)
// is switched, so two threads may speak two languages at once. The catalogs
// are compiled from po/*.po by msgfmt at build time, embedded in the program
// and read once into immutable tables on first use.
//
// Messages are written in English in the code and looked up by that text:
//     tr(lang, "cannot read the log")
//     trf(lang, "{} of {}", done, total)            // fmt placeholders
//     trnf(lang, "{} employee", "{} employees", n, n)
// xgettext finds them by these names (scripts/update_po.sh), so the message
// must be a string literal right in the call. N_("...") marks a literal that
// is translated later, where it is used (tables of texts).
#pragma once

#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>

namespace srfs4 {

class Catalog;

class Lang {
 public:
  static Lang english();
  static Lang spanish();

  // "es" or "en"; nullopt for anything else.
  static std::optional<Lang> byCode(std::string_view code);

  // The language the environment asks for, read as gettext reads it: the
  // locale of messages is LC_ALL, else LC_MESSAGES, else LANG (the first one
  // set and not empty); none, "C" or "POSIX" gives English. Otherwise the
  // first language of LANGUAGE (a list separated by ':') that srfs4 speaks,
  // else the locale's own language when srfs4 speaks it, else English. Only
  // the names are read ("es", "es_CO.UTF-8", "es_CO@x" give Spanish): no
  // locale needs to be installed.
  static Lang fromLocaleNames(std::string_view language, std::string_view lcAll,
                              std::string_view lcMessages, std::string_view lang);
  // The same over this process's environment variables.
  static Lang fromEnvironment();

  std::string_view code() const { return code_; }
  const Catalog& catalog() const { return *catalog_; }
  bool operator==(const Lang& other) const { return code_ == other.code_; }

  // The translation of a message, or the message itself when the catalog
  // has none.
  std::string_view text(std::string_view msgid) const;
  // The form of a plural message for the count n.
  std::string_view plural(std::string_view singular, std::string_view pluralForm,
                          long long n) const;

 private:
  Lang(const Catalog* catalog, std::string_view code) : catalog_(catalog), code_(code) {}

  const Catalog* catalog_;
  std::string_view code_;
};

// Marks a message for the catalog without translating it here.
constexpr const char* N_(const char* msgid) { return msgid; }

inline std::string tr(const Lang& lang, std::string_view msgid) {
  return std::string(lang.text(msgid));
}

namespace detail {
// Formats a translated pattern; a translation whose placeholders do not fit
// the arguments falls back to the English pattern rather than failing.
template <typename... Args>
std::string formatMessage(std::string_view translated, std::string_view english, Args&&... args) {
  try {
    return fmt::format(fmt::runtime(translated), args...);
  } catch (const fmt::format_error&) {
    return fmt::format(fmt::runtime(english), args...);
  }
}
}  // namespace detail

template <typename... Args>
std::string trf(const Lang& lang, std::string_view msgid, Args&&... args) {
  return detail::formatMessage(lang.text(msgid), msgid, std::forward<Args>(args)...);
}

inline std::string trn(const Lang& lang, std::string_view singular, std::string_view pluralForm,
                       long long n) {
  return std::string(lang.plural(singular, pluralForm, n));
}

template <typename... Args>
std::string trnf(const Lang& lang, std::string_view singular, std::string_view pluralForm,
                 long long n, Args&&... args) {
  return detail::formatMessage(lang.plural(singular, pluralForm, n), n == 1 ? singular : pluralForm,
                               std::forward<Args>(args)...);
}

}  // namespace srfs4
