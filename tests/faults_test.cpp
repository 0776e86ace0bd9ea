// Faults of the host around a run: failed log, employee-variable and export
// writes, a database that is read-only, locked by another writer or corrupt.
// Each gives the run's own failure handling or a clear one-line message;
// none crashes, and none loses results while reporting success.
//
// Writes are made to fail inside the database itself, with triggers that
// abort the statement, so the run meets the same errors a full disk or a
// constraint would give.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "server/web_jobs.h"
#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "run/driver.h"
#include "run/run_settings.h"
#include "tests/fixture.h"
#include "tests/reliability_support.h"

namespace srfs4::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInjected = "falla inyectada";

// Every employee's stored percentage and procedure.
std::map<std::string, std::string> employees(Fixture& fx) {
  std::map<std::string, std::string> out;
  Status st;
  auto cur = fx.db().select("SELECT EMPLEADO, PORC_RET, PROCEDIMTO FROM EMP", {}, st);
  while (cur && cur->next(st)) out[cur->text(0)] = cur->text(1) + " " + cur->text(2);
  return out;
}

std::map<std::string, std::string> variables(Fixture& fx) {
  std::map<std::string, std::string> out;
  Status st;
  auto cur = fx.db().select("SELECT EMPLEADO, VARIABLE, VALOR FROM EMV", {}, st);
  while (cur && cur->next(st)) out[cur->text(0) + "/" + cur->text(1)] = cur->text(2);
  return out;
}

// The results of a clean run over the sample company.
struct Clean {
  std::map<std::string, std::string> emp, emv;
  std::size_t devengados = 0;
};

Clean cleanRun(bool web) {
  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  o.web = web;
  Fixture::Result res = fx.run(o);
  EXPECT_TRUE(hasTimingLine(res.rru));
  return {employees(fx), variables(fx), linesStarting(res.rru, "DEVENGADOS AL FINAL ").size()};
}

// ---------------------------------------------------------------------------
// A failed add of a log line.

TEST(FaultLogLine, WebRunAddsTheErrorInPlaceOfTheLostLine) {
  const Clean clean = cleanRun(true);
  ASSERT_GT(clean.devengados, 0u);

  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  fx.sql(std::string("CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA LIKE "
                     "'DEVENGADOS AL FINAL %' BEGIN SELECT RAISE(ABORT, '") +
         kInjected + "'); END");
  Fixture::Result res = fx.run(o);
  EXPECT_TRUE(hasTimingLine(res.rru));
  EXPECT_TRUE(linesStarting(res.rru, "DEVENGADOS AL FINAL ").empty());
  std::vector<std::string> errors = linesStarting(res.rru, std::string(kInjected) + " RRU ");
  EXPECT_EQ(errors.size(), clean.devengados) << "one error line for every lost line";
  // The run went on: every employee holds the result of the clean run.
  EXPECT_EQ(employees(fx), clean.emp);
  EXPECT_EQ(variables(fx), clean.emv);
  expectSoundExport(res.exportText, "web run with failed log lines");
}

TEST(FaultLogLine, InteractiveRunStopsAndGoesOnWithoutTheLine) {
  const Clean clean = cleanRun(false);
  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  fx.sql(std::string("CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA LIKE "
                     "'DEVENGADOS AL FINAL %' BEGIN SELECT RAISE(ABORT, '") +
         kInjected + "'); END");
  ScriptedUi ui;  // answers "continue" to every stop message
  o.web = false;
  o.ui = &ui;
  Fixture::Result res = fx.run(o);
  ASSERT_EQ(ui.stops.size(), clean.devengados);
  EXPECT_EQ(ui.stops[0].rfind(std::string(kInjected) + " RRU ", 0), 0u) << ui.stops[0];
  EXPECT_TRUE(linesStarting(res.rru, "DEVENGADOS AL FINAL ").empty());
  EXPECT_TRUE(linesStarting(res.rru, kInjected).empty()) << "no error line in an interactive run";
  EXPECT_TRUE(hasTimingLine(res.rru));
  EXPECT_EQ(employees(fx), clean.emp);
  EXPECT_EQ(ui.previews, 1);
}

TEST(FaultLogLine, InteractiveRunEndedAtTheStopKeepsWhatItStored) {
  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  const std::map<std::string, std::string> before = employees(fx);
  // The third employee's line fails; the user ends the run there.
  fx.sql(std::string("CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA LIKE "
                     "'DEVENGADOS AL FINAL %' AND (SELECT COUNT(*) FROM RRU WHERE LINEA LIKE "
                     "'DEVENGADOS AL FINAL %') >= 2 BEGIN SELECT RAISE(ABORT, '") +
         kInjected + "'); END");
  ScriptedUi ui;
  ui.stopAnswers = {false};
  o.web = false;
  o.ui = &ui;
  Fixture::Result res = fx.run(o);
  ASSERT_EQ(ui.stops.size(), 1u);
  EXPECT_FALSE(hasTimingLine(res.rru)) << "an ended run writes nothing more";
  EXPECT_EQ(ui.previews, 0);
  EXPECT_EQ(linesStarting(res.rru, "DEVENGADOS AL FINAL ").size(), 2u);
  // What was stored before the stop is kept, and nothing after it.
  const std::map<std::string, std::string> after = employees(fx);
  int changed = 0;
  for (const auto& [code, value] : after) changed += before.at(code) != value;
  EXPECT_LE(changed, 2);
}

// The host counts every write that did not reach the database, also those
// a rolled-back transaction took with it, so that the caller can say so.
TEST(FaultLogLine, LostWritesAreCounted) {
  struct {
    const char* name;
    const char* trigger;  // "" = none
    bool counted;
  } cases[] = {
      {"clean run", "", false},
      {"a line that fails", "RAISE(ABORT, 'falla inyectada')", true},
      {"a line whose failure rolls the transaction back", "RAISE(ROLLBACK, 'falla inyectada')",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx;
    sampleRun(fx);
    if (*c.trigger)
      fx.sql(std::string("CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA LIKE "
                         "'DEVENGADOS AL FINAL %' AND (SELECT COUNT(*) FROM RRU WHERE LINEA LIKE "
                         "'DEVENGADOS AL FINAL %') = 5 BEGIN SELECT ") +
             c.trigger + "; END");
    srfs4::Run r;
    r.db = &fx.db();
    attachHost(r);
    RunSettings s;
    s.conceptCode = kSampleConcept;
    s.from = dayNumber(2025, 6, 1);
    s.to = dayNumber(2026, 5, 31);
    s.user = "tester";
    s.outDir = fx.dir();
    s.web = true;
    ASSERT_TRUE(applySettings(r, s).ok());
    SRFS4(r);
    finishWrites(r);
    Status first;
    const long lost = failedWrites(r, &first);
    if (!c.counted) {
      EXPECT_EQ(lost, 0) << first.text;
      continue;
    }
    EXPECT_GE(lost, 1);
    EXPECT_NE(
        first.text.find(std::string(c.trigger).find("ROLLBACK") != std::string::npos ? "rolled back"
                                                                                     : kInjected),
        std::string::npos)
        << first.text;
    // Whatever was lost, the run went on and ended with its timing line.
    EXPECT_NE(fx.scalar("SELECT COUNT(*) FROM RRU WHERE LINEA LIKE ' Concepto % POLITICA SFRS4 %'"),
              "0");
  }
}

// ---------------------------------------------------------------------------
// A failed add and a failed put of the employee health variable.

TEST(FaultEmployeeVariable, FailedAddIsLoggedAndChangesNoResult) {
  const Clean clean = cleanRun(true);
  ASSERT_FALSE(clean.emv.empty()) << "the sample company stores health variables";
  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  fx.sql("DELETE FROM EMV");
  fx.sql(std::string("CREATE TRIGGER fault BEFORE INSERT ON EMV BEGIN SELECT RAISE(ABORT, '") +
         kInjected + "'); END");
  Fixture::Result res = fx.run(o);
  EXPECT_TRUE(hasTimingLine(res.rru));
  std::vector<std::string> errors = linesStarting(res.rru, " en add ERROR ");
  EXPECT_FALSE(errors.empty());
  for (const std::string& l : errors) EXPECT_NE(l.find(kInjected), std::string::npos) << l;
  EXPECT_TRUE(variables(fx).empty());
  EXPECT_EQ(employees(fx), clean.emp) << "the percentages do not depend on the variable";
  expectSoundExport(res.exportText, "failed variable add");
}

TEST(FaultEmployeeVariable, FailedPutIsLoggedAndKeepsTheStoredValue) {
  const Clean clean = cleanRun(true);
  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  fx.run(o);  // every variable now exists
  fx.sql("UPDATE EMV SET VALOR = '123'");
  const std::map<std::string, std::string> stored = variables(fx);
  fx.sql(std::string("CREATE TRIGGER fault BEFORE UPDATE ON EMV BEGIN SELECT RAISE(ABORT, '") +
         kInjected + "'); END");
  Fixture::Result res = fx.run(o);
  EXPECT_TRUE(hasTimingLine(res.rru));
  std::vector<std::string> errors = linesStarting(res.rru, " en Put ERROR ");
  EXPECT_EQ(errors.size(), stored.size());
  for (const std::string& l : errors) EXPECT_NE(l.find(kInjected), std::string::npos) << l;
  EXPECT_EQ(variables(fx), stored);
  EXPECT_EQ(employees(fx), clean.emp);
}

// ---------------------------------------------------------------------------
// The export folder disappears or is taken between the settings and the run.

struct ExportFault {
  const char* name;
  void (*spoil)(const std::string& folder, const std::string& exportPath);
};

const ExportFault kExportFaults[] = {
    {"folder removed",
     [](const std::string& folder, const std::string&) { fs::remove_all(folder); }},
    {"a folder where the file goes",
     [](const std::string&, const std::string& path) { fs::create_directories(path + "/inside"); }},
    {"folder replaced by a file",
     [](const std::string& folder, const std::string&) {
       fs::remove_all(folder);
       std::ofstream(folder) << "not a folder";
     }},
};

TEST(FaultExportFolder, UnwritableFolderIsSaidInTheLogAndTheRunEnds) {
  for (const ExportFault& f : kExportFaults) {
    SCOPED_TRACE(f.name);
    Fixture fx;
    sampleRun(fx);
    const std::string folder = fx.dir() + "/salida";
    fs::create_directories(folder);
    srfs4::Run r;
    r.db = &fx.db();
    attachHost(r);
    RunSettings s;
    s.conceptCode = kSampleConcept;
    s.from = dayNumber(2025, 6, 1);
    s.to = dayNumber(2026, 5, 31);
    s.user = "tester";
    s.outDir = folder;
    s.web = true;
    ASSERT_TRUE(applySettings(r, s).ok());
    f.spoil(folder, folder + "/SRFS4tester.txt");
    SRFS4(r);
    finishWrites(r);
    EXPECT_FALSE(fs::is_regular_file(r.exportPath));
    const std::string lost = fx.scalar(
        "SELECT LINEA FROM RRU WHERE LINEA LIKE 'No se pudo crear el archivo %' ORDER BY ID DESC");
    EXPECT_NE(lost.find(folder + "/SRFS4tester.txt"), std::string::npos) << lost;
    EXPECT_NE(fx.scalar("SELECT COUNT(*) FROM RRU WHERE LINEA LIKE ' Concepto % POLITICA SFRS4 %'"),
              "0");
  }
}

// ---------------------------------------------------------------------------
// The program over a database it cannot use: one line on standard error, a
// failure exit status, and never "calculated" over results it did not store.

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the program; `prefix` goes before it on the command line (another user).
Outcome program(const std::string& dir, const std::string& args, const std::string& prefix = "") {
  const std::string out = dir + "/program.out", err = dir + "/program.err";
  const std::string cmd =
      prefix + std::string(SRFS4_BINARY) + " " + args + " > " + out + " 2> " + err + " < /dev/null";
  int rc = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

std::string runArgs(const std::string& db, const std::string& out) {
  return "run --db " + db + " --concept " + kSampleConcept +
         " --from 2025-06-01 --to 2026-05-31 --web --user fallas --out " + out;
}

// One line of text on standard error, starting "srfs4: ".
void expectOneLineMessage(const Outcome& o, const std::string& about) {
  EXPECT_EQ(o.status, 2) << o.out << o.err;
  EXPECT_EQ(o.err.rfind("srfs4: ", 0), 0u) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(upper(o.err).find(upper(about)), std::string::npos) << o.err;
  EXPECT_EQ(o.out.find("employees calculated"), std::string::npos) << o.out;
}

// A copy of the sample company in a file of its own folder, readable by all,
// in the journal mode asked for; the fixture's connection is closed on return.
std::string sampleFile(const std::string& folder, const std::string& journal) {
  fs::create_directories(folder);
  const std::string path = folder + "/company.db";
  {
    Status st;
    auto db = openDatabase(path, true, st);
    EXPECT_TRUE(db) << st.text;
    if (!db) return path;
    EXPECT_TRUE(createSchema(*db).ok());
    st = buildSampleCompany(*db, samplePeriod().from, samplePeriod().to);
    EXPECT_TRUE(st.ok()) << st.text;
    EXPECT_TRUE(db->executeScript("PRAGMA journal_mode=" + journal).ok());
  }
  return path;
}

struct Corruption {
  const char* name;
  double from, to;  // the part of the file overwritten, as fractions of its size
  bool truncate;    // cut the file at `from` instead
  const char* about;
};

void corruptFile(const Corruption& c) {
  SCOPED_TRACE(c.name);
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "DELETE");
  std::string bytes = slurp(path);
  const std::size_t from = static_cast<std::size_t>(bytes.size() * c.from) / 4096 * 4096;
  const std::size_t to = static_cast<std::size_t>(bytes.size() * c.to);
  if (c.truncate) {
    bytes.resize(from);
  } else {
    for (std::size_t i = from; i < to && i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  expectOneLineMessage(program(fx.dir(), runArgs(path, fx.dir())), c.about);
}

TEST(FaultDatabase, CorruptFileGivesOneLine) {
  const Corruption cases[] = {
      {"noise from the first byte", 0, 1, false, "not an SQLite database"},
      {"cut short", 0.05, 1, true, "malformed"},
      {"schema kept, every table spoilt", 0.02, 1, false, "malformed"},
  };
  for (const Corruption& c : cases) corruptFile(c);
}

TEST(FaultDatabase, ExportFileThatCannotBeCreatedGivesOneLine) {
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "WAL");
  fs::create_directories(fx.dir() + "/SRFS4fallas.txt/taken");
  expectOneLineMessage(program(fx.dir(), runArgs(path, fx.dir())), "could not be written");
}

// A full disk under the output folder: a tmpfs of two pages, smaller than
// any of the run's files (root only; the output file's own test injects the
// same failure without root).
class FullDisk {
 public:
  explicit FullDisk(const std::string& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ =
        ::geteuid() == 0 &&
        std::system(("mount -t tmpfs -o size=8k tmpfs '" + folder + "' 2>/dev/null").c_str()) == 0;
  }
  ~FullDisk() {
    if (mounted_) std::system(("umount '" + folder_ + "'").c_str());
  }
  bool mounted() const { return mounted_; }
  // What the folder holds (a file left behind shows here).
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    return names;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// The employees' stored results survive the failed file: they were updated.
long updatedEmployees(const std::string& db) {
  Status st;
  auto conn = openDatabase(db, false, st);
  if (!conn) return -1;
  auto cur = conn->select("SELECT COUNT(*) FROM EMP WHERE PROCEDIMTO = '2'", {}, st);
  return cur && cur->next(st) ? static_cast<long>(cur->real(0)) : -1;
}

TEST(FaultFullDisk, CutExportOrReportIsNeverSuccessNorLeftUnderItsName) {
  struct Case {
    const char* name;
    std::string extra;  // options after the output folder
    const char* about;  // the file the message names
    const char* stored = "are stored in the database";
  };
  const Case cases[] = {
      {"export of a web-mode run", "", "the export file"},
      {"report of --dest disco", " --dest disco --tmpfile OUT/impreso", "the report"},
      {"report and copies of --dest metafile", " --dest metafile --tmpfile OUT/paginas",
       "the report"},
      {"in Spanish", " --lang es", "no se pudo escribir el archivo de exportación",
       "están guardados en la base de datos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx;
    const std::string path = sampleFile(fx.dir() + "/db", "WAL");
    const std::string out = fx.dir() + "/out";
    FullDisk disk(out);
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    const long before = updatedEmployees(path);
    std::string args = runArgs(path, out);
    std::string extra = c.extra;
    if (auto at = extra.find("OUT"); at != std::string::npos) extra.replace(at, 3, out);
    if (extra.find("--dest") != std::string::npos) args.replace(args.find(" --web"), 6, "");
    Outcome o = program(fx.dir(), args + extra);
    expectOneLineMessage(o, c.about);
    EXPECT_NE(o.err.find("No space left on device"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.stored), std::string::npos) << o.err;
    EXPECT_TRUE(disk.entries().empty()) << "a file was left: " << disk.entries().front();
    EXPECT_GT(updatedEmployees(path), before) << "the employees' results were not kept";
  }
}

TEST(FaultFullDisk, WebPageRunIsShownFailedWithoutItsFile) {
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "WAL");
  const std::string out = fx.dir() + "/out";
  FullDisk disk(out);
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  std::shared_ptr<app::WebRun> run;
  {
    app::WebRuns runs(path, out);
    app::RunRequest in;
    in.conceptCode = kSampleConcept;
    in.from = "2025-06-01";
    in.to = "2026-05-31";
    app::CheckedRequest q;
    ASSERT_EQ(app::checkRequest(in, q, Lang::english()), "");
    std::string error;
    int status = 0;
    run = runs.start(q, error, status);
    ASSERT_TRUE(run) << error;
  }  // waits for the run
  std::lock_guard<std::mutex> lock(run->mutex);
  EXPECT_EQ(run->state, app::WebRun::State::Failed);
  EXPECT_NE(run->failure.find("No space left on device"), std::string::npos) << run->failure;
  EXPECT_NE(run->failure.find("stored"), std::string::npos) << run->failure;
  EXPECT_TRUE(run->exportPath.empty());
  EXPECT_FALSE(fs::exists(run->folder + "/SRFS4web.txt"));
}

// Every file of a run holds names and salaries: its owner's only, whatever
// the umask.
TEST(PrivateOutput, RunFilesAndFoldersAreTheOwnersOnly) {
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "WAL");
  const std::string out = fx.dir() + "/out";
  fs::create_directories(out);
  const mode_t old = ::umask(0);
  Outcome o = program(fx.dir(), "run --db " + path + " --concept " + kSampleConcept +
                                    " --from 2025-06-01 --to 2026-05-31 --user fallas --out " +
                                    out + " --dest metafile --tmpfile " + out + "/paginas");
  std::shared_ptr<app::WebRun> run;
  {
    app::WebRuns runs(path, out);
    app::RunRequest in;
    in.conceptCode = kSampleConcept;
    in.from = "2025-06-01";
    in.to = "2026-05-31";
    app::CheckedRequest q;
    EXPECT_EQ(app::checkRequest(in, q, Lang::english()), "");
    std::string error;
    int status = 0;
    run = runs.start(q, error, status);
  }
  ::umask(old);
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_TRUE(run);
  auto modeOf = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  };
  EXPECT_EQ(modeOf(run->folder), 0700u);
  int files = 0;
  for (const fs::path& folder : {fs::path(out), fs::path(run->folder)})
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) {
        ++files;
        EXPECT_EQ(modeOf(e.path()), 0600u) << e.path();
      }
  EXPECT_GE(files, 4) << "report, page copy, index and export";
}

// Table pages spoilt in the middle of the file: the schema and the policy
// still read, the employees or their payroll do not.
TEST(FaultDatabase, CorruptTablesGiveOneLine) {
  const Corruption cases[] = {
      {"a third in", 0.3, 0.33, false, "malformed"},
      {"half way", 0.5, 0.53, false, "malformed"},
      {"near the end", 0.9, 0.93, false, "malformed"},
  };
  for (const Corruption& c : cases) corruptFile(c);
}

// A page of a table spoilt where the run's reads pass over it and its
// commit meets it: the run cannot store its last employees, and says that
// the file is damaged and that running again does not mend it, in the
// reader's language.
TEST(FaultDatabase, DamagedPageAtTheCommitSaysTheBackupIsTheWayOut) {
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "DELETE");
  long page = 0;
  {
    Status st;
    auto db = openDatabase(path, false, st);
    ASSERT_TRUE(db) << st.text;
    auto cur = db->select("SELECT rootpage FROM sqlite_master WHERE name = 'ACU'", {}, st);
    ASSERT_TRUE(cur && cur->next(st)) << st.text;
    page = std::stol(cur->text(0));
  }
  std::string bytes = slurp(path);
  const std::size_t from = static_cast<std::size_t>(page - 1) * 4096;
  ASSERT_LT(from + 2800, bytes.size());
  for (std::size_t i = from; i < from + 2800; ++i) bytes[i] = "garbage"[i % 7];
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  const Outcome o = program(fx.dir(), runArgs(path, fx.dir()) + " --force --lang es");
  EXPECT_EQ(o.status, 2) << o.out << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("dañado"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("copia de seguridad"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("could not"), std::string::npos) << "no English: " << o.err;
  EXPECT_EQ(o.err.find("repita el cálculo"), std::string::npos) << o.err;
}

// Runs `args` as the unprivileged user "nobody" (root writes to any file).
std::string asNobody() {
  if (::geteuid() != 0) return "";
  return std::system("command -v setpriv > /dev/null") == 0
             ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
             : "unavailable";
}

TEST(FaultDatabase, ReadOnlyFileGivesOneLineAndStoresNothing) {
  const std::string prefix = asNobody();
  if (prefix == "unavailable") GTEST_SKIP() << "running as root without setpriv";
  for (const char* journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(journal);
    Fixture fx;
    const std::string folder = fx.dir() + "/db";
    const std::string path = sampleFile(folder, journal);
    const std::string out = fx.dir() + "/out";
    fs::create_directories(out);
    fs::permissions(fx.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(out, fs::perms::all);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = slurp(path);
    expectOneLineMessage(program(out, runArgs(path, out), prefix), "read");
    EXPECT_EQ(slurp(path), before);
  }
}

TEST(FaultDatabase, LockedByAnotherWriterGivesOneLine) {
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "WAL");
  Status st;
  auto other = openDatabase(path, false, st);
  ASSERT_TRUE(other) << st.text;
  ASSERT_TRUE(other->begin().ok());
  ASSERT_TRUE(other->execute("INSERT INTO RRU (LINEA) VALUES ('otro proceso escribe')").ok());
  const auto start = std::chrono::steady_clock::now();
  Outcome o = program(fx.dir(), runArgs(path, fx.dir()) + " --lock-wait 3");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  other->rollback();
  // While it waits it says so, once; then the failure is one line.
  const std::string notice = "is being written by another program; waiting for it (up to 3 s)\n";
  const std::size_t at = o.err.find(notice);
  ASSERT_NE(at, std::string::npos) << o.err;
  o.err.erase(0, at + notice.size());
  expectOneLineMessage(o, "locked");
  EXPECT_LT(seconds.count(), 30) << "the run does not wait on every write";
}

// A write whose failure takes the open transaction with it: the employees
// written before it in the same transaction are lost unless the run notices.
TEST(FaultDatabase, TransactionLostUnderTheRunIsNotReportedAsSuccess) {
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "WAL");
  {
    Status st;
    auto db = openDatabase(path, false, st);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("UPDATE EMP SET PORC_RET = -1").ok());
    ASSERT_TRUE(db->execute("CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA LIKE "
                            "'DEVENGADOS AL FINAL %' AND (SELECT COUNT(*) FROM RRU WHERE LINEA "
                            "LIKE 'DEVENGADOS AL FINAL %') >= 20 BEGIN SELECT RAISE(ROLLBACK, '" +
                            std::string(kInjected) + "'); END")
                    .ok());
  }
  Outcome o = program(fx.dir(), runArgs(path, fx.dir()));
  Status st;
  auto db = openDatabase(path, false, st);
  ASSERT_TRUE(db);
  auto cur = db->select("SELECT COUNT(*) FROM EMP WHERE PORC_RET = -1", {}, st);
  ASSERT_TRUE(cur && cur->next(st));
  const int untouched = static_cast<int>(cur->real(0));
  if (o.status == 0) {
    EXPECT_LE(untouched, 5) << "success reported, but employees were not stored\n" << o.out;
  } else {
    expectOneLineMessage(o, "");
  }
}

// `run` tells a lost log line from a lost result: with only log lines
// refused every employee is stored as by a clean run, and the message says
// so; with an employee update refused it says the results are not all
// stored. Both are failures (exit 2), in one line naming the first refusal.
TEST(FaultDatabase, RunTellsLostLogLinesFromLostResults) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* says;
    bool resultsStored;
  } cases[] = {
      {"log lines refused",
       "CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA LIKE 'DEVENGADOS AL FINAL %' "
       "BEGIN SELECT RAISE(ABORT, 'falla inyectada'); END",
       "results stored; ", true},
      {"one employee update refused",
       "CREATE TRIGGER fault BEFORE UPDATE ON EMP WHEN OLD.EMPLEADO = 'E0003' "
       "BEGIN SELECT RAISE(ABORT, 'falla inyectada'); END",
       "the run's results are not all stored", false},
  };
  Fixture fx;
  const std::string cleanPath = sampleFile(fx.dir() + "/clean", "WAL");
  ASSERT_EQ(program(fx.dir(), runArgs(cleanPath, fx.dir() + "/clean")).status, 0);
  auto stored = [](const std::string& path) {
    Status st;
    auto db = openDatabase(path, false, st);
    std::string rows;
    auto cur =
        db->select("SELECT EMPLEADO, PORC_RET, PROCEDIMTO FROM EMP ORDER BY EMPLEADO", {}, st);
    while (cur && cur->next(st))
      rows += cur->text(0) + " " + cur->text(1) + " " + cur->text(2) + "\n";
    return rows;
  };
  const std::string clean = stored(cleanPath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = fx.dir() + "/" + std::to_string(&c - cases);
    const std::string path = sampleFile(folder, "WAL");
    {
      Status st;
      auto db = openDatabase(path, false, st);
      ASSERT_TRUE(db && db->execute(c.trigger).ok());
    }
    Outcome o = program(folder, runArgs(path, folder));
    expectOneLineMessage(o, c.says);
    EXPECT_NE(o.err.find(kInjected), std::string::npos) << o.err;
    EXPECT_EQ(stored(path) == clean, c.resultsStored) << o.err;
  }
}

// The web page's run over a database whose log refuses a line: the run is
// shown as failed, saying that the results are stored and the log is not.
TEST(FaultDatabase, WebPageRunWithLostWritesIsShownFailed) {
  Fixture fx;
  const std::string path = sampleFile(fx.dir() + "/db", "WAL");
  {
    Status st;
    auto db = openDatabase(path, false, st);
    ASSERT_TRUE(db) << st.text;
    ASSERT_TRUE(
        db->execute(std::string("CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA "
                                "LIKE 'DEVENGADOS AL FINAL %' BEGIN SELECT RAISE(ABORT, '") +
                    kInjected + "'); END")
            .ok());
  }
  app::WebRuns runs(path, fx.dir());
  app::RunRequest in;
  in.conceptCode = kSampleConcept;
  in.from = "2025-06-01";
  in.to = "2026-05-31";
  app::CheckedRequest q;
  ASSERT_EQ(app::checkRequest(in, q, Lang::english()), "");
  std::string error;
  int status = 0;
  std::shared_ptr<app::WebRun> run = runs.start(q, error, status);
  ASSERT_TRUE(run) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!run->threadEnded && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(run->threadEnded);
  std::lock_guard<std::mutex> lock(run->mutex);
  EXPECT_EQ(run->state, app::WebRun::State::Failed);
  EXPECT_EQ(run->failure.rfind("Results stored; ", 0), 0u) << run->failure;
  EXPECT_NE(run->failure.find("log lines could not be written"), std::string::npos) << run->failure;
  EXPECT_NE(run->failure.find(kInjected), std::string::npos) << run->failure;
}

}  // namespace
}  // namespace srfs4::testing
