// The bash completion, run in bash as the shell runs it: commands, a
// command's options, --lang's values, the concept codes of the database of
// --db, file names after an option that takes one.
#include "cli/bash_completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/command_line.h"
#include "host/connection.h"
#include "tests/temp_dir.h"

namespace srfs4::app {
namespace {

struct Completion {
  testing::TempDir dir{"srfs4-completion"};
  std::string script = dir.path() + "/srfs4";
  Completion() {
    std::unique_ptr<CommandLine> line = makeCommandLine(Lang::english(), TimeZone::utc());
    std::ofstream(script) << bashCompletion(line->app);
  }
  // The words bash offers for `line`, completing its last word (after the
  // last blank); the program is the srfs4 of this build.
  std::string offered(const std::string& line) {
    std::ofstream(dir.path() + "/line") << std::string(SRFS4_BINARY) + " " + line;
    const std::string cmd = "cd '" + dir.path() + "' && bash -c '. ./srfs4; IFS= read -r text < line; " +
                            "read -ra COMP_WORDS <<< \"$text\"; " +
                            "[[ $text == *\" \" ]] && COMP_WORDS+=(\"\"); " +
                            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _srfs4; " +
                            "printf \"%s \" \"${COMPREPLY[@]}\"' 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
      pclose(p);
    }
    return " " + out;
  }
};

bool has(const std::string& text, const std::string& word) {
  return text.find(" " + word + " ") != std::string::npos;
}

TEST(BashCompletion, CommandsOptionsLanguagesConceptsAndFiles) {
  Completion c;
  const std::string db = c.dir.path() + "/company.db";
  std::filesystem::copy_file(std::string(SRFS4_SOURCE_DIR) + "/tests/fixtures/srfs4-1.0.db", db);
  std::ofstream(c.dir.path() + "/payroll.csv") << "x\n";
  struct Case {
    std::string line;
    std::vector<std::string> offered, notOffered;
  } cases[] = {
      {"", {"run", "init", "upgrade", "--version"}, {"--concept"}},
      {"ru", {"run"}, {"init"}},
      {"--lang es ru", {"run"}, {}},
      {"run --co", {"--concept", "--copies"}, {"--db"}},
      {"serve --", {"--config", "--listen", "--token-file"}, {"--concept"}},
      {"run --lang ", {"es", "en"}, {}},
      {"run --db " + db + " --concept ", {"RS26"}, {}},
      {"run --concept R --db " + db, {}, {"RS26"}},
      {"run --db=" + db + " --concept R", {"RS26"}, {}},
      {"import --db " + db + " --table ACU " + c.dir.path() + "/pay",
       {c.dir.path() + "/payroll.csv"}, {}},
      {"run --out " + c.dir.path() + "/pay", {c.dir.path() + "/payroll.csv"}, {}},
  };
  for (const Case& k : cases) {
    const std::string got = c.offered(k.line);
    for (const std::string& w : k.offered) EXPECT_TRUE(has(got, w)) << k.line << " ->" << got;
    for (const std::string& w : k.notOffered) EXPECT_FALSE(has(got, w)) << k.line << " ->" << got;
  }
  // Reading the concepts for a completion writes nothing: the database of
  // 1.0.0 keeps its tables as they were (no version table).
  Status st;
  auto conn = openDatabase(db, false, st);
  ASSERT_NE(conn, nullptr);
  std::vector<std::string> tables = conn->tables(st);
  EXPECT_EQ(std::find(tables.begin(), tables.end(), "SRFS4_SCHEMA"), tables.end());
}

}  // namespace
}  // namespace srfs4::app
