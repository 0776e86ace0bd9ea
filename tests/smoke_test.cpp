// The program starts and answers --help.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

TEST(Program, AnswersHelp) {
  std::string cmd = std::string(SRFS4_BINARY) + " --help > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}
