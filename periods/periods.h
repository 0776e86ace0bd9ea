// Service periods and denominators: the employment history window, the
// denominators with their proportional rule, and the absence adjustment.
#pragma once

#include "core/run.h"

namespace srfs4 {

// Days of the employee's earlier employment periods inside [F_I$, F_F$] into DiaMulR$.
void VerEMR(Run& r);

// The proportional rule: DIAS$ and DENOMG$ from F_I$, F_F$, DENOMG$, DiaMulR$.
void PROPDENO(Run& r);

// PROPDENO's figures for the span `from` to `to` (day numbers) and the
// policy's `months`, with DiaMulR$, Prf:TipCld and PrfDen1Prop of the run:
// the days counted and the proportional months. Nothing is written or traced.
struct ProportionalMonths {
  double days = 0;
  double months = 0;
};
ProportionalMonths proportionalMonths(const Run& r, double from, double to, double months);

// Denom_1$, Denom_2$, Denom_4$, the cut-off split and RPT:DENOM_1.
void calculaDenominadores(Run& r);

// Reduces the denominators for absence days.
void RevisaAusencias(Run& r);

}  // namespace srfs4
