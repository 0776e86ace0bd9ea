// Start of the employee pass: the trace switches, the period and UVT check,
// the run-level policy parameters and the policy record; then the employee
// selection and loop (employee_loop.cpp).
//
// A run whose period or UVT is unusable, whose policy record cannot be read,
// or whose tax-table class has no rows, returns to the driver without
// processing anybody; the driver still writes the timing line.
#include <string>

#include "core/text.h"
#include "host/host.h"
#include "pass/pass.h"
#include "pass/pass_internal.h"
#include "step/parameters.h"
#include "step/trace_log.h"

namespace srfs4 {

using namespace pass_detail;

namespace {

constexpr const char* kNotContinued = "ATENCION proceso no continuado";

// The header lines of the run's trace.
void traceHeader(Run& r) {
  trace(r,
        " ------------------INICIA CALCULO SEMESTRAL DE LA RETENCION EN LA FUENTE VERSION 2017 "
        "-----------------------------------");
  trace(r, " Version ", clip(fixed(r.SYF.CNFOPCION, 60)));
  trace(r, " RECORDS(glo:QCPR) ", r.GLO.QCPR.size(), " RECORDS(glo:QCAD) ", r.GLO.QCAD.size(),
        " RECORDS(glo:QCvr) ", r.GLO.QCVR.size(), " para el concepto ", clip(r.CPT.Concepto));
}

// The parameters read once per run, in their order.
void readRunParameters(Run& r) {
  r.RetSemBas = parameterText(r, "RetSemBas", 4, Form::A, "AG");
  r.RetSemPen = parameterText(r, "RetSemPen", 4, Form::A, "AG");
  r.RetSemPm1Ps1 = parameterText(r, "RetSemPm1Ps1", 1);
  r.RetSemPm1Ps2 = parameterText(r, "RetSemPm1Ps2", 1);
  r.RetSemPm1Ps3 = parameterText(r, "RetSemPm1Ps3", 1);
  r.PrfDenomina_1 = parameterLong(r, "RetSemDenB");
  r.PrfDen1Prop = parameterText(r, "RetDen1Prop", 4);
  r.PrfDenomina_2 = parameterLong(r, "RetSemDenP");
  r.PrfDenomina_3 = parameterLong(r, "RetSemDenS");
  r.RetAgTik = parameterText(r, "RetAgTik", 4);
  r.RetAgrupa_2 = parameterText(r, "RetAgrupa_2", 4);
  r.RetAgrupa_Int = parameterText(r, "RetAgrupa_Int", 4);
  r.PrfDenomina_4 = parameterLong(r, "RetSemDenD");
  r.RetSemDev = parameterText(r, "RetSemDev", 4, Form::A, "AG");
  r.RetDed_STP = parameterText(r, "RetDed_STP", 4);
  r.PRF.Vrb_Icetex = parameterShort(r, "PRF:Vrb_Icetex", Form::B);
  r.RetVlrUVTDiv = parameterReal(r, "RetVlrUVTDiv", Form::B);
  r.PRF.Vrb_Invest = parameterShort(r, "PRF:Vrb_Invest", Form::B);
}

// A run that cannot go on: the line in the log whatever the trace flag, and
// in an interactive run the same words in a message box.
void refuseRun(Run& r, SetupStop why, const std::string& text) {
  r.setupStop = why;
  r.setupFailure = text;
  always(r, text);
  if (!isWebRun(r)) informUser(r, text, kNotContinued);
}

// Reads the policy record. False (after saying why) when the run must not
// go on: without the record every policy column would be left as zeros.
bool readPolicyRecord(Run& r) {
  r.sqlPolicy = "SELECT * FROM PRF";
  setSql(r, Table::PRF, clip(r.sqlPolicy));
  if (!r.err.ok()) {
    std::string text = line(r.err.text, " prf ", r.fileError);
    if (isWebRun(r)) {
      direct(r, text);
    } else if (!stopMessage(r, text)) {
      return false;  // the user chose to end
    }
  }
  if (!fetchNext(r, Table::PRF)) {
    refuseRun(r, SetupStop::NoPolicyRecord,
              line("Politica PRF sin registro (", clip(r.sqlPolicy), "), ", kNotContinued));
    return false;
  }
  return true;
}

}  // namespace

void employeePass(Run& r) {
  // Trace switches.
  putConceptInTabC(r);
  r.traceFlag = toByte(parameterLong(r, "RetDebug"));
  r.RetDebugEmp = parameterText(r, "RetDebugEmp", 20);
  if (r.traceFlag == 1) traceHeader(r);
  if (!blank(r.RetDebugEmp)) r.traceFlag = 1;

  // Period and UVT of the year.
  r.wb.periodError = 0;
  if (r.GLO.F_I <= 0) r.wb.periodError = 1;
  if (r.GLO.F_F <= 0) r.wb.periodError = 1;

  r.RetVlrUVT = LEERESSO_P(r, "UVT", fixed(r.SYF.ANO, 4), 1, 0, 0, 0);
  trace(r, " RetVlrUVT ", r.RetVlrUVT, " SYF:ANO ", r.SYF.ANO);
  if (!(r.RetVlrUVT > 0)) {
    direct(r, "Tabla ESSO ValorUVT No encontrado , para el AÑO ", r.SYF.ANO);
    r.wb.periodError = 1;
  }

  if (r.wb.periodError == 1) {
    r.setupStop = r.RetVlrUVT > 0 ? SetupStop::NoPeriod : SetupStop::NoUvt;
    r.setupFailure = r.RetVlrUVT > 0 ? std::string("Fechas para el recalculo MAL DEFINIDAS")
                                     : line("Tabla ESSO ValorUVT No encontrado , para el AÑO ",
                                            r.SYF.ANO);
    if (isWebRun(r)) {
      always(r, " ZARN : Fechas para el recalculo MAL DEFINIDAS, ATENCION proceso no continuado ");
    } else {
      informUser(r, "Fechas para el recalculo MAL DEFINIDAS ", kNotContinued);
    }
    return;
  }

  // Run-level parameters.
  putConceptInTabC(r);
  readRunParameters(r);
  r.LOC.F_INI = r.GLO.F_I;
  r.LOC.F_FIN = r.GLO.F_F;
  trace(r, " LOC:F_INI ", D6(r.LOC.F_INI), " LOC:F_FIN ", D6(r.LOC.F_FIN));
  trace(r, " PRF:Vrb_Icetex ", r.PRF.Vrb_Icetex, " RetVlrUVTDiv ", r.RetVlrUVTDiv,
        " PRF:Vrb_Invest ", r.PRF.Vrb_Invest);

  // Policy record.
  if (!readPolicyRecord(r)) return;
  r.PRFVrb_Sld_O = r.PRF.Vrb_Sld;
  r.PRFN_Var_Trab_O = r.PRF.N_Var_Trab;

  // Without a row of its tax-table class no employee could get a percentage:
  // every employee would be stored with 0.
  if (!taxClassExists(r, clip(r.PRF.Clase_TImp))) {
    refuseRun(r, SetupStop::NoTaxClass,
              line("Tabla de retencion TIM sin filas para la clase PRF:Clase_TImp '",
                   clip(r.PRF.Clase_TImp), "', ", kNotContinued));
    return;
  }

  if (!r.endRequested) employeeLoop(r);
}

}  // namespace srfs4
