// Empty bodies that keep the project linking while the routines of this folder
// are written; each is removed from here when its real body exists.
#include "variables/variables.h"

namespace srfs4 {

void VAR_TRAB(Run& r) {}
void VAR_SALUD(Run& r) {}
void BuscBaseSalud(Run& r) {}
void Rev_Ded_Sal(Run& r) {}
void TopeSaludPrep(Run& r) {}
void VAR_VIVIENDA(Run& r) {}
void BuscBaseViv(Run& r) {}
void NuevaVarVivienda(Run& r) {}
void TopeVivienda(Run& r) {}
void VAR_DEPEND(Run& r) {}
void BuscBaseDep(Run& r) {}
void ParamDepend(Run& r) {}
void TopeDepend(Run& r) {}
void VAR_ICETEX(Run& r) {}
void BuscBaseIcetex(Run& r) {}
void TopeICETEX(Run& r) {}
void VAR_INVEST(Run& r) {}

}  // namespace srfs4
