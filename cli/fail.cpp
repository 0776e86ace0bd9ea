#include <iostream>

#include "cli/commands.h"
#include "host/pg_connection.h"

namespace srfs4::app {

int fail(const std::string& message) {
  // Messages often quote the --db text: a password in it is never shown.
  std::cerr << "srfs4: " << hidePasswords(message) << "\n";
  return kExitUsage;
}

}  // namespace srfs4::app
