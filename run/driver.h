// The entry point of the procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/run.h"

namespace srfs4 {

struct RunResults;  // run/run_results.h

// Runs the semi-annual recalculation over the run's host globals. The caller
// sets r.db, r.ui, the globals (GLO:F_I, GLO:F_F, SYF:ANO, CPT:Concepto,
// GLO:FILTRADO, GLO:USUARIO, SYF:PATHKORVO, SYF:PROCESO_WEB and the print
// settings) and calls attachHost first. The run's files are the driver's
// own while it goes on; what it keeps of its employees for afterwards goes
// to `kept` (a sink of the run), or is let go.
void SRFS4(Run& r, RunResults& kept);
void SRFS4(Run& r);

// The output destinations of SYF:DESTINO.
enum class Destination { Disco, Archivo, MetaFile, Printer };

// "Disco" is compared exactly (trailing blanks do not count); "Archivo" and
// "MetaFile" upper-cased on both sides; anything else is the printer.
Destination destinationOf(const std::string& destino);

// The page copies of the destination "MetaFile": every page picture of
// `pages` that opens and is not empty is copied to the clipped
// SYF:TMPFILE followed by its number ("n03") and ".wmf"; numbers count the
// copied files only. When at least one was copied, the index file
// SYF:TMPFILE ".wsy" lists them. Returns the number of files copied.
int copyPageFiles(Run& r, const std::vector<std::string>& pages);

// LOC:HTTL from LOC:HINI and LOC:HFNL (seconds since midnight): a run that
// passes midnight gets a day added, so the time it took is never negative.
int32_t elapsedTime(int32_t hini, int32_t hfnl);

}  // namespace srfs4
