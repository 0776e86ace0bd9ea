// Empty bodies that keep the project linking while the routines of this folder
// are written; each is removed from here when its real body exists.
#include "deductions/deductions.h"

namespace srfs4 {

void calculaDeducObl(Run& r) {}
void calculaDeducSTP(Run& r) {}
void VAL_FECHAS(Run& r) {}
void calculaTopDeducObl(Run& r) {}
void TopeLegDeducciones(Run& r) {}
void TOPE_DEDUCC(Run& r) {}
void calculaDeducSL(Run& r) {}
void DED_SAL(Run& r) {}
void TOPE_SALUD(Run& r) {}
void ACTUALIZA_VARI(Run& r) {}

}  // namespace srfs4
