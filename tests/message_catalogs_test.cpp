// scripts/messages.sh check fails on a message the code shows that has no
// Spanish text (its msgstr empty or fuzzy), run on a copy of the sources
// whose po/es.po is spoilt one way at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/program.h"
#include "tests/temp_dir.h"

namespace srfs4::testing {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the check in `root`; its status and what it said.
std::pair<int, std::string> check(const fs::path& root) {
  const std::string err = (root / "check.err").string();
  const std::string cmd = "'" + (root / "scripts/messages.sh").string() + "' check >/dev/null 2>'" +
                          err + "'";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(err)};
}

TEST(MessageCatalogs, CheckFailsOnAMessageWithoutItsSpanishText) {
  TempDir tmp("srfs4-catalogs");
  const fs::path root = tmp.path();
  const fs::path source = SRFS4_SOURCE_DIR;
  for (const auto& entry : fs::directory_iterator(source)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "build" || name.rfind(".", 0) == 0 ||
        name.rfind("build", 0) == 0 || name == "tests" || name == "docs")
      continue;
    fs::copy(entry.path(), root / name, fs::copy_options::recursive);
  }
  const std::string es = slurp(root / "po/es.po");
  ASSERT_EQ(check(root).first, 0) << check(root).second;

  // A message the history shows, spoilt three ways.
  const std::string entry = "msgid \"no run in the history yet\"\nmsgstr \"";
  const std::size_t at = es.find(entry);
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = es.find('\n', at + entry.size());
  struct Case {
    const char* name;
    std::string po;
    const char* says;
  } cases[] = {
      {"empty", es.substr(0, at) + entry + "\"" + es.substr(end), "without a translation"},
      {"fuzzy", es.substr(0, at) + "#, fuzzy\n" + es.substr(at), "fuzzy"},
      {"missing", es.substr(0, at) + es.substr(end + 1), "without a translation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root / "po/es.po", std::ios::binary | std::ios::trunc) << c.po;
    const auto [status, said] = check(root);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("po/es.po"), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace srfs4::testing
