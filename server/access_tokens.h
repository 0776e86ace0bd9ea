// The access tokens of `srfs4 serve` and who each one belongs to. The token
// file holds either one line with a token that everybody shares, or one line
// per person, "name token", so that the history says which analyst stored a
// run. A token is never printed, logged or stored; only the name is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/lang.h"

namespace srfs4::app {

// What a person may do on the page. A line of the token file without a role
// (and the shared token, and a server without tokens) may do everything.
enum class Role { Any, Preparer, Approver, Admin };

// What a request asks to do; each route needs one.
enum class Permission {
  View,      // the page, its lists, runs' rows, files and explanations
  Simulate,  // start a simulation
  Store,     // store a simulation's percentages without an approval
  Submit,    // submit a simulation for approval
  Decide,    // approve or reject a submitted simulation
  Undo,      // undo a stored run
};

// Whether the role has the permission: a preparer simulates and submits, an
// approver approves, rejects and undoes, an admin (and Any) does everything.
bool allows(Role role, Permission p);

// "preparer", "approver", "admin", "" for Any.
const char* roleCode(Role role);

struct AccessToken {
  std::string person;  // the name the history records; kSharedToken for a shared token
  std::string token;
  Role role = Role::Any;
};

// Who the history records for a run started with the one shared token, and
// for a run of a server without a token (loopback only).
inline constexpr const char* kSharedToken = "(shared token)";
inline constexpr const char* kNoToken = "(no token)";

constexpr std::size_t kMinTokenLength = 16;

// Reads the text of a token file: blank lines and lines starting with '#'
// are skipped; a file of one line holding only a token gives that token,
// shared; otherwise every line is a name (which may hold blanks), the
// person's token and, last, optionally the role (preparer, approver, admin). Refused with the line's number: a token too short or
// with characters a cookie cannot carry, a line without a name in a file of
// several, a token or a name given twice, a file without any token.
bool parseTokenFile(std::string_view text, std::vector<AccessToken>& out, std::string& error,
                    const Lang& lang);

// Checks one token (a shared one from the environment): "" or what is wrong.
std::string checkToken(std::string_view token, const Lang& lang);

// The person whose token `given` is, compared in constant time with every
// token; nullopt when it is nobody's.
std::optional<std::string> tokenHolder(const std::vector<AccessToken>& tokens,
                                       const std::string& given);
// The same with the person's role.
std::optional<AccessToken> tokenOwner(const std::vector<AccessToken>& tokens,
                                      const std::string& given);

}  // namespace srfs4::app
