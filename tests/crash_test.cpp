// Crash consistency: the program is killed (SIGKILL) at random points of a run
// over a large company. After every kill the database must pass SQLite's
// integrity check, every employee must be either untouched or hold exactly
// what a clean run gives it (percentage, procedure and health variable
// together), the run's history must list exactly the employees it stored,
// and a new run must then complete normally.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/fixture.h"
#include "tests/reliability_support.h"

extern char** environ;

namespace srfs4::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCopies = 60;  // the sample company 60 times: 3,000 employees
constexpr int kKills = 20;

// Spawns the program on `db` (a web run into `out`); its output goes to `log`.
pid_t startRun(const std::string& db, const std::string& out, const std::string& log) {
  std::vector<std::string> args = {SRFS4_BINARY,   "run",    "--db",       db,      "--concept",
                                   kSampleConcept, "--from", "2025-06-01", "--to",  "2026-05-31",
                                   "--web",        "--user", "crash",      "--out", out,
                                   // The same semester again and again.
                                   "--again"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

int waitRun(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// SQLite's own check of the whole file (after recovering what a killed
// writer left in its journal).
std::string integrity(const std::string& db) {
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string e = h ? sqlite3_errmsg(h) : "cannot open";
    sqlite3_close(h);
    return e;
  }
  std::string result;
  char* error = nullptr;
  sqlite3_exec(
      h, "PRAGMA integrity_check",
      [](void* out, int n, char** values, char**) {
        for (int i = 0; i < n; ++i) *static_cast<std::string*>(out) += values[i] ? values[i] : "";
        return 0;
      },
      &result, &error);
  if (error) {
    result += error;
    sqlite3_free(error);
  }
  sqlite3_close(h);
  return result;
}

// Each employee's stored result: percentage, procedure and employee variables.
std::map<std::string, std::string> results(const std::string& db) {
  std::map<std::string, std::string> out;
  Status st;
  auto c = openDatabase(db, false, st);
  EXPECT_TRUE(c) << st.text;
  if (!c) return out;
  auto emp = c->select("SELECT EMPLEADO, PORC_RET, PROCEDIMTO FROM EMP", {}, st);
  while (emp && emp->next(st)) out[emp->text(0)] = emp->text(1) + " " + emp->text(2);
  auto emv =
      c->select("SELECT EMPLEADO, VARIABLE, VALOR FROM EMV ORDER BY EMPLEADO, VARIABLE", {}, st);
  while (emv && emv->next(st)) out[emv->text(0)] += " " + emv->text(1) + "=" + emv->text(2);
  EXPECT_TRUE(st.ok()) << st.text;
  return out;
}

// The employees the history says the last run stored, with the percentage
// it stored (empty when the run was killed before its history began).
std::map<std::string, std::string> historyOfLastRun(const std::string& db) {
  std::map<std::string, std::string> out;
  Status st;
  auto c = openDatabase(db, false, st);
  if (!c) return out;
  std::vector<std::string> tables = c->tables(st);
  if (std::find(tables.begin(), tables.end(), "SRFS4_CHANGE") == tables.end()) return out;
  auto rows = c->select(
      "SELECT EMPLEADO, PERCENT_AFTER FROM SRFS4_CHANGE "
      "WHERE RUN_ID = (SELECT MAX(ID) FROM SRFS4_RUN) AND RECORD_WRITTEN = 1",
      {}, st);
  while (rows && rows->next(st)) out[rows->text(0)] = rows->text(1);
  EXPECT_TRUE(st.ok()) << st.text;
  return out;
}

void copyDatabase(const std::string& from, const std::string& to) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(to + suffix);
  fs::copy_file(from, to);
}

// The sample company copied `kCopies` times under new employee codes.
void largeCompany(Fixture& fx) {
  sampleRun(fx);
  const std::string copies =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kCopies - 1) + ") ";
  fx.sql(copies +
         "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
         "TIPO_NOMINA, CLAVE_ACUM, COD_AUX, REL_LABORAL, FACT_PREST, ESTADO, IND_P_LIQ) "
         "SELECT EMPLEADO || '-' || i, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
         "TIPO_NOMINA, CLAVE_ACUM, COD_AUX, REL_LABORAL, FACT_PREST, ESTADO, IND_P_LIQ "
         "FROM EMP, n");
  for (const char* table :
       {"EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO) SELECT EMPLEADO || '-' || i, "
        "F_ANTIGUEDAD, F_RETIRO FROM EMR, n",
        "ACU (EMPLEADO, CONCEPTO, FECHA, VALOR) SELECT EMPLEADO || '-' || i, "
        "CONCEPTO, FECHA, VALOR FROM ACU, n",
        "AUS (EMPLEADO, CONCEPTO, F_INICIO, F_FIN, DIAS, TIPO) SELECT "
        "EMPLEADO || '-' || i, CONCEPTO, F_INICIO, F_FIN, DIAS, TIPO FROM AUS, n",
        "VTR (EMPLEADO, NUMERO, VALOR) SELECT EMPLEADO || '-' || i, NUMERO, "
        "VALOR FROM VTR, n",
        "EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) SELECT EMPLEADO || '-' || i, "
        "VARIABLE, VALOR, COD_AUX FROM EMV, n"})
    fx.sql(copies + "INSERT INTO " + table);
  // Every percentage starts away from its result, so that an update shows.
  fx.sql("UPDATE EMP SET PORC_RET = PORC_RET + 0.37");
  ASSERT_TRUE(fx.db().executeScript("PRAGMA wal_checkpoint(TRUNCATE)").ok());
}

TEST(CrashConsistency, KilledRunsLeaveEveryEmployeeWholeOrUntouched) {
  Fixture fx;
  largeCompany(fx);
  const std::string original = fx.dir() + "/original.db";
  fs::copy_file(fx.dbPath(), original);
  const std::map<std::string, std::string> before = results(original);
  ASSERT_GE(before.size(), static_cast<std::size_t>(50 * kCopies));

  // The clean run: what every employee must hold after a complete run.
  const std::string out = fx.dir() + "/out";
  fs::create_directories(out);
  const std::string cleanDb = fx.dir() + "/clean.db";
  copyDatabase(original, cleanDb);
  const Clock::time_point start = Clock::now();
  pid_t pid = startRun(cleanDb, out, fx.dir() + "/clean.log");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(waitRun(pid), 0);
  const auto cleanTime =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  const std::map<std::string, std::string> clean = results(cleanDb);
  int differ = 0;
  for (const auto& [code, value] : clean) differ += before.at(code) != value;
  ASSERT_GT(differ, 40 * kCopies) << "a clean run changes most employees";

  // The kills are spread over the clean run's time and a tenth beyond it,
  // one in each of kKills equal slices at a random place within it, so that
  // they land from the start to the end of the writes and not by chance all
  // before or after them.
  std::mt19937 random(20261222);
  const long span = cleanTime.count() * 11 / 10;
  std::uniform_real_distribution<double> within(0.0, 1.0);
  const std::string work = fx.dir() + "/work.db";
  int partial = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const long delay = static_cast<long>((kill + within(random)) * span / kKills);
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay) + " ms of " +
                 std::to_string(cleanTime.count()));
    copyDatabase(original, work);
    pid = startRun(work, out, fx.dir() + "/work.log");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(pid, SIGKILL);
    waitRun(pid);

    ASSERT_EQ(integrity(work), "ok");
    const std::map<std::string, std::string> now = results(work);
    ASSERT_EQ(now.size(), before.size());
    int updated = 0, bad = 0;
    for (const auto& [code, value] : now) {
      if (value == clean.at(code)) {
        updated += value != before.at(code);
      } else if (value != before.at(code) && bad++ < 3) {
        ADD_FAILURE() << code << " holds '" << value << "'; before '" << before.at(code)
                      << "', clean run '" << clean.at(code) << "'";
      }
    }
    EXPECT_EQ(bad, 0);
    partial += updated > 0 && updated < differ;

    // The history holds exactly the employees the run committed: each one
    // it lists holds the clean run's result, with the percentage it says,
    // and each employee that changed is listed.
    const std::map<std::string, std::string> history = historyOfLastRun(work);
    int unlisted = 0, wrong = 0;
    for (const auto& [code, value] : now) {
      auto listed = history.find(code);
      if (listed == history.end()) {
        if (value != before.at(code) && unlisted++ < 3)
          ADD_FAILURE() << code << " was updated but its history line is missing";
      } else if ((value != clean.at(code) ||
                  std::stod(listed->second) != std::stod(value.substr(0, value.find(' ')))) &&
                 wrong++ < 3) {
        ADD_FAILURE() << code << " has a history line (" << listed->second << ") but holds '"
                      << value << "'";
      }
    }
    EXPECT_EQ(unlisted + wrong, 0);
  }
  std::printf("[          ] clean run %ld ms; %d of %d kills left part of the employees updated\n",
              static_cast<long>(cleanTime.count()), partial, kKills);
  // Without a kill in the middle of the writes the checks above proved
  // nothing about a run cut short.
  EXPECT_GT(partial, 0) << "no kill landed while the run was writing; the run took "
                        << cleanTime.count() << " ms";

  // A new run over what the last kill left completes normally.
  pid = startRun(work, out, fx.dir() + "/final.log");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitRun(pid), 0);
  EXPECT_EQ(integrity(work), "ok");
  EXPECT_EQ(results(work), clean);
  Status st;
  auto db = openDatabase(work, false, st);
  ASSERT_TRUE(db) << st.text;
  auto cur = db->select("SELECT LINEA FROM RRU ORDER BY ID DESC LIMIT 1", {}, st);
  ASSERT_TRUE(cur && cur->next(st));
  std::vector<std::string> last = {clip(cur->text(0))};
  EXPECT_TRUE(hasTimingLine(last)) << last[0];
}

}  // namespace
}  // namespace srfs4::testing
