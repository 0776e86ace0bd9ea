// Income bases of the period by concept group, and the bonus deduction.
#pragma once

#include "core/run.h"

namespace srfs4 {

void CalculabaseAcum(Run& r);
void CalculaBase2(Run& r);
void CalculaBaseDev(Run& r);
void BASEINT(Run& r);

void calculaTIKE(Run& r);
void INTEGRAL(Run& r);

}  // namespace srfs4
