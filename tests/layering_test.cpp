// The folders' floors of docs/code-map.md, held against every include of the
// sources: an include may point to its own folder or to a floor below, never
// up nor sideways. The floors are read from the code map itself, so the map
// and the code cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = SRFS4_SOURCE_DIR;

// Folder -> floor number, from the rows of the code map's table whose first
// cell names folders (`core/`, `periods/`, `income/` ...). Rows after the
// source folders (tests, po) are not floors of the library.
std::map<std::string, int> floorsOfTheCodeMap() {
  std::ifstream in(kSource / "docs/code-map.md");
  std::string line;
  std::map<std::string, int> floors;
  int floor = 0;
  const std::regex folder("`([a-z0-9_]+)/`");
  while (std::getline(in, line)) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::string firstCell = line.substr(0, line.find('|', 1));
    if (firstCell.find("`tests/`") != std::string::npos) break;
    for (std::sregex_iterator m(firstCell.begin(), firstCell.end(), folder), end; m != end; ++m)
      floors[(*m)[1]] = floor;
    ++floor;
  }
  return floors;
}

// Includes that the code map forbids but that are still there, each with the
// reason; the list only shrinks.
const std::set<std::string> kKnownUpwardIncludes = {};

TEST(Layering, NoIncludePointsUp) {
  const auto floors = floorsOfTheCodeMap();
  ASSERT_GE(floors.size(), 10u) << "the table of docs/code-map.md was not found";
  const std::regex include("^\\s*#\\s*include\\s+\"([a-z0-9_]+)/[^\"]+\"");
  std::vector<std::string> wrong;
  std::set<std::string> seenKnown;
  for (const auto& [folder, floor] : floors) {
    ASSERT_TRUE(fs::is_directory(kSource / folder)) << folder << "/ is in the code map but not in the tree";
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
      const std::string name = entry.path().filename().string();
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      if (name.size() > 9 && name.ends_with("_test.cpp")) continue;  // tests stand above
      std::ifstream in(entry.path());
      std::string line;
      const std::string file = fs::relative(entry.path(), kSource).generic_string();
      while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        const auto it = floors.find(target);
        if (it == floors.end()) continue;  // generated headers and the like
        if (target == folder || it->second < floor) continue;
        const std::string edge = file + " -> " + line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
        if (kKnownUpwardIncludes.count(edge)) {
          seenKnown.insert(edge);
          continue;
        }
        wrong.push_back(edge + (it->second == floor ? " (same floor)" : " (a floor up)"));
      }
    }
  }
  std::ostringstream list;
  for (const auto& w : wrong) list << "\n  " << w;
  EXPECT_TRUE(wrong.empty()) << "includes against docs/code-map.md:" << list.str();
  for (const auto& known : kKnownUpwardIncludes)
    EXPECT_TRUE(seenKnown.count(known)) << "no longer there, take it off the list: " << known;
}

// Every source folder of the library is a floor of the code map.
TEST(Layering, EveryFolderIsInTheCodeMap) {
  const auto floors = floorsOfTheCodeMap();
  const std::set<std::string> notFloors = {"tests", "fuzz", "bench", "po", "scripts", "docs", "build"};
  for (const auto& entry : fs::directory_iterator(kSource)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') || name.starts_with("build") || notFloors.count(name)) continue;
    bool hasSources = false;
    for (const auto& f : fs::directory_iterator(entry.path()))
      hasSources |= f.path().extension() == ".cpp" || f.path().extension() == ".h";
    if (hasSources) {
      EXPECT_TRUE(floors.count(name)) << name << "/ holds sources but is not in docs/code-map.md";
    }
  }
}

}  // namespace
