// Empty bodies that keep the project linking while the commands are written;
// each is removed from here when its real body exists.
#include "app/commands.h"

namespace srfs4::app {
void addInitCommand(CLI::App&, Action&) {}
void addImportCommand(CLI::App&, Action&) {}
void addLogCommand(CLI::App&, Action&) {}
void addRunCommand(CLI::App&, Action&) {}
void addDemoCommand(CLI::App&, Action&) {}
}  // namespace srfs4::app
