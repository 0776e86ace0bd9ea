// The employment history window: days of the employee's earlier employment
// periods (table EMR) that fall inside the window [F_I$, F_F$].
#include <string>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "periods/periods.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

// The history statement was refused by the host. A web run logs the message;
// an interactive run shows it as a stop message. True when the run goes on
// (whatever rows the table delivers are then processed as usual); ending
// marks the run so that the driver closes it.
bool reportRefusedStatement(Run& r) {
  std::string message = line(r.err.text, " ", r.fileError);
  if (isWebRun(r)) {
    direct(r, message);
    return true;
  }
  if (r.ui == nullptr || r.ui->stop(message)) return true;
  r.endRequested = true;
  r.endMessage = message;
  return false;
}

// Days from `first` to `retired`, both included: the 360-day count (day 31
// counting as 31) when the calendar is exactly "C", actual days otherwise.
double periodDays(const Run& r, int32_t first, int32_t retired) {
  if (sameText(r.Prf_TipCld, "C")) return commercialDays(first, retired);
  return static_cast<double>(retired) - first + 1;
}

}  // namespace

// Reads F_I$, F_F$, EMP:EMPLEADO, EMP:F_ANTIGUEDAD and Prf:TipCld; writes
// DiaMulR$ (restarted at 0), LOC:FECHAMRET and the shared SQL buffer. Rows are
// read in ascending hire date; the first row hired on or after the current
// hire date or on or after F_F$ ends the count. Trace lines go straight to the
// log (a failed add is ignored).
void VerEMR(Run& r) {
  r.wb.DiaMulR = 0;
  traceDirect(r, " VerEMR_ F_I$ ", D6(r.wb.F_I), " F_F$ ", D6(r.wb.F_F));

  // The code is compared without its padding: the table holds it clipped.
  r.sqlShared = employmentHistorySql(r, r.EMP.EMPLEADO);
  setSql(r, Table::EMR, clip(r.sqlShared));
  if (!r.err.ok() && !reportRefusedStatement(r)) return;

  while (fetchNext(r, Table::EMR)) {
    const int32_t hired = r.EMR.F_Antiguedad;
    const int32_t retired = r.EMR.F_Retiro;
    traceDirect(r, " VerEMR F_I$ ", D6(r.wb.F_I), " F_F$ ", D6(r.wb.F_F), " EMR:F_Antiguedad ",
                D6(hired), " EMP:F_Antiguedad ", D6(r.EMP.F_ANTIGUEDAD), " EMR:F_Retiro ",
                D6(retired));
    if (hired >= r.EMP.F_ANTIGUEDAD) break;  // the current period and later ones
    if (hired >= r.wb.F_F) break;            // starts after the window
    if (retired < r.wb.F_I) continue;        // ended before the window

    r.LOC.FECHAMRET = hired > r.wb.F_I ? hired : truncDay(r.wb.F_I);
    r.wb.DiaMulR += periodDays(r, r.LOC.FECHAMRET, retired);
    traceDirect(r, " Dias Multiples Retiros ", r.wb.DiaMulR, " EMR:F_Retiro ", D6(retired),
                " LOC:FECHAMRET ", D6(r.LOC.FECHAMRET), " Prf:TipCld ", r.Prf_TipCld);
  }

  traceDirect(r, " Dias Multiples Retiros TOTALES ", r.wb.DiaMulR, " RET:VerEMR ",
              clip(r.Ret_VerEMR));
}

}  // namespace srfs4
