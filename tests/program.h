// Runs the srfs4 program itself (the binary the build made) for the tests of
// the commands: exit status and what it printed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace srfs4::testing {

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Exit status and standard output and error, mixed as a terminal shows them.
struct Output {
  int status = -1;
  std::string out;
};

inline Output runProgram(const std::string& args) {
  Output o;
  std::string cmd = std::string(SRFS4_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return o;
  char buf[4096];
  std::size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
  int rc = pclose(p);
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return o;
}

// Exit status and standard output and error apart.
struct Ran {
  int status;
  std::string out, err;
};

// Runs the program with standard input from /dev/null (not a terminal); its
// outputs go through files in `dir`.
inline Ran program(const std::string& dir, const std::string& args) {
  const std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
  const std::string cmd =
      std::string(SRFS4_BINARY) + " " + args + " </dev/null >'" + out + "' 2>'" + err + "'";
  int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(out), readFile(err)};
}

}  // namespace srfs4::testing
