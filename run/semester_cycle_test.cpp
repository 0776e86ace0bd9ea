// The semester's cycle through the launcher, on every backend: a simulation
// approved by another person stores exactly its results, whole; an approval
// that finds other results stores nothing and names the employees; two
// approvals at once store once; a stored semester refuses a second real run
// until asked again or undone, also when both start at the same moment (the
// second waits for the first, and is refused only when the first stored);
// a confirmation answered no stores nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <mutex>
#include <thread>

#include "core/daynum.h"
#include "core/text.h"
#include "history/review.h"
#include "history/run_record.h"
#include "history/run_recorder.h"
#include "history/undo.h"
#include "i18n/local_format.h"
#include "run/launcher.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Backend;
using testing::Fixture;

void company(Fixture& fx, int count) {
  fx.basicPolicy();
  for (int i = 1; i <= count; ++i) {
    Fixture::Employee e;
    e.code = "E" + std::to_string(i);
    e.percent = 99.5;
    fx.employee(e);
    for (const char* month : {"01", "02", "03", "04", "05", "06"})
      fx.acu(e.code, "001", std::string("2026-") + month + "-15", 4'000'000.0 + 1'750'000.0 * i);
  }
}

class SemesterCycleRun : public ::testing::TestWithParam<Backend> {
 protected:
  RunSettings settings(Fixture& fx, const std::string& user, bool simulate = false) {
    RunSettings s;
    s.conceptCode = "RT01";
    s.from = *parseIsoDate("2026-01-01");
    s.to = *parseIsoDate("2026-06-30");
    s.user = user;
    s.outDir = fx.dir();
    s.web = true;
    s.simulate = simulate;
    s.record = true;
    s.dbName = fx.dbPath();
    return s;
  }
  std::string stored(Fixture& fx) {
    return fx.scalar("SELECT COUNT(*) FROM EMP WHERE PORC_RET <> 99.5");
  }
};
INSTANTIATE_TEST_SUITE_P(Backends, SemesterCycleRun, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

TEST_P(SemesterCycleRun, AnApprovalStoresExactlyTheSimulationOnce) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 5);
  const RunOutcome sim = launchRun(fx.db(), settings(fx, "ana", true));
  ASSERT_TRUE(sim.ok()) << sim.failure();
  EXPECT_EQ(stored(fx), "0");

  // Whoever prepared it cannot approve it; another person can.
  Status st;
  EXPECT_FALSE(history::approvable(fx.db(), sim.runId, "ana", Lang::english(), st));
  EXPECT_EQ(st.number, history::kSamePerson);
  EXPECT_NE(st.text.find("another person"), std::string::npos) << st.text;
  ASSERT_TRUE(history::approvable(fx.db(), sim.runId, "luis", Lang::english(), st)) << st.text;

  RunSettings a = settings(fx, "luis");
  a.approves = sim.runId;
  a.approvalComment = "revisado con nómina";
  const RunOutcome approved = launchRun(fx.db(), a);
  ASSERT_TRUE(approved.ok()) << approved.failure();
  EXPECT_EQ(stored(fx), "5");
  for (const history::PercentChange& c : history::simulatedResults(fx.db(), sim.runId, st)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", fx.percentOf(c.employee));
    EXPECT_EQ(text, c.after.text()) << c.employee;
  }
  std::vector<history::Review> reviews = history::reviewsOf(fx.db(), sim.runId, st);
  ASSERT_EQ(reviews.size(), 1u) << st.text;
  EXPECT_EQ(reviews[0].action, history::ReviewAction::Approved);
  EXPECT_EQ(reviews[0].who.user, "luis");
  EXPECT_EQ(reviews[0].comment, "revisado con nómina");
  EXPECT_EQ(reviews[0].storedRun, approved.runId);

  // Approved once: a second approver is told who did it, and nothing runs.
  EXPECT_FALSE(history::approvable(fx.db(), sim.runId, "pedro", Lang::english(), st));
  EXPECT_NE(st.text.find("approved already by luis"), std::string::npos) << st.text;
  EXPECT_FALSE(history::rejectSimulation(fx.db(), sim.runId, {"pedro", "cli"}, "", Lang::english())
                   .ok());
}

TEST_P(SemesterCycleRun, AnApprovalThatFindsOtherResultsStoresNothing) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 4);
  const RunOutcome sim = launchRun(fx.db(), settings(fx, "ana", true));
  ASSERT_TRUE(sim.ok()) << sim.failure();
  // The payroll of E2 changed after the simulation; E4 leaves the selection.
  fx.sql("UPDATE ACU SET VALOR = VALOR * 3 WHERE EMPLEADO = 'E2'");
  fx.sql("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E4'");
  RunSettings a = settings(fx, "luis");
  a.approves = sim.runId;
  const RunOutcome out = launchRun(fx.db(), a);
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(out.differing, (std::vector<std::string>{"E2", "E4"}));
  EXPECT_NE(out.failure().find("stored nothing: 2 employees' results differ from simulation " +
                               std::to_string(sim.runId)),
            std::string::npos)
      << out.failure();
  EXPECT_NE(out.failure().find("E2, E4"), std::string::npos) << out.failure();
  EXPECT_EQ(stored(fx), "0") << "nothing half-stored";
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_CHANGE"), "0");
  Status st;
  EXPECT_EQ(history::reviewsOf(fx.db(), sim.runId, st).size(), 0u) << "still only submitted";
  EXPECT_EQ(history::readRun(fx.db(), out.runId, st)->outcome, history::kFailed);
  // The semester stays open: nothing was stored.
  EXPECT_FALSE(history::storedSemester(fx.db(), "RT01", "2026-01-01", "2026-06-30", st));
}

TEST_P(SemesterCycleRun, TwoApprovalsAtOnceStoreOnce) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 30);
  const RunOutcome sim = launchRun(fx.db(), settings(fx, "ana", true));
  ASSERT_TRUE(sim.ok()) << sim.failure();
  std::unique_ptr<Connection> other = fx.connect();
  ASSERT_TRUE(other);
  RunSettings first = settings(fx, "luis"), second = settings(fx, "pedro");
  first.approves = second.approves = sim.runId;
  // Both are past the semester's check before either stores.
  first.again = second.again = true;
  std::filesystem::create_directories(fx.dir() + "/second");
  second.outDir = fx.dir() + "/second";
  RunOutcome a, b;
  std::thread t([&] { a = launchRun(fx.db(), first); });
  b = launchRun(*other, second);
  t.join();
  EXPECT_NE(a.ok(), b.ok()) << a.failure() << " | " << b.failure();
  const RunOutcome& refused = a.ok() ? b : a;
  EXPECT_NE(refused.failure().find("approved already"), std::string::npos) << refused.failure();
  Status st;
  std::vector<history::Review> reviews = history::reviewsOf(fx.db(), sim.runId, st);
  ASSERT_EQ(reviews.size(), 1u);
  EXPECT_EQ(reviews[0].storedRun, (a.ok() ? a : b).runId);
  EXPECT_EQ(fx.scalar("SELECT COUNT(DISTINCT RUN_ID) FROM SRFS4_CHANGE"), "1");
}

// Two approvals of one simulation at once, as a page or a terminal asks
// them (no --again): the second meets the first going, waits for its end and
// is told who approved it and which run stored it, having recorded nothing.
TEST_P(SemesterCycleRun, TwoApprovalsAtOnceWithoutAgainStoreOnce) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 12);
  std::unique_ptr<Connection> other = fx.connect();
  ASSERT_TRUE(other);
  std::filesystem::create_directories(fx.dir() + "/second");
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const RunOutcome sim = launchRun(fx.db(), settings(fx, "ana", true));
    ASSERT_TRUE(sim.ok()) << sim.failure();
    RunSettings first = settings(fx, "luis"), second = settings(fx, "pedro");
    first.approves = second.approves = sim.runId;
    second.outDir = fx.dir() + "/second";
    RunOutcome a, b;
    std::latch go(2);
    std::thread t([&] {
      go.arrive_and_wait();
      a = launchRun(fx.db(), first);
    });
    go.arrive_and_wait();
    b = launchRun(*other, second);
    t.join();
    ASSERT_NE(a.ok(), b.ok()) << a.failure() << " | " << b.failure();
    const RunOutcome& approved = a.ok() ? a : b;
    const RunOutcome& refused = a.ok() ? b : a;
    const std::string by = a.ok() ? "luis" : "pedro";
    EXPECT_NE(refused.failure().find("was approved already by " + by), std::string::npos)
        << refused.failure();
    EXPECT_NE(refused.failure().find("(stored by run " + std::to_string(approved.runId) + ")"),
              std::string::npos)
        << refused.failure();
    EXPECT_EQ(refused.runId, 0) << "nothing recorded";
    Status st;
    std::vector<history::Review> reviews = history::reviewsOf(fx.db(), sim.runId, st);
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews[0].storedRun, approved.runId);
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_CHANGE WHERE RUN_ID = " +
                        std::to_string(approved.runId) + " AND RECORD_WRITTEN = 1"),
              "12");
    // Undone, the semester opens for the next round's simulation.
    history::UndoOutcome undone;
    ASSERT_TRUE(history::undoRun(fx.db(), fx.dbPath(), approved.runId, {"pedro", "cli"}, false,
                                 Lang::english(), undone)
                    .ok());
  }
}

TEST_P(SemesterCycleRun, AStoredSemesterRefusesASecondRealRun) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 3);
  const RunOutcome first = launchRun(fx.db(), settings(fx, "ana"));
  ASSERT_TRUE(first.ok()) << first.failure();

  struct Case {
    const char* id;
    const char* from;
    const char* to;
    bool simulate, again, refused;
  } cases[] = {
      {"the same semester", "2026-01-01", "2026-06-30", false, false, true},
      {"an overlapping period", "2026-04-01", "2026-09-30", false, false, true},
      {"a simulation", "2026-01-01", "2026-06-30", true, false, false},
      {"asked again", "2026-01-01", "2026-06-30", false, true, false},
      {"the next semester", "2026-07-01", "2026-12-31", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    RunSettings s = settings(fx, "luis", c.simulate);
    s.from = *parseIsoDate(c.from);
    s.to = *parseIsoDate(c.to);
    s.again = c.again;
    const RunOutcome out = launchRun(fx.db(), s);
    EXPECT_EQ(out.semesterClosed, c.refused);
    if (c.refused) {
      EXPECT_EQ(out.runId, 0) << "nothing recorded";
      EXPECT_NE(out.failure().find("was stored already by run"), std::string::npos)
          << out.failure();
      EXPECT_NE(out.failure().find("(ana, "), std::string::npos) << out.failure();
    } else {
      EXPECT_TRUE(out.ok()) << out.failure();
    }
  }
  // Undone, the semester is open again (the last real run of it too).
  Status st;
  std::vector<history::RunRecord> runs = history::listRuns(fx.db(), st);
  // The newest first: an undo leaves no later run of the same employees behind.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const history::RunRecord& r = *it;
    if (r.kind != history::RunKind::Real || r.periodFrom != "2026-01-01") continue;
    history::UndoOutcome undone;
    ASSERT_TRUE(
        history::undoRun(fx.db(), fx.dbPath(), r.id, {"luis", "cli"}, false, Lang::english(),
                         undone)
            .ok());
  }
  EXPECT_TRUE(launchRun(fx.db(), settings(fx, "luis")).ok());
}

// Two real runs of one semester started at the same moment, again and
// again: each time exactly one stores, and the other is refused with the
// stored run's id, having recorded nothing.
TEST_P(SemesterCycleRun, TwoRealRunsOfASemesterAtOnceStoreOnce) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 12);
  std::unique_ptr<Connection> other = fx.connect();
  ASSERT_TRUE(other);
  std::filesystem::create_directories(fx.dir() + "/first");
  std::filesystem::create_directories(fx.dir() + "/second");
  for (int round = 1; round <= 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunSettings first = settings(fx, "ana"), second = settings(fx, "luis");
    first.outDir = fx.dir() + "/first";
    second.outDir = fx.dir() + "/second";
    RunOutcome a, b;
    std::latch go(2);
    std::thread t([&] {
      go.arrive_and_wait();
      a = launchRun(fx.db(), first);
    });
    go.arrive_and_wait();
    b = launchRun(*other, second);
    t.join();
    ASSERT_NE(a.ok(), b.ok()) << a.failure() << " | " << b.failure();
    const RunOutcome& stored = a.ok() ? a : b;
    const RunOutcome& refused = a.ok() ? b : a;
    EXPECT_TRUE(refused.semesterClosed) << refused.failure();
    EXPECT_EQ(refused.runId, 0) << "nothing recorded";
    EXPECT_NE(refused.failure().find("was stored already by run " + std::to_string(stored.runId)),
              std::string::npos)
        << refused.failure();
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_RUN WHERE KIND = 'run' AND OUTCOME = 'done' "
                        "AND NOT EXISTS (SELECT 1 FROM SRFS4_RUN U WHERE U.UNDOES = SRFS4_RUN.ID)"),
              "1");
    // Undone, the semester opens for the next round.
    history::UndoOutcome undone;
    ASSERT_TRUE(history::undoRun(fx.db(), fx.dbPath(), stored.runId, {"pedro", "cli"}, false,
                                 Lang::english(), undone)
                    .ok());
  }
}

// A real run that finds another real run of its semester going waits for
// its end: refused when that run stored the semester, made when it was
// killed part way (its row still "running", nobody marking it).
TEST_P(SemesterCycleRun, ARunWaitsForTheGoingRunOfItsSemester) {
  SRFS4_NEED_BACKEND(GetParam());
  struct Case {
    const char* id;
    bool goingRunStores;
  } cases[] = {{"the going run stores the semester", true},
               {"the going run is killed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx(GetParam());
    company(fx, 3);
    // The going run: recorded and marked on a connection of its own.
    std::unique_ptr<Connection> goingDb = fx.connect();
    history::RunRecord planned;
    planned.kind = history::RunKind::Real;
    planned.conceptCode = "RT01";
    planned.periodFrom = "2026-01-01";
    planned.periodTo = "2026-06-30";
    planned.who = {"ana", "cli"};
    Status st;
    std::unique_ptr<history::RunRecorder> going = history::RunRecorder::start(
        *goingDb, fx.dbPath(), planned, Lang::english(), st);
    ASSERT_TRUE(going) << st.text;
    const long long goingId = going->id();

    std::mutex m;
    std::vector<std::string> told;
    RunSettings s = settings(fx, "luis");
    s.notice = [&](const std::string& line) {
      std::lock_guard<std::mutex> lock(m);
      told.push_back(line);
    };
    RunOutcome out;
    std::thread t([&] { out = launchRun(fx.db(), s); });
    for (int i = 0; i < 600; ++i) {
      {
        std::lock_guard<std::mutex> lock(m);
        if (!told.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
      std::lock_guard<std::mutex> lock(m);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find("run " + std::to_string(goingId) + " (ana, started "),
                std::string::npos)
          << told[0];
      EXPECT_NE(told[0].find("waiting for it to end"), std::string::npos) << told[0];
    }
    if (c.goingRunStores)
      goingDb->execute("UPDATE SRFS4_RUN SET OUTCOME = 'done', ENDED = STARTED WHERE ID = ?",
                       {Param::of(goingId)});
    going.reset();  // its end, or its process killed: the mark is let go
    t.join();
    if (c.goingRunStores) {
      EXPECT_TRUE(out.semesterClosed);
      EXPECT_NE(out.failure().find("was stored already by run " + std::to_string(goingId)),
                std::string::npos)
          << out.failure();
      EXPECT_EQ(stored(fx), "0");
    } else {
      EXPECT_TRUE(out.ok()) << out.failure();
      EXPECT_EQ(stored(fx), "3");
    }
  }
}

TEST_P(SemesterCycleRun, AConfirmationAnsweredNoStoresNothing) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 3);
  long asked = -1;
  RunSettings s = settings(fx, "ana");
  s.confirmStore = [&asked](long updated) {
    asked = updated;
    return false;
  };
  const RunOutcome no = launchRun(fx.db(), s);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(no.declined);
  EXPECT_EQ(no.failure(), "nothing was stored: the answer was no");
  EXPECT_EQ(stored(fx), "0");
  s.confirmStore = [](long) { return true; };
  const RunOutcome yes = launchRun(fx.db(), s);
  EXPECT_TRUE(yes.ok()) << yes.failure() << " (a refused run does not close the semester)";
  EXPECT_EQ(stored(fx), "3");
}

// The refusals of the cycle name their times as the history shows them: the
// reader's date and clock in the machine's zone with the zone named, never
// the stored UTC text.
TEST_P(SemesterCycleRun, RefusalsSayTheirTimesAsTheHistoryDoes) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  company(fx, 2);
  const Lang es = Lang::spanish();
  std::string ignored;
  const TimeZone zone = TimeZone::fromEnvironment(ignored);
  auto shown = [&](const std::string& stored) { return localStampOfUtc(es, zone, stored); };
  Status st;

  // Approved by luis, then asked of pedro.
  const RunOutcome approvedSim = launchRun(fx.db(), settings(fx, "ana", true));
  ASSERT_TRUE(approvedSim.ok()) << approvedSim.failure();
  RunSettings approval = settings(fx, "luis");
  approval.approves = approvedSim.runId;
  const RunOutcome stored = launchRun(fx.db(), approval);
  ASSERT_TRUE(stored.ok()) << stored.failure();
  const std::string approvedAt = history::reviewsOf(fx.db(), approvedSim.runId, st).at(0).at;

  // Rejected by luis, then asked of pedro.
  const RunOutcome rejectedSim = launchRun(fx.db(), settings(fx, "ana", true));
  ASSERT_TRUE(rejectedSim.ok()) << rejectedSim.failure();
  ASSERT_TRUE(history::rejectSimulation(fx.db(), rejectedSim.runId, {"luis", "cli"}, "no", es).ok());
  const std::string rejectedAt = history::reviewsOf(fx.db(), rejectedSim.runId, st).at(0).at;

  // Made on the page and submitted by marta, then submitted again.
  RunSettings web = settings(fx, "marta", true);
  web.origin = "web";
  const RunOutcome webSim = launchRun(fx.db(), web);
  ASSERT_TRUE(webSim.ok()) << webSim.failure();
  ASSERT_TRUE(history::submitSimulation(fx.db(), webSim.runId, {"marta", "web"}, es).ok());
  const std::string submittedAt = history::reviewsOf(fx.db(), webSim.runId, st).at(0).at;

  // A second real run of the stored semester.
  RunSettings again = settings(fx, "pedro");
  again.lang = es;
  const RunOutcome refused = launchRun(fx.db(), again);
  ASSERT_TRUE(refused.semesterClosed) << refused.failure();
  const std::optional<history::RunRecord> storedRun = history::readRun(fx.db(), stored.runId, st);
  ASSERT_TRUE(storedRun) << st.text;

  Status approvedAgain, rejectedAgain;
  history::approvable(fx.db(), approvedSim.runId, "pedro", es, approvedAgain);
  history::approvable(fx.db(), rejectedSim.runId, "pedro", es, rejectedAgain);
  const Status submittedAgain =
      history::submitSimulation(fx.db(), webSim.runId, {"marta", "web"}, es);
  const struct {
    const char* id;
    std::string said, expected, storedText;
  } cases[] = {
      {"approved", approvedAgain.text,
       "ya fue aprobado por luis el " + shown(approvedAt) + " (guardado por el cálculo " +
           std::to_string(stored.runId) + ")",
       approvedAt},
      {"rejected", rejectedAgain.text,
       "fue rechazado por luis el " + shown(rejectedAt) + "; simule de nuevo", rejectedAt},
      {"submitted", submittedAgain.text, "ya fue enviado por marta el " + shown(submittedAt),
       submittedAt},
      {"semester stored", refused.failure(),
       "ya fue guardado por el cálculo " + std::to_string(stored.runId) + " (luis, " +
           shown(storedRun->ended) + "); una simulación siempre se permite",
       storedRun->ended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_NE(c.said.find(c.expected), std::string::npos) << c.said;
    EXPECT_NE(c.expected.find('/'), std::string::npos) << "a date of the reader: " << c.expected;
    EXPECT_EQ(c.said.find(c.storedText), std::string::npos) << c.said;
    EXPECT_EQ(c.said.find(" UTC)"), std::string::npos) << c.said;
  }
}

}  // namespace
}  // namespace srfs4
