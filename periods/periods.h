// Service periods and denominators: the employment history window, the
// denominators with their proportional rule, and the absence adjustment.
#pragma once

#include "core/run.h"

namespace srfs4 {

// Days of the employee's earlier employment periods inside [F_I$, F_F$] into DiaMulR$.
void VerEMR(Run& r);

// The proportional rule: DIAS$ and DENOMG$ from F_I$, F_F$, DENOMG$, DiaMulR$.
void PROPDENO(Run& r);

// Denom_1$, Denom_2$, Denom_4$, the cut-off split and RPT:DENOM_1.
void calculaDenominadores(Run& r);

// Reduces the denominators for absence days.
void RevisaAusencias(Run& r);

}  // namespace srfs4
