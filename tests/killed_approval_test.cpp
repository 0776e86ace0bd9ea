// An approval killed (SIGKILL) while it goes, on every backend: the
// simulation stays submitted and the database holds nothing of the killed
// approval but its row, still "running" (the history shows it interrupted);
// the semester is not left claimed, and the next approval stores the
// simulation whole. An approval that finds another program writing the
// database waits for it, says so, and then stores.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "company/company_generator.h"
#include "core/daynum.h"
#include "history/review.h"
#include "history/run_record.h"
#include "run/launcher.h"
#include "tests/fixture.h"
#include "tests/program.h"

extern char** environ;

namespace srfs4::testing {
namespace {

namespace fs = std::filesystem;

// Spawns `srfs4 approve`; its output goes to `log`.
pid_t startApproval(const std::string& db, long long simulation, const std::string& out,
                    const std::string& log) {
  std::vector<std::string> args = {SRFS4_BINARY, "approve", "--db",   db,     "--run",
                                   std::to_string(simulation), "--user", "luis", "--out", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// What the employees hold: percentage, procedure and employee variables.
std::string storedFigures(Fixture& fx) {
  Status st;
  std::string all;
  auto emp = fx.db().select("SELECT EMPLEADO, PORC_RET, PROCEDIMTO FROM EMP ORDER BY EMPLEADO",
                            {}, st);
  while (emp && emp->next(st)) all += emp->text(0) + " " + emp->text(1) + " " + emp->text(2) + "\n";
  auto emv = fx.db().select(
      "SELECT EMPLEADO, VARIABLE, VALOR FROM EMV ORDER BY EMPLEADO, VARIABLE", {}, st);
  while (emv && emv->next(st)) all += emv->text(0) + " " + emv->text(1) + "=" + emv->text(2) + "\n";
  EXPECT_TRUE(st.ok()) << st.text;
  return all;
}

long long realRuns(Fixture& fx) {
  return std::stoll(fx.scalar("SELECT COUNT(*) FROM SRFS4_RUN WHERE KIND = 'run'"));
}

class KilledApproval : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, KilledApproval, ::testing::ValuesIn(allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return backendName(info.param);
                         });

TEST_P(KilledApproval, LeavesTheSimulationSubmittedAndNothingStored) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  // Large enough that the approval goes on for a while before its one commit.
  GeneratorOptions g;
  g.employees = 6000;
  g.seed = 3;
  GeneratorSummary company;
  ASSERT_TRUE(generateCompany(fx.db(), g, &company).ok());

  RunSettings sim;
  sim.conceptCode = "RTF2";
  sim.from = company.periodFrom;
  sim.to = company.periodTo;
  sim.user = "ana";
  sim.outDir = fx.dir();
  sim.web = true;
  sim.simulate = true;
  sim.record = true;
  sim.dbName = fx.dbPath();
  const RunOutcome simulated = launchRun(fx.db(), sim);
  ASSERT_TRUE(simulated.ok()) << simulated.failure();
  const std::string before = storedFigures(fx);

  // Killed at a few moments after its run has begun; one that committed
  // before it was killed stored everything (the loop ends there).
  int killedBeforeCommit = 0;
  long long stored = 0;
  for (int delayMs : {0, 150, 400}) {
    SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after its start");
    const long long runsBefore = realRuns(fx);
    const std::string out = fx.dir() + "/approval-" + std::to_string(delayMs);
    fs::create_directories(out);
    const pid_t pid = startApproval(fx.dbPath(), simulated.runId, out, out + "/output.txt");
    ASSERT_GT(pid, 0);
    bool begun = false;
    for (int i = 0; i < 600 && !begun; ++i) {
      begun = realRuns(fx) > runsBefore;
      if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(begun) << readFile(out + "/output.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "it ended before it was killed: "
                                     << readFile(out + "/output.txt");

    const long long killedRun =
        std::stoll(fx.scalar("SELECT MAX(ID) FROM SRFS4_RUN WHERE KIND = 'run'"));
    Status st;
    const std::vector<history::Review> reviews = history::reviewsOf(fx.db(), simulated.runId, st);
    if (history::decisionOf(reviews) != nullptr) {
      // Killed after its one commit: the whole simulation is stored.
      EXPECT_EQ(history::decisionOf(reviews)->storedRun, killedRun);
      EXPECT_FALSE(storedFigures(fx) == before);
      stored = killedRun;
      break;
    }
    ++killedBeforeCommit;
    EXPECT_TRUE(storedFigures(fx) == before) << "an employee was stored";
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_CHANGE WHERE RUN_ID = " +
                        std::to_string(killedRun)),
              "0");
    // Still submitted (a simulation of the command line counts as submitted
    // by its user) and undecided: another person may approve it.
    std::optional<history::RunRecord> sim = history::readRun(fx.db(), simulated.runId, st);
    ASSERT_TRUE(sim) << st.text;
    EXPECT_EQ(history::submitterOf(*sim, reviews), "ana");
    EXPECT_TRUE(history::approvable(fx.db(), simulated.runId, "luis", Lang::english(), st))
        << st.text;
    EXPECT_EQ(history::readRun(fx.db(), killedRun, st)->outcome, history::kRunning);
    // Shown interrupted once its process is gone (a PostgreSQL server ends
    // the killed program's session a moment later).
    std::string shown;
    for (int i = 0; i < 100 && shown.find("interrupted") == std::string::npos; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      shown = runProgram("history --db '" + fx.dbPath() + "' --run " + std::to_string(killedRun))
                  .out;
    }
    EXPECT_NE(shown.find("interrupted"), std::string::npos) << shown;
  }
  EXPECT_GT(killedBeforeCommit, 0) << "every approval committed before it was killed";

  if (stored == 0) {
    // The killed approvals claim nothing: the next one stores the simulation.
    const std::string out = fx.dir() + "/approval";
    fs::create_directories(out);
    const Ran approved = program(out, "approve --db '" + fx.dbPath() + "' --run " +
                                          std::to_string(simulated.runId) +
                                          " --user luis --out " + out);
    ASSERT_EQ(approved.status, 0) << approved.out << approved.err;
    EXPECT_NE(approved.out.find("approved by luis; its percentages are stored"),
              std::string::npos)
        << approved.out;
  }
  EXPECT_FALSE(storedFigures(fx) == before);
  Status st;
  const std::vector<history::Review> reviews = history::reviewsOf(fx.db(), simulated.runId, st);
  ASSERT_NE(history::decisionOf(reviews), nullptr);
  EXPECT_EQ(history::decisionOf(reviews)->action, history::ReviewAction::Approved);
  EXPECT_EQ(fx.scalar("SELECT COUNT(DISTINCT RUN_ID) FROM SRFS4_CHANGE"), "1");
  for (const history::PercentChange& c : history::simulatedResults(fx.db(), simulated.runId, st)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", fx.percentOf(c.employee));
    ASSERT_EQ(text, c.after.text()) << c.employee;
  }
}

// SQLite alone: PostgreSQL waits for rows on the server, without a word.
TEST(ApprovalCommand, WaitsForAnotherWriterAndSaysSo) {
  Fixture fx(Backend::Sqlite);
  GeneratorOptions g;
  g.employees = 40;
  GeneratorSummary company;
  ASSERT_TRUE(generateCompany(fx.db(), g, &company).ok());
  RunSettings sim;
  sim.conceptCode = "RTF2";
  sim.from = company.periodFrom;
  sim.to = company.periodTo;
  sim.user = "ana";
  sim.outDir = fx.dir();
  sim.web = true;
  sim.simulate = true;
  sim.record = true;
  sim.dbName = fx.dbPath();
  const RunOutcome simulated = launchRun(fx.db(), sim);
  ASSERT_TRUE(simulated.ok()) << simulated.failure();
  const std::string before = storedFigures(fx);

  std::unique_ptr<Connection> writer = fx.connect();
  ASSERT_TRUE(writer->execute("BEGIN IMMEDIATE").ok());
  const std::string out = fx.dir() + "/approval";
  fs::create_directories(out);
  const pid_t pid = startApproval(fx.dbPath(), simulated.runId, out, out + "/output.txt");
  ASSERT_GT(pid, 0);
  bool told = false;
  for (int i = 0; i < 400 && !told; ++i) {
    told = readFile(out + "/output.txt").find("is being written by another program; waiting") !=
           std::string::npos;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(told) << readFile(out + "/output.txt");
  EXPECT_TRUE(storedFigures(fx) == before);
  ASSERT_TRUE(writer->execute("COMMIT").ok());
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(out + "/output.txt");
  EXPECT_NE(readFile(out + "/output.txt").find("its percentages are stored"), std::string::npos);
  EXPECT_FALSE(storedFigures(fx) == before);
}

}  // namespace
}  // namespace srfs4::testing
