// The guides' commands run as a reader would type them, so that they cannot
// go stale: every line of a ```sh block of docs/guia.md and docs/admin.md,
// in order, in a folder of its own, with LANG=es_CO.UTF-8. "srfs4" is the
// program the build made; "cd DIR" moves to a folder; a line may end with
// "# código de salida N" when the command is meant to end with N (a check
// with findings, a refusal). Blocks written ```text are not run (what needs a
// PostgreSQL server or root).
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "tests/program.h"
#include "tests/temp_dir.h"

namespace srfs4::testing {
namespace {

namespace fs = std::filesystem;

struct GuideCommand {
  int line = 0;
  std::string text;
  int status = 0;
};

std::vector<GuideCommand> guideCommands(const fs::path& guide) {
  std::ifstream in(guide);
  std::vector<GuideCommand> out;
  std::string line;
  bool inBlock = false;
  static const std::regex status(R"(\s+#\s*código de salida\s+(\d+)\s*$)");
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock && line == "```sh";
      continue;
    }
    if (!inBlock) continue;
    GuideCommand c{n, line, 0};
    std::smatch m;
    if (std::regex_search(c.text, m, status)) {
      c.status = std::stoi(m[1]);
      c.text = m.prefix();
    }
    if (c.text.find_first_not_of(' ') == std::string::npos || c.text[0] == '#') continue;
    out.push_back(c);
  }
  return out;
}

int runIn(const fs::path& folder, const std::string& command, std::string& output) {
  const fs::path log = folder / ".guide-output.txt";
  const std::string line = "cd '" + folder.string() +
                           "' && LANG=es_CO.UTF-8 LANGUAGE= LC_ALL= " + command + " >'" +
                           log.string() + "' 2>&1";
  const int rc = std::system(line.c_str());
  output = readFile(log.string());
  fs::remove(log);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void runGuide(const char* name) {
  const fs::path guide = fs::path(SRFS4_SOURCE_DIR) / name;
  std::vector<GuideCommand> commands = guideCommands(guide);
  ASSERT_GE(commands.size(), 3u) << guide << " has no ```sh block";
  TempDir tmp("srfs4-guide");
  fs::path here = tmp.path();
  for (const GuideCommand& c : commands) {
    SCOPED_TRACE(std::string(name) + ":" + std::to_string(c.line) + ": " + c.text);
    if (c.text.rfind("cd ", 0) == 0) {
      here = (here / c.text.substr(3)).lexically_normal();
      ASSERT_TRUE(fs::is_directory(here)) << here;
      continue;
    }
    ASSERT_EQ(c.text.rfind("srfs4 ", 0), 0u) << "a guide's command starts with srfs4 or cd";
    std::string output;
    const int status = runIn(here, std::string(SRFS4_BINARY) + c.text.substr(5), output);
    EXPECT_EQ(status, c.status) << output;
  }
}

TEST(Guide, TheAnalystsCommandsRun) { runGuide("docs/guia.md"); }

TEST(Guide, TheAdministratorsCommandsRun) { runGuide("docs/admin.md"); }

TEST(Guide, ReadsItsBlocksAndTheirExitCodes) {
  TempDir tmp("srfs4-guide-read");
  const fs::path file = fs::path(tmp.path()) / "g.md";
  std::ofstream(file) << "text\n```sh\nsrfs4 init --db a.db\n# a comment\n\nsrfs4 check --db a.db"
                         "   # código de salida 1\n```\n```text\nsrfs4 serve --db x\n```\n";
  std::vector<GuideCommand> c = guideCommands(file);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].text, "srfs4 init --db a.db");
  EXPECT_EQ(c[1].text, "srfs4 check --db a.db");
  EXPECT_EQ(c[1].status, 1);
  EXPECT_EQ(c[1].line, 6);
}

}  // namespace
}  // namespace srfs4::testing
