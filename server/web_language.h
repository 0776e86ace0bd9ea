// The language of the web page: chosen per request (the switch on the page,
// then the browser's Accept-Language), and the page's texts taken from the
// same message catalogs as the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/http_server.h"
#include "i18n/lang.h"

namespace srfs4::app {

// The cookie that keeps the language chosen with the page's switch.
inline constexpr const char* kLanguageCookie = "srfs4_lang";

// The language srfs4 speaks that an Accept-Language header prefers
// ("es-CO,es;q=0.9,en;q=0.8" gives Spanish); nullopt when it names neither.
std::optional<Lang> acceptedLanguage(std::string_view header);

// The language of a request: ?lang=es|en, else the cookie srfs4_lang, else
// Accept-Language, else `fallback` (the server's own).
Lang requestLanguage(const HttpRequest& req, const Lang& fallback);

// The page in `lang`: each {{English text}} of the HTML replaced by its
// translation (HTML-escaped), {{=lang}} by the language code, and
// {{=messages}} by the translations, as JSON, of the messages that the
// page's script `script` writes as string literals (its t() and tn()).
std::string pageInLanguage(std::string_view html, std::string_view script, const Lang& lang);

}  // namespace srfs4::app
