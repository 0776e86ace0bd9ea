// The run driver: destination decisions, the page copies of "MetaFile".
#include "run/driver.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "tests/program.h"

namespace srfs4 {
namespace {

// Shows that destinationOf ignores trailing blanks ("Disco    " is still Disco) but not a leading
// one (" Archivo" goes to the printer). "Archivo" and "MetaFile" match in whatever case the table
// tries, "Disco" only as written, and a name that matches none of them, the empty one included,
// falls to Printer.
TEST(Destination, CaseRulesOfTheFourDestinations) {
  struct Case {
    const char* destino;
    Destination expected;
  } cases[] = {
      {"Disco", Destination::Disco},        {"Disco    ", Destination::Disco},
      {"disco", Destination::Printer},  // compared exactly
      {"DISCO", Destination::Printer},      {"Archivo", Destination::Archivo},
      {"archivo", Destination::Archivo},    {"ARCHIVO  ", Destination::Archivo},
      {"MetaFile", Destination::MetaFile},  {"metafile", Destination::MetaFile},
      {"METAFILE ", Destination::MetaFile}, {"Impresora", Destination::Printer},
      {"", Destination::Printer},           {" Archivo", Destination::Printer},
  };
  for (const Case& c : cases)
    EXPECT_EQ(destinationOf(c.destino), c.expected) << "'" << c.destino << "'";
}

// Times are seconds since midnight, and an end below the start is read as the next day: 86399 to 0
// gives 1, and 82800 to 3600 gives 3600 + 86400 - 82800 = 7200. Equal times give 0, so a run of
// exactly one day can't be told from an instant one.
TEST(ElapsedTime, RunAcrossMidnightIsNotNegative) {
  struct Case {
    int32_t hini, hfnl, expected;
  } cases[] = {
      {3600, 3725, 125},       {0, 0, 0}, {86399, 0, 1},  // one second past midnight
      {23 * 3600, 3600, 7200},                            // 23:00 to 01:00
      {43200, 43199, 86399},                              // a whole day less one second
  };
  for (const Case& c : cases)
    EXPECT_EQ(elapsedTime(c.hini, c.hfnl), c.expected) << c.hini << " " << c.hfnl;
}

using srfs4::testing::readFile;

// Each test works in its own temporary directory, named by process id and test name so that test
// processes running side by side do not share files. TearDown removes the whole tree.
class MetaFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("srfs4_metafile_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "pages");
    r.SYF.TMPFILE = (dir_ / "REPORTE").string() + "   ";  // clipped when used
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the bytes as a page picture and adds its path to `pages` in call order, which is the
  // order copyPageFiles gets them in. The stream closes on return, so the bytes are on disk before
  // the copy starts.
  void page(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_ / "pages" / name, std::ios::binary);
    out << bytes;
    pages.push_back((dir_ / "pages" / name).string());
  }

  std::filesystem::path dir_;
  srfs4::Run r;
  std::vector<std::string> pages;
};

TEST_F(MetaFileTest, EmptyPageIsSkippedAndTakesNoNumber) {
  page("p1.png", "first page");
  page("p2.png", "");
  page("p3.png", "third page");
  // The result counts the copies made, not the pages given: the third page becomes 002, so the
  // numbers have no gap.
  EXPECT_EQ(copyPageFiles(r, pages), 2);
  std::string base = (dir_ / "REPORTE").string();
  EXPECT_EQ(readFile(base + "001.wmf"), "first page");
  EXPECT_EQ(readFile(base + "002.wmf"), "third page");
  EXPECT_FALSE(std::filesystem::exists(base + "003.wmf"));
  // The index is a fixed heading line and then the full path of each copy in page order, every
  // line ended by CR LF.
  EXPECT_EQ(readFile(base + ".wsy"),
            "#REPORT,AT(344,2302,9333,8188),PAPER(256,10000,11000)#DETAIL,AT(,,,146)\r\n" + base +
                "001.wmf\r\n" + base + "002.wmf\r\n");
}

TEST_F(MetaFileTest, MissingOrEmptyPagesOnlyWriteNoIndex) {
  page("p1.png", "");
  // This path is listed but never created, so a page that can't be found is tried between two
  // empty ones.
  pages.push_back((dir_ / "pages" / "missing.png").string());
  page("p3.png", "");
  EXPECT_EQ(copyPageFiles(r, pages), 0);
  std::string base = (dir_ / "REPORTE").string();
  EXPECT_FALSE(std::filesystem::exists(base + ".wsy"));
  EXPECT_FALSE(std::filesystem::exists(base + "001.wmf"));
}

}  // namespace
}  // namespace srfs4
