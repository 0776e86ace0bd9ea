// The configuration file of srfs4 serve: what it reads and refuses (one
// line naming the file, the line and the fix), the password it will not
// take from a file everybody reads, and through the real program the
// command line taking precedence over the file.
#include "cli/serve_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/temp_dir.h"

namespace srfs4::app {
namespace {

const Lang kEnglish = Lang::english();

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ServeConfig, ReadsEverySettingSkippingCommentsAndBlanks) {
  const std::string text =
      "# the service's settings\n"
      "\n"
      "db = host=db.example.com dbname=payroll user=srfs4\n"
      "  listen=0.0.0.0:8470  \r\n"
      "token-file = /etc/srfs4/tokens\n"
      "out = /var/lib/srfs4/runs\n"
      "tz = America/Bogota\n"
      "lang = es\n";
  ServeConfig c;
  std::string error;
  ASSERT_TRUE(parseServeConfig(text, "serve.conf", c, error, kEnglish)) << error;
  EXPECT_EQ(c.db, "host=db.example.com dbname=payroll user=srfs4") << "split at the first =";
  EXPECT_EQ(c.listen, "0.0.0.0:8470");
  EXPECT_EQ(c.tokenFile, "/etc/srfs4/tokens");
  EXPECT_EQ(c.out, "/var/lib/srfs4/runs");
  EXPECT_EQ(c.tz, "America/Bogota");
  EXPECT_EQ(c.lang, "es");

  ASSERT_TRUE(parseServeConfig("# nothing set\n", "serve.conf", c, error, kEnglish));
  EXPECT_FALSE(c.db || c.listen || c.tokenFile || c.out || c.tz || c.lang);
}

TEST(ServeConfig, RefusesInOneLineNamingTheLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"db = a.db\nport 8470\n", "serve.conf line 2: 'port 8470' is not a setting"},
      {"database = a.db\n", "serve.conf line 1: unknown setting 'database'; the settings are db,"},
      {"db = a.db\n\ndb = b.db\n", "serve.conf line 3: db is set twice (also on line 1)"},
      {"out =\n", "serve.conf line 1: out has no value"},
      {"lang = fr\n", "serve.conf line 1: lang 'fr' is not a language of srfs4"},
      {"tz = Mars/Olympus\n", "serve.conf line 1: tz 'Mars/Olympus' is not a time zone"},
      {"postgresql://u:secret@h/db\n", "'postgresql://u:****@h/db' is not a setting"},
  };
  for (const auto& [text, words] : cases) {
    ServeConfig c;
    std::string error;
    EXPECT_FALSE(parseServeConfig(text, "serve.conf", c, error, kEnglish)) << text;
    EXPECT_TRUE(has(error, words)) << text << " -> " << error;
    EXPECT_FALSE(has(error, "\n")) << error;
    EXPECT_FALSE(has(error, "secret")) << error;
  }
}

TEST(ServeConfig, APasswordOnlyInAFileOthersCannotRead) {
  testing::TempDir dir("srfs4-config");
  const std::string path = dir.path() + "/serve.conf";
  std::ofstream(path) << "db = postgresql://srfs4:secret@db.example.com/payroll\n";
  struct Case {
    mode_t mode;
    bool accepted;
  } cases[] = {{0644, false}, {0604, false}, {0640, true}, {0600, true}};
  for (const Case& k : cases) {
    ASSERT_EQ(chmod(path.c_str(), k.mode), 0);
    ServeConfig c;
    std::string error;
    EXPECT_EQ(readServeConfig(path, c, error, kEnglish), k.accepted) << std::oct << k.mode;
    if (!k.accepted) {
      EXPECT_TRUE(has(error, "holds a database password and every user can read it")) << error;
      EXPECT_FALSE(has(error, "secret")) << error;
    }
  }
  // Without a password the file may be read by all.
  std::ofstream(path) << "db = host=db.example.com dbname=payroll\n";
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ServeConfig c;
  std::string error;
  EXPECT_TRUE(readServeConfig(path, c, error, kEnglish)) << error;
  EXPECT_FALSE(readServeConfig(dir.path() + "/none.conf", c, error, kEnglish));
  EXPECT_TRUE(has(error, "cannot read the configuration file")) << error;
}

// srfs4 serve for a second, then stopped as systemd stops it (SIGTERM):
// what it printed.
std::string serveBriefly(const std::string& args) {
  const std::string cmd = "(env -u SRFS4_TOKEN " + std::string(SRFS4_BINARY) + " serve " + args +
                          " </dev/null 2>&1 & p=$!; sleep 1; kill $p 2>/dev/null; wait $p)";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    pclose(p);
  }
  return text;
}

TEST(ServeConfig, TheCommandLineTakesPrecedenceOverTheFile) {
  testing::TempDir dir("srfs4-config");
  const std::string db = dir.path() + "/company.db";
  std::filesystem::copy_file(std::string(SRFS4_SOURCE_DIR) + "/tests/fixtures/srfs4-1.0.db", db);
  const std::string conf = dir.path() + "/serve.conf";
  // A listen address that needs a token the test does not give, and Spanish.
  std::ofstream(conf) << "db = " << db << "\nlisten = 0.0.0.0:0\nlang = es\nout = " << dir.path()
                      << "/runs\n";
  const std::string config = "--config '" + conf + "'";
  struct Case {
    std::string args, words;
  } cases[] = {
      {config, "necesita un token de acceso"},
      {config + " --listen 127.0.0.1:0 --lang en", "srfs4 serve: listening on http://127.0.0.1:"},
      {config + " --listen 127.0.0.1:0", "srfs4 serve: escuchando en http://127.0.0.1:"},
      {config + " --db '" + dir.path() + "/other.db' --listen 127.0.0.1:0", "other.db"},
  };
  for (const Case& k : cases) {
    const std::string out = serveBriefly(k.args);
    EXPECT_TRUE(has(out, k.words)) << k.args << "\n" << out;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/runs")) << "out = of the file";
}

}  // namespace
}  // namespace srfs4::app
