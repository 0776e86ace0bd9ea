#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::app {
namespace {

TEST(TerminalText, ControlCharactersAreShownEscaped) {
  const struct {
    const char* id;
    std::string in, out;
  } cases[] = {
      {"plain and accented", "PEÑA CASTAÑEDA ANA SOFÍA", "PEÑA CASTAÑEDA ANA SOFÍA"},
      {"clear screen", "ANA\x1b[2J\x1b[H", "ANA\\x1B[2J\\x1B[H"},
      {"window title", "\x1b]0;pwned\x07", "\\x1B]0;pwned\\x07"},
      {"carriage return rewrites the line", "OK\rFALLA", "OK\\x0DFALLA"},
      {"NUL, DEL, line feed", std::string("A\0B\x7F\nC", 6), "A\\x00B\\x7F\\x0AC"},
      {"C1 CSI",
       "X\xC2\x9B"
       "2J",
       "X\\u009B2J"},
      {"tab kept, NBSP kept",
       "A\tB\xC2\xA0"
       "C",
       "A\tB\xC2\xA0"
       "C"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControls(c.in), c.out) << c.id;
}

// An explanation's lines escaped one by one: its line ends stay, a carriage
// return or an escape inside a line does not.
TEST(TerminalText, LinesOfATextKeepTheirEndsAndLoseTheirControls) {
  const struct {
    const char* id;
    std::string in, out;
  } cases[] = {
      {"empty", "", ""},
      {"line ends only", "\n\n", "\n\n"},
      {"an escape in the second line", "Explicación\nANA\x1b[2J\n", "Explicación\nANA\\x1B[2J\n"},
      {"a carriage return before the line end", "A\r\nB", "A\\x0D\nB"},
      {"no line end at the end", "A\nB\x07", "A\nB\\x07"},
      {"a byte that is not UTF-8", "A\xFF\nB", "A\xEF\xBF\xBD\nB"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControlsByLine(c.in), c.out) << c.id;
}

// srfs4 log over a line whose name clears the screen: the terminal gets the
// escaped text, not the sequence.
TEST(TerminalText, LogShowsTerminalEscapesAsText) {
  srfs4::testing::Fixture fx;
  if (fx.backend() != srfs4::testing::Backend::Sqlite) GTEST_SKIP() << "the file of SQLite";
  ASSERT_TRUE(fx.db()
                  .execute("INSERT INTO RRU (LINEA) VALUES (?)",
                           {Param::of(" Procesando el Empleado E1 ANA\x1b[2J\x1b[3J")})
                  .ok());
  srfs4::testing::Ran ran = srfs4::testing::program(fx.dir(), "log --db " + fx.dbPath());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out.find('\x1b'), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("ANA\\x1B[2J\\x1B[3J"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace srfs4::app
