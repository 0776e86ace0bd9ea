// srfs4 support and srfs4 explain --pdf as commands: the files they write,
// their lines, and what they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fixture.h"
#include "tests/program.h"
#include "tests/reliability_support.h"

namespace {

using srfs4::testing::Output;
using srfs4::testing::runProgram;

// Records a sample run through the fixture, then starts the real program against that database,
// first for what must succeed and then for what must be refused. The later steps all rely on the
// recorded run's id, period and concept, so the test stops at once if no run was stored.
TEST(SupportCommand, WritesTheSupportsOfAStoredRunAndRefusesWhatHasNone) {
  srfs4::testing::Fixture fx;
  srfs4::testing::Fixture::Options o = srfs4::testing::sampleRun(fx);
  o.record = true;
  srfs4::testing::Fixture::Result run = fx.run(o);
  ASSERT_GT(run.runId, 0);
  const std::string db = " --db " + fx.dbPath();
  const std::string dir = fx.dir() + "/soportes";
  // The Spanish output is matched here, while the refusals below pass no --lang and expect
  // English.
  Output ok = runProgram("support" + db + " --run " + std::to_string(run.runId) + " --out " + dir +
                         " --lang es");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("soportes escritos en"), std::string::npos) << ok.out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/support-E0001.pdf"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/supports-run-" + std::to_string(run.runId) + ".pdf"));

  Output pdf = runProgram("explain" + db + " --concept " + o.conceptCode + " --from " + o.from +
                          " --to " + o.to + " --employee E0001 --pdf " + fx.dir() + "/e1.pdf");
  EXPECT_EQ(pdf.status, 0) << pdf.out;
  EXPECT_TRUE(std::filesystem::exists(fx.dir() + "/e1.pdf"));

  // Each case breaks one thing: an id that is not stored, an id out of range, and a real run with
  // an unknown employee, so the last gets past the run lookup.
  const struct {
    std::string args;
    const char* words;
  } refused[] = {
      {" --run 999 --out " + dir, "no run 999 in the history"},
      {" --run 0 --out " + dir, "--run must be the id of a run"},
      {" --run " + std::to_string(run.runId) + " --employee NOBODY --out " + dir,
       "recorded no figures of employee 'NOBODY'"},
  };
  for (const auto& r : refused) {
    Output o2 = runProgram("support" + db + r.args);
    EXPECT_EQ(o2.status, 2) << r.args << "\n" << o2.out;
    EXPECT_NE(o2.out.find(r.words), std::string::npos) << r.args << "\n" << o2.out;
  }
  // Same arguments as the explain call that succeeded, except for the path, so the refusal can be
  // put down to writing the file.
  Output unwritable =
      runProgram("explain" + db + " --concept " + o.conceptCode + " --from " + o.from + " --to " +
                 o.to + " --employee E0001 --pdf /nonexistent/dir/e1.pdf");
  EXPECT_EQ(unwritable.status, 2) << unwritable.out;
  EXPECT_NE(unwritable.out.find("cannot write the support /nonexistent/dir/e1.pdf"),
            std::string::npos)
      << unwritable.out;
}

}  // namespace
