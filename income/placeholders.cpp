// Empty bodies that keep the project linking while the routines of this folder
// are written; each is removed from here when its real body exists.
#include "income/income.h"

namespace srfs4 {

void CalculabaseAcum(Run& r) {}
void CalculaBase2(Run& r) {}
void CalculaBaseDev(Run& r) {}
void BASEINT(Run& r) {}
void calculaTIKE(Run& r) {}
void INTEGRAL(Run& r) {}

}  // namespace srfs4
