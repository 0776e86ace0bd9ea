// Applying the settings of a run: the globals it sets, and the settings it
// refuses before anything runs.
#include "run/run_settings.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

namespace fs = std::filesystem;

// Checks applySettings by filling a RunSettings, applying it to a Run and reading back the
// globals. The fixture supplies the database with the concept and the system values that
// applySettings looks up, and each test starts from valid settings for RT01 and changes what it is
// about. Accepted settings are checked value by value; refused ones by the words of the message
// and by a Run left without its user.
class RunSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.policyConcept("RT01", "RETENCION SEMESTRAL");
    f.systemValues();
    // applySettings needs the connection and the attached host beforehand; without them it
    // refuses, as the last check of the refusals shows.
    r.db = &f.db();
    attachHost(r);
    s.conceptCode = "RT01";
    s.from = dayNumber(2025, 12, 1);
    s.to = dayNumber(2026, 11, 30);
    s.user = "tester";
    s.outDir = f.dir();
  }
  // Declared before r, so it is destroyed after it: r.db points at this fixture's connection.
  srfs4::testing::Fixture f;
  srfs4::Run r;
  RunSettings s;
};

TEST_F(RunSettingsTest, SetsTheGlobalsOfTheRun) {
  s.filter = "EMP.TIPO_NOMINA = 'Q'";
  s.copies = 3;
  s.font = "Liberation Serif";
  s.fontSize = 9;
  s.landscape = true;
  s.printer = "oficina";
  s.jobs = 3;
  Status st = applySettings(r, s);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(clip(r.CPT.Concepto), "RT01");
  EXPECT_EQ(r.GLO.F_I, dayNumber(2025, 12, 1));
  EXPECT_EQ(r.GLO.F_F, dayNumber(2026, 11, 30));
  EXPECT_EQ(r.SYF.ANO, "2026");  // the year of `to`
  EXPECT_EQ(r.GLO.FILTRADO, "EMP.TIPO_NOMINA = 'Q'");
  EXPECT_EQ(r.GLO.USUARIO, "tester");
  // The folder was given without a final slash; the stored path gains one, so that file names can
  // be appended directly.
  EXPECT_EQ(r.SYF.PATHKORVO, f.dir() + "/");
  EXPECT_EQ(r.SYF.PROCESO_WEB, "");
  EXPECT_FALSE(isWebRun(r));
  EXPECT_EQ(clip(r.SYF.PROCESO), "SRFS4");
  // With no tmpfile set, the name is built from the folder, "SRFS4" and the user, so the user name
  // becomes part of a path.
  EXPECT_EQ(r.SYF.TMPFILE, f.dir() + "/SRFS4tester");
  EXPECT_EQ(r.SYF.NCOPIAS, 3);
  EXPECT_TRUE(r.SYF.SLCFONT);
  EXPECT_EQ(r.SYF.TYPEFACE, "Liberation Serif");
  EXPECT_EQ(r.SYF.FONTSIZE, 9);
  EXPECT_TRUE(r.SYF.LANDSCAPE);
  EXPECT_EQ(r.SYF.PRINTER, "oficina");
  EXPECT_EQ(r.reportJobs, 3);
  EXPECT_NE(r.SYF.CNFOPCION.find(SRFS4_VERSION), std::string::npos);
  EXPECT_EQ(r.SYF.CNFOPCION.size(), 60u);
  EXPECT_NE(r.GLO.FECHA, 0);
  EXPECT_EQ(clip(r.GLO.EMPRESA), "EMPRESA DE PRUEBA S.A.S.");
  EXPECT_FALSE(r.explainRun);
}

TEST_F(RunSettingsTest, WebRunYearAndMissingDates) {
  s.web = true;
  s.year = "2025";
  s.from = 0;
  s.to = 0;
  // Already ends in a slash, which must not be doubled.
  s.outDir = f.dir() + "/";
  s.explain = true;
  ASSERT_TRUE(applySettings(r, s).ok());
  EXPECT_EQ(r.SYF.PROCESO_WEB, "Zarn.exe");
  EXPECT_TRUE(isWebRun(r));
  EXPECT_EQ(r.SYF.ANO, "2025");
  EXPECT_EQ(r.GLO.F_I, 0);  // the procedure itself reports the missing dates
  EXPECT_EQ(r.SYF.PATHKORVO, f.dir() + "/");
  EXPECT_TRUE(r.explainRun);

  // A fresh Run, so nothing set by the first call can satisfy these checks; s keeps its zero
  // dates.
  srfs4::Run r2;
  r2.db = &f.db();
  attachHost(r2);
  s.year = "";
  s.outDir = "";
  ASSERT_TRUE(applySettings(r2, s).ok());
  // A year that cannot be derived is four blanks, not an empty string.
  EXPECT_EQ(r2.SYF.ANO, "    ");  // no `to`, no year
  EXPECT_EQ(r2.SYF.PATHKORVO, "./");
}

TEST_F(RunSettingsTest, RefusesSettingsThatCannotBeUsed) {
  std::string missing = f.dir() + "/no/such/folder";
  std::string file = f.dir() + "/a-file";
  { std::ofstream(file) << "x"; }
  std::string readOnly = f.dir() + "/read-only";
  fs::create_directories(readOnly);
  ::chmod(readOnly.c_str(), 0555);
  bool root = ::geteuid() == 0;  // root writes anywhere

  // Each case spoils one setting of an otherwise valid set, so the refusal can come only from that
  // change. A missing folder and a plain file share one message, of which the second case looks
  // for a part.
  struct Case {
    const char* id;
    std::function<void(RunSettings&)> change;
    const char* words;  // what the message names
  } cases[] = {
      {"user ../", [](RunSettings& x) { x.user = "../etc/passwd"; }, "user name"},
      {"user /", [](RunSettings& x) { x.user = "a/b"; }, "user name"},
      {"user \\", [](RunSettings& x) { x.user = "a\\b"; }, "user name"},
      {"user ..", [](RunSettings& x) { x.user = ".."; }, "user name"},
      {"user newline", [](RunSettings& x) { x.user = "a\nb"; }, "user name"},
      {"folder missing", [&](RunSettings& x) { x.outDir = missing; },
       "does not exist or is not a folder: create it, or name another folder"},
      {"folder is a file", [&](RunSettings& x) { x.outDir = file; }, "not a folder: create it"},
      {"folder read-only", [&](RunSettings& x) { x.outDir = readOnly; },
       "not writable by this user: name a folder the user may write in"},
      {"unknown concept", [](RunSettings& x) { x.conceptCode = "ZZ99"; }, "ZZ99"},
      {"empty concept", [](RunSettings& x) { x.conceptCode = ""; }, "concept"},
      {"bad year", [](RunSettings& x) { x.year = "26"; }, "year"},
  };
  for (const Case& c : cases) {
    // Permission bits do not stop root, so this folder would be accepted.
    if (root && std::string(c.id) == "folder read-only") continue;
    RunSettings x = s;
    c.change(x);
    // A new Run for each case: an empty USUARIO then proves the refusal came before the globals
    // were set.
    srfs4::Run rx;
    rx.db = &f.db();
    attachHost(rx);
    Status st = applySettings(rx, x);
    EXPECT_FALSE(st.ok()) << c.id;
    EXPECT_NE(st.text.find(c.words), std::string::npos) << c.id << ": " << st.text;
    EXPECT_TRUE(rx.GLO.USUARIO.empty()) << c.id;  // nothing set up
  }
  ::chmod(readOnly.c_str(), 0755);

  // The settings are valid here; the missing connection alone causes the refusal.
  srfs4::Run noDb;
  EXPECT_FALSE(applySettings(noDb, s).ok());
}

TEST_F(RunSettingsTest, ConceptMatchesWithTrailingBlanksIgnored) {
  s.conceptCode = "RT01   ";
  ASSERT_TRUE(applySettings(r, s).ok());
  EXPECT_EQ(clip(r.CPT.Concepto), "RT01");
}

}  // namespace
}  // namespace srfs4
