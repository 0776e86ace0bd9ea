/*
 * Writes a prefixed message to stderr and returns the usage exit code.
 */
#include <iostream>

#include "app/commands.h"

namespace srfs4::app {

int fail(const std::string& message) {
  std::cerr << "srfs4: " << message << "\n";
  return kExitUsage;
}

}  // namespace srfs4::app
