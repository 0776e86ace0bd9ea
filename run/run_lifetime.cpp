// The Run's constructor and destructor. They sit here, above core/, because
// they need the complete types of what a Run owns: the host session, the
// export file, its workbook and the report.
#include "core/run.h"
#include "host/host_state.h"
#include "run/export_file.h"
#include "run/report.h"
#include "run/run_results.h"
#include "run/workbook.h"

namespace srfs4 {

Run::Run() = default;
Run::~Run() = default;

}  // namespace srfs4
