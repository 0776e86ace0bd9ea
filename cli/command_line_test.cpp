// srfs4 --version prints the version the build was given (CMake's project
// version, the one place it is set), in the form man pages and packages show.
#include <gtest/gtest.h>

#include "tests/program.h"

namespace srfs4::app {
namespace {

TEST(CommandLine, VersionIsTheBuildsVersion) {
  for (const char* args : {"--version", "--version --lang es"}) {
    testing::Output o = testing::runProgram(args);
    EXPECT_EQ(o.status, 0) << args;
    EXPECT_EQ(o.out, std::string("srfs4 ") + SRFS4_VERSION + "\n") << args;
  }
}

}  // namespace
}  // namespace srfs4::app
