// Codes and texts typed on the command line in a character set other than
// UTF-8 (a terminal set to Latin-1, a script's bytes): on PostgreSQL, which
// holds UTF-8 text only, refused in one line that names the option before
// anything is run or recorded; an SQLite file may hold such codes (written
// by another program) and is asked as before.
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::app {
namespace {

using testing::Backend;
using testing::program;
using testing::Ran;

class CodeOptions : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, CodeOptions, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

TEST_P(CodeOptions, TextThatIsNotUtf8IsRefusedWhereTheDatabaseCannotHoldIt) {
  SRFS4_NEED_BACKEND(GetParam());
  const bool refused = GetParam() == Backend::Postgres;
  srfs4::testing::Fixture f(GetParam());
  f.basicPolicy();
  srfs4::testing::Fixture::Employee e;
  e.code = "E1";
  e.percent = 4.5;
  f.employee(e);
  for (const char* day : {"2026-01-15", "2026-02-15", "2026-03-15"})
    f.acu("E1", "001", day, 9000000);
  const std::string out = f.dir() + "/salida";
  std::filesystem::create_directories(out);
  const std::string db = " --db '" + f.dbPath() + "'";
  const std::string period = " --from 2026-01-01 --to 2026-06-30";
  const std::string replaced = "\xEF\xBF\xBD";  // U+FFFD, as the message shows the byte
  const struct {
    const char* id;
    std::string args;
    std::string shown;  // the option and its text as the message names them
    bool code = true;   // a code of the database, else a text the history keeps
  } cases[] = {
      {"run --employees",
       "run" + db + " --concept RT01" + period + " --web --out '" + out +
           "' --employees 'E1,E\xFF'",
       "--employees 'E1,E" + replaced + "'"},
      {"run --concept",
       "run" + db +
           " --concept 'RT\xFF"
           "1'" +
           period + " --web --out '" + out + "'",
       "--concept 'RT" + replaced + "1'"},
      {"explain --employee, Latin-1",
       "explain" + db + " --concept RT01" + period +
           " --employee 'PE\xD1"
           "A'",
       "--employee 'PE" + replaced + "A'"},
      {"explain --concept", "explain" + db + " --concept 'R\x80'" + period + " --employee E1",
       "--concept 'R" + replaced + "'"},
      {"history --employee", "history" + db + " --employee 'E\xFF'",
       "--employee 'E" + replaced + "'"},
      {"run --user",
       "run" + db + " --concept RT01" + period + " --web --out '" + out + "' --user 'ana\xFF'",
       "--user 'ana" + replaced + "'", false},
      {"undo --user", "undo" + db + " --run 1 --user 'ana\xFF'", "--user 'ana" + replaced + "'",
       false},
      {"approve --comment", "approve" + db + " --run 1 --user luis --comment 'visto\xFF'",
       "--comment 'visto" + replaced + "'", false},
      {"reject --user", "reject" + db + " --run 1 --user 'luis\xFF' --comment no",
       "--user 'luis" + replaced + "'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Ran ran = program(f.dir(), c.args);
    if (!refused) {
      EXPECT_EQ(ran.err.find("is not UTF-8 text"), std::string::npos) << ran.err;
      continue;
    }
    EXPECT_EQ(ran.status, 2) << ran.out << ran.err;
    EXPECT_EQ(ran.err, "srfs4: " + c.shown +
                           (c.code ? " is not UTF-8 text, so no code of the database matches it "
                                     "(PostgreSQL holds UTF-8 text only): type it again in a "
                                     "terminal set to UTF-8\n"
                                   : " is not UTF-8 text, which PostgreSQL does not hold: type it "
                                     "again in a terminal set to UTF-8\n"));
  }
  if (!refused) return;
  EXPECT_DOUBLE_EQ(f.percentOf("E1"), 4.5);
  EXPECT_TRUE(std::filesystem::is_empty(out)) << "no run was made";
}

}  // namespace
}  // namespace srfs4::app
