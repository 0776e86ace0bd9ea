// srfs4 notices as a command: what it says, in Spanish too, and the exit
// status of what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fixture.h"
#include "tests/program.h"
#include "tests/reliability_support.h"

namespace {

using srfs4::testing::Output;
using srfs4::testing::runProgram;

// Records a sample run, has the command write its notices in Spanish, and then makes two requests
// that it must refuse with status 2. The refusals come last because one of them relies on a notice
// that the first call wrote.
TEST(NoticesCommand, WritesTheNoticesOfAStoredRunAndRefusesWithExitTwo) {
  srfs4::testing::Fixture fx;
  srfs4::testing::Fixture::Options o = srfs4::testing::sampleRun(fx);
  o.record = true;
  srfs4::testing::Fixture::Result run = fx.run(o);
  // The id goes into the arguments and the expected file names below, so the test stops here
  // without one.
  ASSERT_GT(run.runId, 0);
  const std::string id = std::to_string(run.runId);
  const std::string db = " --db " + fx.dbPath();
  const std::string dir = fx.dir() + "/avisos";
  Output ok = runProgram("notices" + db + " --run " + id + " --out " + dir + " --lang es");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("avisos escritos en " + dir + ", todos en " + dir + "/notices-run-" + id +
                        ".pdf"),
            std::string::npos)
      << ok.out;
  EXPECT_NE(ok.out.find("libro para combinar correspondencia: " + dir + "/notices-run-" + id +
                        ".xlsx"),
            std::string::npos)
      << ok.out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/notice-E0001.pdf"));

  // The second folder lies below notice-E0001.pdf, which is a plain file by now, so it cannot be
  // created. Neither case passes --lang es, and the expected words are the English ones.
  const struct {
    std::string args;
    const char* words;
  } refused[] = {
      {" --run 999 --out " + dir, "no run 999 in the history"},
      {" --run " + id + " --out " + dir + "/notice-E0001.pdf/x", "cannot create the folder of the notices"},
  };
  for (const auto& r : refused) {
    Output no = runProgram("notices" + db + r.args);
    EXPECT_EQ(no.status, 2) << r.args << "\n" << no.out;
    EXPECT_NE(no.out.find(r.words), std::string::npos) << r.args << "\n" << no.out;
  }
}

}  // namespace
