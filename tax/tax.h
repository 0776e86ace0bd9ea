// Exempt income and the tax table.
#pragma once

#include "core/run.h"

namespace srfs4 {

void VerPorcExc(Run& r);
void CalculaSalExc(Run& r);
void ExentoAcu(Run& r);
void FECHA_CORTE(Run& r);
void VerTope(Run& r);

void Ubica_RFT(Run& r);
// The inner table look-up of Ubica_RFT.
void tableLookUp(Run& r);

}  // namespace srfs4
