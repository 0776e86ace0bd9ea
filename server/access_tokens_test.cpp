// The token file of srfs4 serve: one shared token, or one "name token" line
// per person; the refusals name the line; the holder of a token.
#include "server/access_tokens.h"

#include <gtest/gtest.h>

namespace srfs4::app {
namespace {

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<AccessToken> got;
    std::string error;
    const bool ok = parseTokenFile(c.text, got, error, Lang::english());
    EXPECT_EQ(ok, !c.tokens.empty()) << error;
    if (!ok) {
      EXPECT_NE(error.find(c.words), std::string::npos) << error;
      EXPECT_EQ(error.find("abcdefghij"), std::string::npos) << "a refusal never shows a token";
      continue;
    }
    ASSERT_EQ(got.size(), c.tokens.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].person, c.tokens[i].person);
      EXPECT_EQ(got[i].token, c.tokens[i].token);
    }
  }
}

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
