// Empty bodies that keep the project linking while the routines of this folder
// are written; each is removed from here when its real body exists.
#include "periods/periods.h"

namespace srfs4 {

void VerEMR(Run& r) {}
void PROPDENO(Run& r) {}
void calculaDenominadores(Run& r) {}
void RevisaAusencias(Run& r) {}

}  // namespace srfs4
