#include "core/run.h"

#include "core/text.h"

namespace srfs4 {

bool isWebRun(const Run& r) { return upper(clip(r.SYF.PROCESO_WEB)) == upper("Zarn.exe"); }

bool splitAtCutOff(const Run& r) { return r.PrfFechaCorte > 0 && r.wb.cutOffOutside == 0; }

}  // namespace srfs4
