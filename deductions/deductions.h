// Deductions: the per-employee calculation pipeline, pension contributions,
// the payroll health deduction with its denominator, and the legal caps.
#pragma once

#include "core/run.h"

namespace srfs4 {

// The calculation pipeline of one employee (income to tax table).
void calculationPipeline(Run& r);

// Contributions
void calculaDeducObl(Run& r);
void calculaDeducSTP(Run& r);
void VAL_FECHAS(Run& r);
void calculaTopDeducObl(Run& r);

// Caps
void TopeLegDeducciones(Run& r);
void TOPE_DEDUCC(Run& r);

// Health
void calculaDeducSL(Run& r);
void DED_SAL(Run& r);
void TOPE_SALUD(Run& r);
void ACTUALIZA_VARI(Run& r);
void REV_DENOM(Run& r);
// The health months REV_DENOM gives the current employee, known ahead of it.
double employeeHealthMonths(Run& r);

}  // namespace srfs4
