// The differences an approver sees before approving, on every backend: none
// while the data stay as simulated; then each employee whose result changed,
// left the selection or came into it, with both percentages; nothing stored
// and nothing recorded by the check; srfs4 approve --check says so and
// exits 1.
#include <gtest/gtest.h>

#include "core/daynum.h"
#include "history/review.h"
#include "run/launcher.h"
#include "run/simulation_check.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4 {
namespace {

using testing::Backend;
using testing::Fixture;

class SimulationCheckRun : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, SimulationCheckRun, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

TEST_P(SimulationCheckRun, ListsTheEmployeesWhoseResultDiffersTodayWithBothPercentages) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  fx.basicPolicy();
  for (int i = 1; i <= 4; ++i) {
    Fixture::Employee e;
    e.code = "E" + std::to_string(i);
    e.percent = 99.5;
    fx.employee(e);
    for (const char* month : {"01", "02", "03", "04", "05", "06"})
      fx.acu(e.code, "001", std::string("2026-") + month + "-15", 4'000'000.0 + 1'750'000.0 * i);
  }
  // E4 is out of the selection when simulated.
  fx.sql("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E4'");
  RunSettings s;
  s.conceptCode = "RT01";
  s.from = *parseIsoDate("2026-01-01");
  s.to = *parseIsoDate("2026-06-30");
  s.user = "ana";
  s.outDir = fx.dir();
  s.web = true;
  s.simulate = true;
  s.record = true;
  s.dbName = fx.dbPath();
  const RunOutcome sim = launchRun(fx.db(), s);
  ASSERT_TRUE(sim.ok()) << sim.failure();
  const std::string runs = fx.scalar("SELECT COUNT(*) FROM SRFS4_RUN");

  SimulationCheck same = checkSimulation(fx.db(), fx.dbPath(), sim.runId, "luis", Lang::english());
  ASSERT_TRUE(same.status.ok()) << same.status.text;
  EXPECT_EQ(same.simulated, 3);
  EXPECT_EQ(same.today, 3);
  EXPECT_TRUE(same.differences.empty());
  EXPECT_NE(checkLines(same, sim.runId, Lang::english()).front().find("no differences"),
            std::string::npos);

  // E2's payroll changed, E3 left the selection, E4 came back into it.
  Status st;
  std::string e2simulated;
  for (const history::PercentChange& c : history::simulatedResults(fx.db(), sim.runId, st))
    if (c.employee == "E2") e2simulated = c.after.text();
  fx.sql("UPDATE ACU SET VALOR = VALOR * 3 WHERE EMPLEADO = 'E2'");
  fx.sql("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E3'");
  fx.sql("UPDATE EMP SET ESTADO = ' ' WHERE EMPLEADO = 'E4'");
  SimulationCheck changed =
      checkSimulation(fx.db(), fx.dbPath(), sim.runId, "luis", Lang::spanish());
  ASSERT_TRUE(changed.status.ok()) << changed.status.text;
  ASSERT_EQ(changed.differences.size(), 3u);
  EXPECT_EQ(changed.differences[0].employee, "E2");
  ASSERT_TRUE(changed.differences[0].simulated && changed.differences[0].today);
  EXPECT_EQ(changed.differences[0].simulated->text(), e2simulated);
  EXPECT_GT(changed.differences[0].today->hundredths, changed.differences[0].simulated->hundredths);
  EXPECT_EQ(changed.differences[1].employee, "E3");
  EXPECT_FALSE(changed.differences[1].today);
  EXPECT_EQ(changed.differences[2].employee, "E4");
  EXPECT_FALSE(changed.differences[2].simulated);
  const std::vector<std::string> lines = checkLines(changed, sim.runId, Lang::spanish());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[2].find("E3: simulado "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("hoy no calculado"), std::string::npos) << lines[2];

  // The check stored nothing and recorded no run.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE PORC_RET <> 99.5"), "0");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_RUN"), runs);

  // The command says the same and exits 1; an unknown run is refused (2).
  const testing::Output cli = testing::runProgram(
      "approve --db '" + fx.dbPath() + "' --run " + std::to_string(sim.runId) +
      " --check --user luis --lang en");
  EXPECT_EQ(cli.status, 1) << cli.out;
  EXPECT_NE(cli.out.find("3 employees' results differ today from simulation"), std::string::npos)
      << cli.out;
  EXPECT_NE(cli.out.find("E4: simulated not calculated, today "), std::string::npos) << cli.out;
  // The approval itself stops, names them and points to the check.
  const testing::Output approval = testing::runProgram(
      "approve --db '" + fx.dbPath() + "' --run " + std::to_string(sim.runId) +
      " --user luis --lang en --out '" + fx.dir() + "'");
  EXPECT_EQ(approval.status, 2) << approval.out;
  EXPECT_NE(approval.out.find("E2, E4, E3"), std::string::npos) << approval.out;
  EXPECT_NE(approval.out.find("srfs4 approve --run " + std::to_string(sim.runId) +
                              " --check lists them"),
            std::string::npos)
      << approval.out;
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE PORC_RET <> 99.5"), "0");
  const testing::Output unknown = testing::runProgram("approve --db '" + fx.dbPath() +
                                                      "' --run 999 --check --user luis");
  EXPECT_EQ(unknown.status, 2) << unknown.out;
  EXPECT_NE(unknown.out.find("run 999 is not a simulation that ended"), std::string::npos)
      << unknown.out;
}

}  // namespace
}  // namespace srfs4
