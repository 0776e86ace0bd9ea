#include "core/run.h"

#include "core/text.h"
#include "host/host_session.h"
#include "host/session.h"
#include "run/export_file.h"
#include "run/report.h"

namespace srfs4 {

Run::Run() = default;
Run::~Run() = default;

bool isWebRun(const Run& r) { return upper(clip(r.SYF.PROCESO_WEB)) == upper("Zarn.exe"); }

}  // namespace srfs4
