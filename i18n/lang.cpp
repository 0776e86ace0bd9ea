/*
 * Chooses the language of messages and looks up their translations. Locale names are reduced to a
 * language code, which byCode maps to a Lang pointing at one of two catalogs held for the life of
 * the process. Lookups return views, and fall back to the caller's own text when a translation is
 * absent or empty.
 */
#include "i18n/lang.h"

#include <cstdlib>
#include <stdexcept>

#include "catalog_data.h"
#include "i18n/catalog.h"

namespace srfs4 {

namespace {

// The catalogs embedded at build time, read on first use. Function-local
// statics are initialised once even when threads race to them, and are
// never written afterwards.
Catalog embedded(std::string_view mo, const char* name) {
  std::string error;
  std::optional<Catalog> c = Catalog::parse(mo, error);
  // The bytes come from msgfmt in this build: a failure is a broken build.
  if (!c) throw std::logic_error(std::string("message catalog ") + name + ": " + error);
  return std::move(*c);
}

const Catalog& spanishCatalog() {
  // If embedded throws, the static stays uninitialised and the next call tries again.
  static const Catalog c =
      embedded(std::string_view(reinterpret_cast<const char*>(catalog_data::es_mo),
                                catalog_data::es_mo_size),
               "es");
  return c;
}

const Catalog& englishCatalog() {
  static const Catalog c =
      embedded(std::string_view(reinterpret_cast<const char*>(catalog_data::en_mo),
                                catalog_data::en_mo_size),
               "en");
  return c;
}

// "es_CO.UTF-8@euro" -> "es".
std::string_view languagePart(std::string_view name) {
  // Without a separator `end` is npos, and substr then keeps the whole name.
  std::size_t end = name.find_first_of("_.@");
  return name.substr(0, end);
}

// An unset variable and an empty one look the same to the caller. The view points into the
// environment, so it must be used before that variable is changed.
std::string_view envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

}  // namespace

Lang Lang::english() { return Lang(&englishCatalog(), "en"); }
Lang Lang::spanish() { return Lang(&spanishCatalog(), "es"); }

std::optional<Lang> Lang::byCode(std::string_view code) {
  if (code == "es") return spanish();
  if (code == "en") return english();
  return std::nullopt;
}

Lang Lang::fromLocaleNames(std::string_view language, std::string_view lcAll,
                           std::string_view lcMessages, std::string_view lang) {
  std::string_view locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
  // This test comes before LANGUAGE is looked at, so LANGUAGE=es with no locale set still gives
  // English.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.")
    return english();
  // Takes one item per pass: for "fr:es_CO:en", "fr" matches nothing, the rest becomes "es_CO:en",
  // and "es_CO" is reduced to "es" and returned. An empty item matches nothing and is passed over.
  while (!language.empty()) {
    std::size_t colon = language.find(':');
    std::string_view item = language.substr(0, colon);
    if (std::optional<Lang> l = byCode(languagePart(item))) return *l;
    language = colon == std::string_view::npos ? std::string_view() : language.substr(colon + 1);
  }
  if (std::optional<Lang> l = byCode(languagePart(locale))) return *l;
  return english();
}

Lang Lang::fromEnvironment() {
  return fromLocaleNames(envOrEmpty("LANGUAGE"), envOrEmpty("LC_ALL"), envOrEmpty("LC_MESSAGES"),
                         envOrEmpty("LANG"));
}

// The result may be `msgid` itself, so the caller's text must outlive the returned view.
std::string_view Lang::text(std::string_view msgid) const {
  const Catalog::Entry* e = catalog_->find(msgid);
  if (!e || e->forms.empty() || e->forms[0].empty()) return msgid;
  return e->forms[0];
}

std::string_view Lang::plural(std::string_view singular, std::string_view pluralForm,
                              long long n) const {
  // Spanish and English both have two forms: one, and every other count.
  std::size_t form = n == 1 ? 0 : 1;
  const Catalog::Entry* e = catalog_->find(singular);
  // A catalog entry with a single form serves n = 1 only; for n = 3 the caller's pluralForm is
  // returned.
  if (!e || e->forms.size() <= form || e->forms[form].empty())
    return form == 0 ? singular : pluralForm;
  return e->forms[form];
}

}  // namespace srfs4
