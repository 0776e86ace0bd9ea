// Empty bodies that keep the project linking while the routines of this folder
// are written; each is removed from here when its real body exists.
#include "pass/parameters.h"
#include "pass/pass.h"

namespace srfs4 {

void employeePass(Run& r) {}
void employeeLoop(Run& r) {}
void resultStep(Run& r) {}

}  // namespace srfs4
