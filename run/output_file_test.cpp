#include "run/output_file.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "run/file_message.h"
#include "tests/temp_dir.h"

namespace srfs4 {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Names in the folder other than the ones expected: a temporary file left
// behind shows here.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The umask of the test for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(OutputFile, CompleteFileStandsUnderItsNameOwnerOnlyWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    TempDir dir("srfs4-out");
    Umask um(mask);
    const std::string path = dir.path() + "/SRFS4web.txt";
    std::ofstream(path) << "a file of an earlier run, longer than the new one";
    std::string big(200 * 1024, 'x');  // more than the buffer
    {
      OutputFile f(path);
      ASSERT_TRUE(f.ok()) << f.reason();
      EXPECT_EQ(fs::path(f.temporaryPath()).parent_path(), fs::path(dir.path()));
      EXPECT_TRUE(f.write("line 1\r\n"));
      EXPECT_TRUE(f.write(big));
      // Nothing of the new file shows under the name before the commit.
      EXPECT_EQ(contentOf(path), "a file of an earlier run, longer than the new one");
      ASSERT_TRUE(f.commit()) << f.reason();
    }
    EXPECT_EQ(contentOf(path), "line 1\r\n" + big);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"SRFS4web.txt"});
  }
}

TEST(OutputFile, LinkUnderTheNameIsReplacedNotFollowed) {
  TempDir dir("srfs4-out");
  const std::string target = dir.path() + "/victim";
  std::ofstream(target) << "keep me";
  const std::string path = dir.path() + "/report.pdf";
  fs::create_symlink(target, path);
  OutputFile f(path);
  f.write("new");
  ASSERT_TRUE(f.commit()) << f.reason();
  EXPECT_EQ(contentOf(target), "keep me");
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(contentOf(path), "new");
}

// A failure of any kind: the final name holds nothing new, no temporary file
// is left, the reason is said.
struct FailureCase {
  const char* name;
  std::function<void(OutputFile&)> spoil;
  const char* reason;
};

TEST(OutputFile, FailureLeavesNothingUnderTheName) {
  const FailureCase cases[] = {
      {"the writer's own failure", [](OutputFile& f) { f.fail("Cairo: invalid UTF-8"); },
       "Cairo: invalid UTF-8"},
      {"the temporary file vanished", [](OutputFile& f) { fs::remove(f.temporaryPath()); },
       "No such file"},
      {"discarded", [](OutputFile& f) { f.discard(); }, ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("srfs4-out");
    const std::string path = dir.path() + "/SRFS4web.txt";
    OutputFile f(path);
    f.write("some lines\r\n");
    c.spoil(f);
    EXPECT_FALSE(f.commit());
    EXPECT_NE(f.reason().find(c.reason), std::string::npos) << f.reason();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(entries(dir.path()).empty());
  }
}

TEST(OutputFile, UnusableNameIsSaidAtOnce) {
  TempDir dir("srfs4-out");
  fs::create_directories(dir.path() + "/taken/inside");
  const std::pair<std::string, const char*> cases[] = {
      {dir.path() + "/missing/SRFS4web.txt", "no such file or folder"},
      {dir.path() + "/taken", "a folder has that name"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    OutputFile f(path);
    EXPECT_FALSE(f.ok());
    EXPECT_FALSE(f.write("x"));
    EXPECT_FALSE(f.commit());
    EXPECT_NE(f.reason().find(reason), std::string::npos) << f.reason();
  }
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"taken"});
}

// The sentence about a file that failed says the file's own reasons in the
// command's language, the common reasons of the system too (a missing
// folder, no permission); other system words and the names stay as they are.
TEST(OutputFile, ItsReasonsAreSaidInTheLanguageOfTheMessage) {
  TempDir dir("srfs4-out");
  OutputFile unnamed(dir.path() + "/");
  OutputFile unknown(dir.path() + "/SRFS4web.txt");
  unknown.fail("");
  OutputFile missing(dir.path() + "/missing/SRFS4web.txt");
  const struct {
    const OutputFile& file;
    const char *english, *spanish;
  } cases[] = {
      {unnamed, "the file has no name", "el archivo no tiene nombre"},
      {unknown, "unknown error", "error desconocido"},
      {missing, "no such file or folder", "no existe ese archivo o carpeta"},
  };
  for (const auto& c : cases) {
    const FileMessage m{N_("the export file {} could not be written ({})"),
                        {"x.txt", c.file.reason()}};
    EXPECT_EQ(m.in(Lang::english()),
              std::string("the export file x.txt could not be written (") + c.english + ")");
    EXPECT_EQ(
        m.in(Lang::spanish()),
        std::string("no se pudo escribir el archivo de exportación x.txt (") + c.spanish + ")");
  }
}

// A library that writes the file by name (a workbook): its file is synced,
// made private and renamed.
TEST(OutputFile, FileWrittenByNameIsCommitted) {
  TempDir dir("srfs4-out");
  Umask um(0);
  const std::string path = dir.path() + "/book.xlsx";
  OutputFile f(path);
  ASSERT_TRUE(f.ok());
  {
    // As fopen(name, "wb") does, and as a library that replaces the file does.
    fs::remove(f.temporaryPath());
    std::ofstream(f.temporaryPath(), std::ios::binary) << "PK workbook";
    ::chmod(f.temporaryPath().c_str(), 0644);
  }
  ASSERT_TRUE(f.commit()) << f.reason();
  EXPECT_EQ(contentOf(path), "PK workbook");
  EXPECT_EQ(modeOf(path), 0600u);
}

// The disk fills while the file is written. As root, on a small tmpfs of its
// own; otherwise the same failure injected by a file-size limit (EFBIG).
TEST(OutputFile, FullDiskIsAFailureAndNoCutFileIsLeft) {
  TempDir dir("srfs4-out");
  const bool tmpfs =
      ::geteuid() == 0 && ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") == 0;
  const std::string path = dir.path() + "/SRFS4web.txt";
  const std::string line(100, 'x');
  bool committed = true;
  std::string reason;
  {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!tmpfs) {
      rlimit small = old;
      small.rlim_cur = 32 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    OutputFile f(path);
    for (int i = 0; i < 2000; ++i) f.write(line + "\r\n");  // about 200 KB
    committed = f.commit();
    reason = f.reason();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_FALSE(committed);
  EXPECT_NE(reason.find(tmpfs ? "No space left on device" : "File too large"), std::string::npos)
      << reason;
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(entries(dir.path()).empty());
  if (tmpfs) ::umount(dir.path().c_str());
}

// The temporary files that a killed run left are removed by the next run;
// a file still being written, a fresh one and the folder's other files stay.
TEST(OutputFile, StaleTemporariesOfKilledRunsAreRemovedOthersStay) {
  TempDir dir("srfs4-stale");
  const std::string d = dir.path();
  auto make = [&](const std::string& name, bool old) {
    std::ofstream(d + "/" + name) << "E1|PEREZ|9000000|";
    if (old) fs::last_write_time(d + "/" + name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  make(".SRFS4ana.txt.a1B2c3", true);       // a killed run's export
  make(".SRFS4ana.xlsx.Zz9Yy8", true);      // ... its workbook
  make(".SRFS4ana.txt.q1w2e3", false);      // written a moment ago
  make(".bashrc.abcdef", true);             // no file of a run
  make("SRFS4ana.txt", true);               // a finished file
  make(".SRFS4ana.txt.short", true);        // not mkostemp's six characters
  fs::create_symlink(d + "/SRFS4ana.txt", d + "/.SRFS4ana.pdf.lInK00");
  OutputFile writing(d + "/SRFS4luis.txt");  // a run still writing
  ASSERT_TRUE(writing.write("EMPLEADO|"));
  fs::last_write_time(writing.temporaryPath(),
                      fs::file_time_type::clock::now() - std::chrono::hours(1));

  EXPECT_EQ(removeStaleTemporaries(d), 2);
  const std::string live = fs::path(writing.temporaryPath()).filename();
  std::vector<std::string> expected = {".SRFS4ana.pdf.lInK00", ".SRFS4ana.txt.q1w2e3",
                                       ".SRFS4ana.txt.short",  ".bashrc.abcdef",
                                       "SRFS4ana.txt",         live};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(d), expected);
  EXPECT_TRUE(writing.commit()) << "the live file is still whole: " << writing.reason();
}

TEST(OutputFile, PrivateFolderWhateverTheUmask) {
  TempDir dir("srfs4-out");
  Umask um(0);
  const std::string folder = dir.path() + "/a/run-0123";
  EXPECT_EQ(createPrivateFolder(folder), "");
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(dir.path() + "/a"), 0700u);
  EXPECT_EQ(createPrivateFolder(folder), "") << "an existing folder is fine";
  std::ofstream(dir.path() + "/file") << "x";
  EXPECT_NE(createPrivateFolder(dir.path() + "/file/sub"), "");
}

}  // namespace
}  // namespace srfs4
