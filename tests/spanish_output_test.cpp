// Every command in Spanish, as a user in Colombia runs them over the sample
// company: its output holds no English word of a table of common ones. The
// procedure's own texts (log lines), the names of commands, options, tables
// and parameters, and the paths and values quoted from the data are left out
// before the words are looked for.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program.h"
#include "tests/temp_dir.h"

namespace srfs4::testing {
namespace {

// English words that a Spanish text never holds.
const std::set<std::string>& englishWords() {
  static const std::set<std::string> words = {
      "the",     "of",     "and",    "with",   "not",      "is",         "are",       "from",
      "which",   "when",   "this",   "that",   "employee", "employees",  "period",    "value",
      "blank",   "income", "none",   "before", "after",    "percentage", "cannot",    "must",
      "missing", "found",  "should", "every",  "each",     "only",       "yet",       "run's",
      "default", "print",  "write",  "writes", "read",     "reads",      "shown",     "stored",
      "months",  "days",   "year",   "rows",   "file",     "files",      "folder",    "either",
      "its",     "their",  "there",  "here",   "into",     "without",    "deduction", "cap",
      "table",   "names"};
  return words;
}

// The parts of a line that are not the program's words: log lines of the
// procedure, quoted values, options, commands, paths, codes in capitals and
// the procedure's names (RetSemDenB, Denom_1$, EMP:Porc_Ret).
std::string wordsOf(std::string line) {
  if (line.rfind("    | ", 0) == 0) return "";
  static const std::regex ignored(
      R"re("[^"]*"|'[^']*'|--[a-z-]+(=\S*)?|srfs4 [a-z]+|\S*/\S*|\S*[A-Z_$:#]\S*[A-Z_$:#0-9]\S*|\[[^\]]*\])re");
  return std::regex_replace(line, ignored, " ");
}

std::vector<std::string> englishIn(const std::string& output) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  std::string line;
  static const std::regex word(R"([A-Za-z][A-Za-z']*)");
  while (std::getline(lines, line)) {
    const std::string text = wordsOf(line);
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
      std::string w = it->str();
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (englishWords().count(w)) found.push_back(w + " in: " + line);
    }
  }
  return found;
}

TEST(SpanishOutput, EveryCommandSpeaksSpanishOnly) {
  TempDir tmp("srfs4-spanish");
  const std::string dir = tmp.path();
  const std::string db = dir + "/demo/demo.db";
  Output demo = runProgram("demo --lang es --out " + dir + "/demo");
  ASSERT_EQ(demo.status, 0) << demo.out;
  // A retired employee, for the explanation of one the selection leaves out.
  ASSERT_EQ(std::system(("sqlite3 '" + db +
                         "' \"UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = "
                         "'E0010'\"")
                            .c_str()),
            0);
  std::filesystem::create_directories(dir + "/sim");
  const std::string period = " --db " + db + " --concept RTF2 --from 2025-06-01 --to 2026-05-31";
  struct Command {
    std::string args;
    int status = 0;  // the exit status expected, so that a refusal is not read as speech
  };
  const std::vector<Command> commands = {
      {"--help"},
      {"init --help"},
      {"import --help"},
      {"run --help"},
      {"demo --help"},
      {"explain --help"},
      {"preset --help"},
      {"serve --help"},
      {"gen --help"},
      {"check --help"},
      {"params --help"},
      {"schema --help"},
      {"template --help"},
      {"history --help"},
      {"undo --help"},
      {"upgrade --help"},
      {"concepts --help"},
      {"support --help"},
      {"log --help"},
      {"approve --help"},
      {"reject --help"},
      {"check" + period},
      {"params --db " + db + " --concept RTF2"},
      {"explain" + period + " --employee E0001"},
      {"explain" + period + " --employee E0033"},
      {"explain" + period + " --employee E0045"},
      {"explain" + period + " --employee E0010"},
      {"run" + period + " --web --simulate --out " + dir + "/sim"},
      {"history --db " + db},
      {"history --db " + db + " --run 1"},
      {"history --db " + db + " --employee E0004"},
      {"schema"},
      {"template --out " + dir + "/starter"},
      {"preset --db " + db + " --concept RTF2 --law 2026 --year 2026"},
      {"support --db " + db + " --run 1 --out " + dir + "/sim"},
      {"undo --db " + db + " --run 1 --user ana"},
      // The employee's semester once its run is undone, beside the simulation.
      {"history --db " + db + " --employee E0004"},
      {"history --db " + db + " --employee E0004 --format csv"},
      {"history --db " + db + " --runs --format csv"},
      {"history --db " + db + " --runs --format xlsx", 2},
      {"upgrade --db " + db},
      {"concepts --db " + db},
      {"run --db " + db, 2},
      {"history --db " + db + " --run 99", 2},
      {"explain" + period + " --employee NOBODY", 2},
      {"history --db " + db + " --tz Marte/Olimpo", 2},
  };
  for (const Command& c : commands) {
    Output o = runProgram(c.args + " --lang es");
    EXPECT_EQ(o.status, c.status) << "srfs4 " << c.args << "\n" << o.out;
    for (const std::string& hit : englishIn(o.out))
      ADD_FAILURE() << "srfs4 " << c.args << ": " << hit;
  }
}

TEST(SpanishOutput, TheCheckOfWordsFindsEnglishAndLeavesTheProceduresNamesAlone) {
  EXPECT_EQ(englishIn("empleados calculados: 46").size(), 0u);
  EXPECT_EQ(englishIn("    |  Inicia calculaDenominadores of the log").size(), 0u);
  EXPECT_EQ(englishIn("valor de RetSemDenB: \"the value\" en --from-file /the/path").size(), 0u);
  EXPECT_EQ(englishIn("en blanco: the UVT of the year").size(), 4u);
}

}  // namespace
}  // namespace srfs4::testing
