// The access tokens of `srfs4 serve` (see access_tokens.h).
#include "server/access_tokens.h"

#include <set>

namespace srfs4::app {

namespace {

// Compares without stopping at the first difference, so that the time a
// refusal takes tells nothing about the token.
bool sameSecret(const std::string& a, const std::string& b) {
  // A length difference is recorded first and the loop runs over `a` alone, so the time follows
  // the length of the given token. Comparing "abc" with "abcd" finds three equal characters, yet
  // the result is false because diff began at 1. The index check in the loop keeps a longer `a`
  // from reading past `b`.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

// The carriage return counts as a blank, so a file with CRLF line ends gives the same words as one
// with LF. The result is a view into `s` and lives no longer than its text.
std::string_view trimmed(std::string_view s) {
  const char* blanks = " \t\r";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// The match is exact, so "Admin" is not a role word. Role::Any is not tried: it is what a line
// gets when it names no role.
std::optional<Role> roleOfWord(std::string_view word) {
  for (Role r : {Role::Preparer, Role::Approver, Role::Admin})
    if (word == roleCode(r)) return r;
  return std::nullopt;
}

}  // namespace

bool allows(Role role, Permission p) {
  switch (role) {
    case Role::Any:
    case Role::Admin:
      return true;
    case Role::Preparer:
      return p == Permission::View || p == Permission::Simulate || p == Permission::Submit;
    case Role::Approver:
      return p == Permission::View || p == Permission::Decide || p == Permission::Undo;
  }
  // Reached only by a value outside the enum, which is granted nothing. A role added to the enum
  // needs its own case above, or it ends here.
  return false;
}

// roleOfWord() reads roles back through these words, so changing one changes what a token file
// must say.
const char* roleCode(Role role) {
  switch (role) {
    case Role::Any:
      return "";
    case Role::Preparer:
      return "preparer";
    case Role::Approver:
      return "approver";
    case Role::Admin:
      return "admin";
  }
  return "";
}

// The length is counted in bytes and checked first. Reading the characters as unsigned makes bytes
// of 0x80 and above fail the upper bound. Neither message quotes the token.
std::string checkToken(std::string_view token, const Lang& lang) {
  if (token.size() < kMinTokenLength)
    return trf(lang, "the access token must have at least {} characters", kMinTokenLength);
  for (unsigned char c : token)
    if (c <= 0x20 || c >= 0x7F || c == ';' || c == ',' || c == '"')
      return tr(lang,
                "the access token may hold only visible ASCII characters other than ; , and \"");
  return {};
}

// Works in two passes: the lines that count are gathered first, because whether a nameless token
// is allowed depends on how many there are. On a refusal `out` may already hold the lines before
// the bad one, so use it only when the result is true.
bool parseTokenFile(std::string_view text, std::vector<AccessToken>& out, std::string& error,
                    const Lang& lang) {
  out.clear();
  struct Line {
    int number;
    std::string_view text;
  };
  std::vector<Line> lines;
  int number = 0;
  // With `<=`, a last line without a newline is read too. Text that ends in a newline gives one
  // more, empty line, which is skipped.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Counted before blank lines and comments are dropped, so a message gives the line number an
    // editor shows.
    ++number;
    std::string_view l = trimmed(text.substr(start, end - start));
    if (!l.empty() && l.front() != '#') lines.push_back({number, l});
    start = end + 1;
  }
  if (lines.empty()) {
    error = tr(lang, "the token file holds no token");
    return false;
  }
  std::set<std::string> names, tokens;
  for (Line l : lines) {
    // A last word that names a role is the role; the token stands before it.
    Role role = Role::Any;
    if (std::size_t last = l.text.find_last_of(" \t"); last != std::string_view::npos) {
      if (std::optional<Role> r = roleOfWord(l.text.substr(last + 1))) {
        std::string_view rest = trimmed(l.text.substr(0, last));
        if (rest.find_first_of(" \t") == std::string_view::npos) {
          error = trf(lang, "line {} of the token file: give the name, the token, then the role",
                      l.number);
          return false;
        }
        role = *r;
        l.text = rest;
      }
    }
    // The last blank divides name from token, so "Luis Pérez qrstuvwxyz0123456789" gives the name
    // "Luis Pérez". With no blank, the whole line is the token.
    std::size_t blank = l.text.find_last_of(" \t");
    std::string person = blank == std::string_view::npos
                             ? std::string()
                             : std::string(trimmed(l.text.substr(0, blank)));
    std::string token(blank == std::string_view::npos ? l.text : l.text.substr(blank + 1));
    if (person.empty()) {
      if (lines.size() > 1) {
        error = trf(lang, "line {} of the token file: give the person's name before the token",
                    l.number);
        return false;
      }
      person = kSharedToken;
    }
    if (std::string bad = checkToken(token, lang); !bad.empty()) {
      error = trf(lang, "line {} of the token file: {}", l.number, bad);
      return false;
    }
    if (!tokens.insert(token).second) {
      error =
          trf(lang, "line {} of the token file: that token is already another person's", l.number);
      return false;
    }
    if (!names.insert(person).second) {
      error = trf(lang, "line {} of the token file: {} has a token already", l.number, person);
      return false;
    }
    out.push_back({person, token, role});
  }
  return true;
}

std::optional<AccessToken> tokenOwner(const std::vector<AccessToken>& tokens,
                                      const std::string& given) {
  // The comparison stands before the `!owner` test in the condition below; the other way round,
  // tokens after a match would be skipped. The first match is kept.
  std::optional<AccessToken> owner;
  // Every token is compared, whoever matches: the time taken does not say which.
  for (const AccessToken& t : tokens)
    if (sameSecret(given, t.token) && !owner) owner = t;
  return owner;
}

std::optional<std::string> tokenHolder(const std::vector<AccessToken>& tokens,
                                       const std::string& given) {
  std::optional<AccessToken> owner = tokenOwner(tokens, given);
  if (!owner) return std::nullopt;
  return owner->person;
}

}  // namespace srfs4::app
