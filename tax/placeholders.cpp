// Empty bodies that keep the project linking while the routines of this folder
// are written; each is removed from here when its real body exists.
#include "tax/tax.h"

namespace srfs4 {

void VerPorcExc(Run& r) {}
void CalculaSalExc(Run& r) {}
void ExentoAcu(Run& r) {}
void FECHA_CORTE(Run& r) {}
void VerTope(Run& r) {}
void Ubica_RFT(Run& r) {}
void tableLookUp(Run& r) {}

}  // namespace srfs4
