// The employee selection and the loop over it: for each selected employee,
// the record, the per-employee parameters and trace flag, the skip rules,
// the employee's window, then the employment history, the denominators, the
// calculation pipeline and the result step.
//
// Every skip leaves the employee untouched, unprinted, unexported and
// uncounted. After each employee the host is told that its writes are
// complete (employeeDone), so that they are committed together, and the
// run's sinks are told how it ended.
#include <string>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/result_sink.h"
#include "core/text.h"
#include "deductions/deductions.h"
#include "host/connection.h"
#include "host/host.h"
#include "pass/pass.h"
#include "pass/pass_internal.h"
#include "periods/periods.h"
#include "step/parameters.h"
#include "step/trace_log.h"

namespace srfs4 {

using namespace pass_detail;

namespace {

// The failure of the selection (or of a later fetch of it): a log line in a
// web run, the statement on the clipboard and a stop message in an
// interactive one. False when the user chose to end.
bool reportSelectionError(Run& r, const std::string& selection) {
  std::string text = line(r.err.text, " ", r.fileError, " ", selection);
  if (isWebRun(r)) {
    direct(r, text);
    return true;
  }
  if (r.ui != nullptr) r.ui->clipboard(selection);
  return stopMessage(r, text);
}

// The parameters read for every employee once its trace flag is decided.
void readEmployeeGates(Run& r) {
  r.RetSinActEMP = parameterText(r, "RetSinActEMP", 1);
  r.RetSemPm1Ps4 = parameterText(r, "RetSemPm1Ps4", 1);
  r.RettopProc1 = parameterLong(r, "RettopProc1");
  r.PRf_NPAG = parameterText(r, "PRf:NPAG", 4);
  r.PRF.Vrb_Sld_A = parameterLong(r, "PRF:Vrb_Sld_A");
  r.PRF.N_Var_Trab_A = parameterLong(r, "PRF:N_Var_Trab_A", Form::A, "AG");
  r.PRF.VarAnual = parameterText(r, "PRF:VarAnual", 5, Form::A, "AG");
}

// The parameters of the employee's calculation.
void readEmployeeCalculation(Run& r) {
  r.RetTipAu = parameterText(r, "RetTipAu", 4);
  r.RteAgrup_Cpt_Au = parameterText(r, "RteAgrup_Cpt_Au", 4, Form::A, "AG");
  r.PrfFechaCorte = parameterLong(r, "RetFechaCorte");
  r.RetSinDivDen = parameterText(r, "RetSinDivDen", 1);
  r.RteBaseMes = parameterText(r, "RteBaseMes", 4);
  r.RteTopDias = parameterLong(r, "RteTopDias");
  r.Prf_TipCld = parameterText(r, "Prf:TipCld", 1);
  r.TopDed = parameterReal(r, "TopDed");
  r.PRF.Vrb_Dep = parameterShort(r, "PRF:Vrb_Dep", Form::B);
  r.PrfFechaCorteE = parameterLong(r, "PrfFechaCorteE");
}

// An amount of the employee that is not a number (NaN, an infinity, a text)
// or leaves the exact range: the employee is left out as an error, its row
// named in the log, rather than calculated with it as 0.
bool leftOutForAnAmount(Run& r) {
  const std::string why = refusedAmount(r);
  if (why.empty()) return false;
  always(r, " ", why, "; employee ", clip(r.EMP.EMPLEADO), " not calculated");
  r.decisions.skip = SkipRule::None;
  return true;
}

// One selected employee (its code stands in EMP:EMPLEADO). Returns early on
// every skip: the caller goes on with the next row.
void processEmployee(Run& r) {
  bool web = isWebRun(r);
  if (web) progress(r, line(" Procesando el Empleado ", clip(r.EMP.EMPLEADO)));

  // Reset before the read: an employee whose record cannot be read must not
  // carry the previous employee's skip rule.
  r.decisions = EmployeeDecisions{};
  if (!getEMP(r)) return;

  r.Ret_VerEMR = parameterText(r, "Ret:VerEMR", 4, Form::B);
  r.LOC.F_INI = r.GLO.F_I;
  r.LOC.F_FIN = r.GLO.F_F;

  O_CARGARACU(r, r.LOC.F_INI, r.LOC.F_FIN, "1", r.EMP.EMPLEADO);
  if (leftOutForAnAmount(r)) return;
  r.LOC.ING_BRUT = 0;

  // These lines follow the trace flag as the previous employee left it.
  trace(r, " ------------------------------------INICIA CALCULO EMPLEADO ", clip(r.EMP.EMPLEADO),
        "---------------------------------------------");
  trace(r, " RetDebugEmp ", clip(r.RetDebugEmp), " LOC:F_FIN ", D6(r.LOC.F_FIN), " GLO:F_F ",
        D6(r.GLO.F_F));

  // Employment history: earlier periods that overlap the current hire date.
  bool verEMR = sameText(r.Ret_VerEMR, "S");
  r.wb.DIASLAB = 0;
  if (verEMR) {
    r.wb.F_I = r.EMP.F_ANTIGUEDAD;
    r.wb.DENOMG = r.wb.Denom_1;
    r.wb.F_F = r.LOC.F_FIN;
    VerEMR(r);
    if (r.wb.DiaMulR > 0) r.wb.DIASLAB = 1;
  }
  trace(r, " Ret:VerEMR ", r.Ret_VerEMR, " DiaMulR$ ", r.wb.DiaMulR, " DIASLAB# ", r.wb.DIASLAB,
        " EMP:F_ANTIGUEDAD ", D6(r.EMP.F_ANTIGUEDAD), " LOC:F_FIN ", D6(r.LOC.F_FIN));

  // Hired on or after the last day of the period, without an earlier period.
  if (r.wb.DIASLAB != 1 && r.EMP.F_ANTIGUEDAD >= r.LOC.F_FIN) {
    r.decisions.skip = SkipRule::HiredAfter;
    return;
  }

  // The employee's own trace flag.
  bool oneEmployee = !blank(r.RetDebugEmp);
  if (oneEmployee) r.traceFlag = 0;
  r.RPT.BASE = picture(0, "n-14.2b");
  r.RPT.BaseExc = picture(0, "n15");
  r.RPT.DEDTOTAL = picture(0, "n15");
  r.RPT.TOPEDEDF = picture(0, "n15");
  if (oneEmployee && sameText(r.RetDebugEmp, r.EMP.EMPLEADO)) r.traceFlag = 1;

  trace(r, " ****************Para la Politica SRFS4  Inicia Debug para ", clip(r.EMP.Apellidos),
        " ", clip(r.EMP.Nombres), " EMP:F_ANTIGUEDAD ", d6(r.EMP.F_ANTIGUEDAD), " LOC:F_FIN ",
        d6(r.LOC.F_FIN));

  readEmployeeGates(r);
  // Overrides of the policy record, kept in memory for the rest of the run.
  if (r.PRF.Vrb_Sld_A > 0) r.PRF.Vrb_Sld = toShort(r.PRF.Vrb_Sld_A);
  if (r.PRF.N_Var_Trab_A > 0) r.PRF.N_Var_Trab = toShort(r.PRF.N_Var_Trab_A);
  trace(r, " PRF:Vrb_Sld ", r.PRF.Vrb_Sld, " PRFVrb_Sld_A ", r.PRF.Vrb_Sld_A, " PRFVrb_Sld_O ",
        r.PRFVrb_Sld_O, " PRF:N_Var_Trab ", r.PRF.N_Var_Trab, " PRFN_Var_Trab_A ",
        r.PRF.N_Var_Trab_A, " PRFN_Var_Trab_O ", r.PRFN_Var_Trab_O);

  // Employees calculated elsewhere.
  traceDirect(r, " EMP:EMPLEADO ", r.EMP.EMPLEADO, " PRf:NPAG ", fixed(r.PRf_NPAG, 4),
              " CPT:Concepto ", r.CPT.Concepto);
  if (sameText(r.PRf_NPAG, "S")) {
    traceDirect(r, " Calculo lo realizado por Npag ", r.PRf_NPAG);
    r.decisions.skip = SkipRule::NotPaidHere;
    return;
  }

  if (r.RettopProc1 <= 0) r.RettopProc1 = 360;
  r.RetSinActEMPOrg = fixed(r.RetSinActEMP, 4);
  trace(r, " Empleado ", clip(r.EMP.EMPLEADO), " RetSemPm1Ps4 ", r.RetSemPm1Ps4, " EMP:Procedimto ",
        r.EMP.Procedimto, " RetSinActEMP ", r.RetSinActEMP, " RetSinActEMPOrg ", r.RetSinActEMPOrg,
        " RettopProc1 ", r.RettopProc1);

  // First procedure-1 rule.
  if (inProcedure1(r)) {
    std::string rule = code(r.RetSemPm1Ps4);
    if (rule == "S") {
      trace(r, " VAKIDACION Empleado ", clip(r.EMP.EMPLEADO), " EMP:Procedimto ", r.EMP.Procedimto,
            " RetSinActEMP ", r.RetSinActEMP, " el emp esta en procedimiento 1 Y RetSemPm1Ps4 ",
            r.RetSemPm1Ps4, " dice que es solo para dos");
      r.decisions.skip = SkipRule::Procedure1;
      return;
    }
    if (rule == "C") r.RetSinActEMP = "V";
    if (rule == "N") r.RetSinActEMP = "S";
  }

  r.LOC.MOVDEN = 0;
  r.LOC.MOVDENSAL = 0;
  readEmployeeCalculation(r);

  r.wb.F_I = r.LOC.F_INI;
  r.LOC.PROCEDIMTO = fixed(r.EMP.Procedimto, 1);
  r.LOC.PROCEDIMTO2 = fixed(r.EMP.Procedimto, 1);

  trace(r, " **************Para la Politica SRFS4  Inicia Debug para ", clip(r.EMP.Apellidos), " ",
        clip(r.EMP.Nombres), " RteBaseMes ", r.RteBaseMes, " RetVlrUVT ", r.RetVlrUVT,
        " RteTopDias ", r.RteTopDias, " Prf:TipCld ", r.Prf_TipCld, " PrfFechaCorteE ",
        d6(r.PrfFechaCorteE));
  trace(r, " EMP:F_ANTIGUEDAD ", d6(r.EMP.F_ANTIGUEDAD), " LOC:F_INI ", D6(r.LOC.F_INI),
        " LOC:F_FIN ", d6(r.LOC.F_FIN));

  r.LOC.DIASLAB = commercialDays(r.EMP.F_ANTIGUEDAD, r.LOC.F_FIN);
  trace(r, " Dias Laborados ", r.LOC.DIASLAB, " EMP:F_ANTIGUEDAD ", d6(r.EMP.F_ANTIGUEDAD),
        " LOC:F_FIN ", d6(r.LOC.F_FIN), " EMP:Procedimto ", r.EMP.Procedimto, " RettopProc1 ",
        r.RettopProc1);

  // Second procedure-1 rule.
  if (inProcedure1(r)) {
    std::string rule = code(r.RetSemPm1Ps4);
    if (rule == "A") {
      r.RetSinActEMP = r.LOC.DIASLAB < r.RettopProc1 ? "S" : "N";
      trace(r, " RetSinActEMP ", r.RetSinActEMP);
    } else if (rule == "E") {
      int month = monthOf(r.GLO.F_I);
      trace(r, " RetSemPm1Ps4 Por E RetSinActEMP ", r.RetSinActEMP, " month(GLO:F_I) ", month);
      if (clip(r.RetSinActEMP) != "S") {
        r.RetSinActEMP = month == 12 ? "N" : "S";
        trace(r, " RetSinActEMP ", r.RetSinActEMP);
      }
    }
  }

  // Minimum days of service inside the period.
  if (r.RteTopDias > 0) {
    if (r.wb.F_I < r.EMP.F_ANTIGUEDAD) r.wb.F_I = r.EMP.F_ANTIGUEDAD;
    r.wb.daysInWindow = commercialDays(truncDay(r.wb.F_I), r.LOC.F_FIN);
    trace(r, " Dias Laborados ", r.wb.daysInWindow, " Tope en dias ", r.RteTopDias,
          " EMP:F_ANTIGUEDAD ", d6(r.EMP.F_ANTIGUEDAD), " F_I$ ", d6(r.wb.F_I), " LOC:F_FIN ",
          d6(r.LOC.F_FIN));
    if (r.wb.daysInWindow < r.RteTopDias) {
      r.decisions.skip = SkipRule::TooFewDays;
      return;
    }
  }

  calculaDenominadores(r);

  // Left-aligned: a blank surname must not push the given names right.
  std::string name = line(clip(r.EMP.Apellidos), " ", clip(r.EMP.Nombres));
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size()
                                                                 : name.find_first_not_of(' '));
  r.LOC.APENMB = fixed(name, 30);
  if (!web && r.ui != nullptr) r.ui->progressUser(clip(r.LOC.APENMB));

  // Reset for the pipeline.
  r.RPT.BASESAL = picture(0, "n-14.2b");
  r.RPT.BaseExc = picture(0, "n15");
  r.wb.ERR = 0;

  trace(r, " Antes de politica Ret:VerEMR ", r.Ret_VerEMR, " DiaMulR$ ", r.wb.DiaMulR, " F_I$ ",
        d6(r.wb.F_I), " LOC:F_INI ", d6(r.LOC.F_INI));
  if (verEMR) {
    if (r.wb.DiaMulR > 0) r.wb.F_I = r.LOC.F_INI;
    trace(r, " --Antes de politica Ret:VerEMR ", r.Ret_VerEMR, " DiaMulR$ ", r.wb.DiaMulR, " F_I$ ",
          d6(r.wb.F_I));
  }

  calculationPipeline(r);
  if (leftOutForAnAmount(r)) return;
  resultStep(r);
}

}  // namespace

void employeeLoop(Run& r) {
  r.wb.employeeCounter = 0;

  r.sqlShared = selectionText(r);
  trace(r, " --FILTRADO ", clip(r.sqlShared));
  r.LOC.F_FIN = r.GLO.F_F;
  trace(r, " RetDebugEmp ", clip(r.RetDebugEmp), " LOC:F_FIN ", D6(r.LOC.F_FIN), " GLO:F_F ",
        D6(r.GLO.F_F));

  // The employment-history step reuses the buffer: keep the statement.
  const std::string selection = clip(r.sqlShared);
  // The host's filter must be a condition by itself before it is joined to
  // the procedure's own: one that leaves its parentheses is refused.
  r.err = Status::success();
  if (!blank(r.GLO.FILTRADO)) checkCondition(r, Table::EMP, clip(r.GLO.FILTRADO));
  if (r.err.ok()) setSql(r, Table::EMP, selectionInOrder(r));
  bool selected = r.err.ok();
  r.selectionRead = selected;
  r.selectionDone = false;
  if (!selected) {
    r.setupStop = SetupStop::SelectionRefused;
    r.setupFailure = clip(r.err.text);
  }
  if (!selected && !reportSelectionError(r, selection)) return;

  Ui* window = !isWebRun(r) ? r.ui : nullptr;
  const long total = selected && window != nullptr ? countSelected(r) : 0;
  r.employeesRead = 0;
  // A web run asks nobody about a failed write: its writes go in batches.
  batchWrites(r, isWebRun(r));
  while (!r.endRequested && fetchNext(r, Table::EMP)) {
    // Each employee's own skip rule: one whose record cannot be read must
    // not carry the previous employee's.
    r.decisions.skip = SkipRule::None;
    const int32_t calculatedBefore = r.wb.employeeCounter;
    processEmployee(r);
    employeeDone(r);
    // Handed on once its writes are with the host (and its history in their transaction).
    handFinished(r, r.wb.employeeCounter != calculatedBefore);
    ++r.employeesRead;
    if (window != nullptr) window->progressCount(r.employeesRead, total);
  }
  if (r.endRequested) return;
  // A fetch that failed part-way must not pass for the end of the selection.
  if (selected && !r.err.ok() && !reportSelectionError(r, selection)) return;

  r.selectionDone = true;
  if (r.wb.employeeCounter <= 0)
    always(r, "Calculos no realizados - Revise filtrado ", clip(r.sqlShared));
}

}  // namespace srfs4
