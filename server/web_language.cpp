/*
 * Picks the language of a web request and fills the page's {{...}} marks in a given language.
 * requestLanguage tries the lang parameter, the cookie and the Accept-Language header in turn, and
 * takes the first that names a known language. pageInLanguage copies the HTML and replaces each
 * mark with escaped text from the catalog, the language code or a JSON object of the script's
 * messages. Nothing is kept between calls.
 */
#include "server/web_language.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "server/web_json.h"
#include "i18n/catalog.h"

namespace srfs4::app {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "q=0.8" -> 0.8; a malformed weight counts as 0 (not acceptable).
double weight(std::string_view params) {
  std::size_t q = params.find("q=");
  if (q == std::string_view::npos) return 1;
  std::string text(trimmed(params.substr(q + 2)));
  char* end = nullptr;
  double w = std::strtod(text.c_str(), &end);
  // Written as a negation so that NaN, which strtod also reads and for which both comparisons are
  // false, is refused too. Text after the number is ignored.
  if (end == text.c_str() || !(w >= 0 && w <= 1)) return 0;
  return w;
}

std::string cookieValue(const HttpRequest& req, std::string_view name) {
  // rest and part are views into this string, so it has to outlive the loop.
  const std::string all = req.header("cookie");
  std::string_view rest = all;
  while (!rest.empty()) {
    std::size_t semi = rest.find(';');
    std::string_view part = trimmed(rest.substr(0, semi));
    // The '=' must follow the name directly, so a cookie whose name merely begins the same way is
    // passed over: srfs4_lang2=es does not match srfs4_lang.
    if (part.size() > name.size() && part.substr(0, name.size()) == name &&
        part[name.size()] == '=')
      return std::string(part.substr(name.size() + 1));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  }
  return {};
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// {"msgid": "translation" or ["one", "other"], ...}: the entries whose text
// differs from the message (none in English) and that the script quotes.
std::string messagesJson(const Lang& lang, std::string_view script) {
  std::vector<const std::pair<const std::string, Catalog::Entry>*> entries;
  for (const auto& e : lang.catalog().entries()) entries.push_back(&e);
  // Sorted by message, so the JSON comes out the same whatever order the catalog holds its entries
  // in.
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
  JsonObject o;
  for (const auto* e : entries) {
    const std::vector<std::string>& forms = e->second.forms;
    if (forms.empty() || forms[0].empty()) continue;
    // Searching with both quotes keeps a message from matching inside a longer one: "Start" is not
    // found in a script that only has "Starting…".
    if (script.find("\"" + e->first + "\"") == std::string_view::npos) continue;
    if (forms.size() == 1) {
      if (forms[0] != e->first) o.add(e->first, jsonString(forms[0]));
      continue;
    }
    // A plural message the catalog writes as the script does (English) is left out.
    if (forms[0] == e->first && script.find("\"" + forms[1] + "\"") != std::string_view::npos)
      continue;
    std::vector<std::string> all;
    for (const std::string& f : forms) all.push_back(jsonString(f));
    o.add(e->first, jsonArray(all));
  }
  return o.text();
}

}  // namespace

std::optional<Lang> acceptedLanguage(std::string_view header) {
  std::optional<Lang> best;
  double bestWeight = 0;
  while (!header.empty()) {
    std::size_t comma = header.find(',');
    std::string_view item = trimmed(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    std::size_t semi = item.find(';');
    std::string tag = lower(trimmed(item.substr(0, semi)));
    double w = semi == std::string_view::npos ? 1 : weight(item.substr(semi + 1));
    // Only the part before the first '-' counts: "es-co" gives "es". Without a '-', find returns
    // npos and substr keeps the whole tag.
    std::optional<Lang> l = Lang::byCode(tag.substr(0, tag.find('-')));
    // The first of the highest weight wins; a weight of 0 refuses it.
    if (l && w > bestWeight) {
      best = l;
      bestWeight = w;
    }
  }
  return best;
}

Lang requestLanguage(const HttpRequest& req, const Lang& fallback) {
  if (req.hasParam("lang"))
    if (std::optional<Lang> l = Lang::byCode(req.param("lang"))) return *l;
  if (std::optional<Lang> l = Lang::byCode(cookieValue(req, kLanguageCookie))) return *l;
  if (std::optional<Lang> l = acceptedLanguage(req.header("accept-language"))) return *l;
  return fallback;
}

std::string pageInLanguage(std::string_view html, std::string_view script, const Lang& lang) {
  std::string out;
  out.reserve(html.size() + html.size() / 4);
  while (true) {
    std::size_t open = html.find("{{");
    std::size_t close = open == std::string_view::npos ? open : html.find("}}", open + 2);
    // With no "{{" left, or one that is never closed, the rest of the HTML is copied as it stands.
    if (close == std::string_view::npos) {
      out.append(html);
      return out;
    }
    out.append(html.substr(0, open));
    std::string_view key = html.substr(open + 2, close - open - 2);
    if (key == "=lang")
      out.append(lang.code());
    else if (key == "=messages")
      out.append(messagesJson(lang, script));
    else
      out.append(htmlEscaped(lang.text(key)));
    // Moves past the closing braces. Inserted text went straight to out and is not scanned again,
    // so braces in a translation stay as text.
    html.remove_prefix(close + 2);
  }
}

}  // namespace srfs4::app
