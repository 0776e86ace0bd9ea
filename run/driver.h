// The entry point of the procedure.
#pragma once

#include "core/run.h"

namespace srfs4 {

// Runs the semi-annual recalculation over the run's host globals. The caller
// sets r.db, r.ui, the globals (GLO:F_I, GLO:F_F, SYF:ANO, CPT:Concepto,
// GLO:FILTRADO, GLO:USUARIO, SYF:PATHKORVO, SYF:PROCESO_WEB and the print
// settings) and calls attachHost first.
void SRFS4(Run& r);

}  // namespace srfs4
