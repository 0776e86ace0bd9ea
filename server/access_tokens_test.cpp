// The token file of srfs4 serve: one shared token, or one "name token" line
// per person; the refusals name the line; the holder of a token.
#include "server/access_tokens.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace srfs4::app {
namespace {

// Runs parseTokenFile() over a table of texts, then checks allows() for the roles and
// tokenHolder() for near misses of real tokens. In this table an empty token list means that the
// text must be refused, and `words` is then a part of the message that tells which rule refused
// it.
TEST(AccessTokens, TokenFileForms) {
  struct Case {
    const char* id;
    const char* text;
    std::vector<AccessToken> tokens;  // empty: refused
    const char* words;                // the refusal
  } cases[] = {
      {"one shared token", "abcdefghijklmnop1234\n", {{kSharedToken, "abcdefghijklmnop1234"}}, ""},
      {"one per person, comments and blanks",
       "# analysts\n\nana  abcdefghijklmnop1234\r\nLuis Pérez\tqrstuvwxyz0123456789\n",
       {{"ana", "abcdefghijklmnop1234"}, {"Luis Pérez", "qrstuvwxyz0123456789"}},
       ""},
      {"one person alone", "ana abcdefghijklmnop1234", {{"ana", "abcdefghijklmnop1234"}}, ""},
      {"no token", "# nothing\n\n", {}, "no token"},
      {"a line without a name among several",
       "ana abcdefghijklmnop1234\nqrstuvwxyz0123456789\n",
       {},
       "line 2"},
      {"too short", "ana abcdefghijklmnop1234\nluis short\n", {}, "at least 16"},
      {"a character a cookie cannot carry", "ana abcdefghij;klmnop1234\n", {}, "visible ASCII"},
      {"the same token twice",
       "ana abcdefghijklmnop1234\nluis abcdefghijklmnop1234\n",
       {},
       "already another person's"},
      {"the same name twice",
       "ana abcdefghijklmnop1234\nana qrstuvwxyz0123456789\n",
       {},
       "has a token already"},
      {"roles after the tokens, and a line without one",
       "ana abcdefghijklmnop1234 preparer\nLuis Pérez qrstuvwxyz0123456789\tapprover\n"
       "root 0123456789abcdefghij admin\npepe zyxwvutsrqponmlkjihg\n",
       {{"ana", "abcdefghijklmnop1234", Role::Preparer},
        {"Luis Pérez", "qrstuvwxyz0123456789", Role::Approver},
        {"root", "0123456789abcdefghij", Role::Admin},
        {"pepe", "zyxwvutsrqponmlkjihg", Role::Any}},
       ""},
      {"a role without a name", "abcdefghijklmnop1234 approver\n", {}, "the token, then the role"},
      {"an unknown role is taken for the token", "ana abcdefghijklmnop1234 chief\n", {},
       "at least 16"},
  };
  // The trace adds the case's id to a failure, since the checks are the same lines for the whole
  // table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<AccessToken> got;
    std::string error;
    const bool ok = parseTokenFile(c.text, got, error, Lang::english());
    EXPECT_EQ(ok, !c.tokens.empty()) << error;
    // A refused case ends here, because `got` may hold the lines read before the bad one. The
    // fragment "abcdefghij" begins the token used in most refused texts, so finding it in the
    // message would mean that a token was shown.
    if (!ok) {
      EXPECT_NE(error.find(c.words), std::string::npos) << error;
      EXPECT_EQ(error.find("abcdefghij"), std::string::npos) << "a refusal never shows a token";
      continue;
    }
    // An assertion rather than an expectation: with a different count the loop below could index
    // past the end of one of the lists.
    ASSERT_EQ(got.size(), c.tokens.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].person, c.tokens[i].person);
      EXPECT_EQ(got[i].token, c.tokens[i].token);
      EXPECT_EQ(got[i].role, c.tokens[i].role) << got[i].person;
    }
  }
}

// The six permissions are tried for the four roles, so a permission granted by mistake fails as
// surely as one missing. Store is the one that neither a preparer nor an approver has. A new
// permission must be added to the inner list too, or it goes untested.
TEST(AccessTokens, WhatEachRoleMay) {
  using P = Permission;
  struct Case {
    Role role;
    std::vector<P> may;
  } cases[] = {
      {Role::Any, {P::View, P::Simulate, P::Store, P::Submit, P::Decide, P::Undo}},
      {Role::Admin, {P::View, P::Simulate, P::Store, P::Submit, P::Decide, P::Undo}},
      {Role::Preparer, {P::View, P::Simulate, P::Submit}},
      {Role::Approver, {P::View, P::Decide, P::Undo}},
  };
  for (const Case& c : cases)
    for (P p : {P::View, P::Simulate, P::Store, P::Submit, P::Decide, P::Undo})
      EXPECT_EQ(allows(c.role, p), std::find(c.may.begin(), c.may.end(), p) != c.may.end())
          << roleCode(c.role) << " " << static_cast<int>(p);
}

// The wrong tokens differ from a real one in length alone: one character less and one more. A
// comparison that stopped at the shorter length would accept them. The empty token and the empty
// list must find nobody.
TEST(AccessTokens, HolderOfAToken) {
  std::vector<AccessToken> tokens = {{"ana", "abcdefghijklmnop1234"},
                                     {"luis", "qrstuvwxyz0123456789"}};
  EXPECT_EQ(tokenHolder(tokens, "qrstuvwxyz0123456789"), "luis");
  EXPECT_EQ(tokenHolder(tokens, "abcdefghijklmnop1234"), "ana");
  EXPECT_FALSE(tokenHolder(tokens, "abcdefghijklmnop123"));
  EXPECT_FALSE(tokenHolder(tokens, "abcdefghijklmnop12345"));
  EXPECT_FALSE(tokenHolder(tokens, ""));
  EXPECT_FALSE(tokenHolder({}, "abcdefghijklmnop1234"));
}

}  // namespace
}  // namespace srfs4::app
