// The result of one employee after the calculation pipeline: an employee the
// pipeline marked in error is dropped; the procedure-1 rules decide the shown
// percentage and procedure; the employee goes to the run's sinks (report
// detail, export line, what the run keeps); then, unless the policy or the
// rules withhold it, the new percentage and procedure 2 are stored in the
// employee record.
//
// Only EMP:Porc_Ret and EMP:Procedimto are written back, so that a change
// another user makes to the employee during the run is kept; a write that
// fails is said in the log. Nothing is written in an explanation run.
#include <string>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/result_sink.h"
#include "core/text.h"
#include "host/host.h"
#include "pass/pass.h"
#include "pass/pass_internal.h"
#include "step/trace_log.h"

namespace srfs4 {

using namespace pass_detail;

namespace {

double percentShown(const Run& r) { return unpicture(r.RPT.RFTE_ACT, "n7.2"); }

void withholdPercent(Run& r) { r.RPT.RFTE_ACT = picture(0, "n7.2"); }

// "S" or "V": the employee record is not updated.
bool notUpdated(std::string_view value) {
  std::string v = code(value);
  return v == "S" || v == "V";
}

// The procedure-1 rules of the result: what is shown and stored.
void procedure1Rules(Run& r) {
  std::string rule = code(r.RetSemPm1Ps4);
  if (rule == "N") {
    if (percentShown(r) > 0 && notUpdated(r.RetSinActEMP)) withholdPercent(r);
  } else if (rule == "A") {
    trace(r, " POR A RetSinActEMP ", r.RetSinActEMP, " RPT:RFTE_ACT ", r.RPT.RFTE_ACT);
    if (!(percentShown(r) > 0)) withholdPercent(r);
    if (code(r.RetSinActEMP) == "S") {
      withholdPercent(r);
      r.LOC.PROCEDIMTO2 = "1";
    } else {
      r.LOC.PROCEDIMTO2 = "2";
    }
  } else if (rule == "E") {
    int month = monthOf(r.GLO.F_I);
    trace(r, " RetSemPm1Ps4 Por E RetSinActEMP ", r.RetSinActEMP, " month(GLO:F_I) ", month,
          " RPT:RFTE_ACT ", r.RPT.RFTE_ACT);
    if (month == 12) {
      r.LOC.PROCEDIMTO2 = "2";
    } else {
      trace(r, " RetSinActEMP ", r.RetSinActEMP, " RPT:RFTE_ACT ", r.RPT.RFTE_ACT,
            " LOC:PROCEDIMTO2 ", r.LOC.PROCEDIMTO2);
    }
    trace(r, " RetSemPm1Ps4 Por E RetSinActEMP ", r.RetSinActEMP, " LOC:PROCEDIMTO2 ",
          r.LOC.PROCEDIMTO2, " RPT:RFTE_ACT ", r.RPT.RFTE_ACT);
  }
}

}  // namespace

void resultStep(Run& r) {
  // The user chose to end the run during this employee: nothing is shown or stored.
  if (r.endRequested) return;
  trace(r, " Despues de politica ERR# ", r.wb.ERR, " Sin Actualizar EMP ", clip(r.RetSinActEMP),
        " % Ret Actual ", r.RPT.RFTE_ACT, " Procedimiento anterior ", r.EMP.Procedimto,
        " RetSemPm1Ps4 ", r.RetSemPm1Ps4);
  if (r.wb.ERR > 0) {
    trace(r, " ERR# Despues de politica ", r.wb.ERR, " RetSinActEMP ", clip(r.RetSinActEMP),
          " % Ret Actual ", r.RPT.RFTE_ACT, " Procedimiento anterior ", r.EMP.Procedimto);
    return;
  }

  if (inProcedure1(r)) procedure1Rules(r);

  // Report detail, export line and what the run keeps: the run's sinks.
  bool web = isWebRun(r);
  handCalculated(r);
  r.wb.employeeCounter += 1;

  trace(r, " PARA ACTUALIZAR EMP RetSinActEMP ", r.RetSinActEMP, " RetSinActEMPOrg ",
        r.RetSinActEMPOrg, " RPT:RFTE_ACT ", r.RPT.RFTE_ACT, " LOC:PROCEDIMTO2 ",
        r.LOC.PROCEDIMTO2);
  // The parameter itself asks for no update, whatever the rules decided: "S"
  // as written (a lower-case "s" is upper-cased only by the test below, on the
  // value the procedure-1 rules may have replaced).
  if (sameText(r.RetSinActEMPOrg, "S")) r.RetSinActEMP = "S";
  if (notUpdated(r.RetSinActEMP)) return;

  // Stored as shown: the percentage read back through its picture.
  r.EMP.Porc_Ret = percentShown(r);
  r.EMP.Procedimto = "2";
  r.LOC.PROCEDIMTO2 = r.EMP.Procedimto;
  r.decisions.updated = true;
  // A failed write is said in the log: the report and the export already
  // show the employee as updated.
  if (!r.explainRun)
    putEMPResult(r, [code = clip(r.EMP.EMPLEADO)](Run& run, const Status& failed) {
      always(run, "No se pudo actualizar el Empleado ", code, " ", failed.text, " EMP ",
             run.fileError);
    });
  trace(r, " ACTUALIZANDO EMP RetSinActEMP ", r.RetSinActEMP, " RetSinActEMPOrg ",
        r.RetSinActEMPOrg, " RPT:RFTE_ACT ", r.RPT.RFTE_ACT, " LOC:PROCEDIMTO2 ",
        r.LOC.PROCEDIMTO2);

  if (r.traceFlag == 1 && !web && r.ui != nullptr) {
    Ui::Answer answer =
        r.ui->message(line(r.EMP.EMPLEADO, " % ", r.RPT.RFTE_ACT), "Sigue Mostrando?", true);
    if (answer != Ui::Answer::Ok) r.traceFlag = 0;
  }
}

}  // namespace srfs4
