// The state of one run of SRFS4: the work block, the run-scope values, the
// run's records and globals, and its host handles. Every routine of the
// procedure is a free function over one Run; two runs never share anything.
//
// Naming: the procedure's own names are kept so that each can be found by
// grep. A work-block value `X$` or `X#` is the field `wb.X`; a value with a
// record or global prefix (EMP:, PRF:, Prf: fields of the policy record,
// GLO:, SYF:, RPT:, Rpt:, LOC:, VSY:, Vsy:, EMR:, EMV:, TNM:, TIM:, CPT:)
// is the field X of the struct of that prefix in upper case (`LOC:F_FIN` is
// `LOC.F_FIN`); the other prefixed policy values keep their letters with ':'
// as '_' (`Prf:TipCld` is `Prf_TipCld`, `Ret:VerEMR` is `Ret_VerEMR`); an
// unprefixed run value keeps its name (`RetVlrUVT`).
//
// Types: REAL is double, LONG is int32_t (SHORT and BYTE are held as int and
// saturated on assignment), a day number is int32_t (core/daynum.h), a
// fixed-length text is a std::string padded to its width (core/text.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/run_progress.h"
#include "core/status.h"
#include "core/ui.h"

namespace srfs4 {

class Connection;   // host/connection.h
class DrawingTurn;  // core/drawing_turn.h
class HostSession;  // host/host_state.h
class ResultSink;   // core/result_sink.h

// The host layer's per-run state, made and destroyed by host/ (attachHost):
// its deleter comes with it, so that a Run needs not know its type.
using HostSessionPtr = std::unique_ptr<HostSession, void (*)(HostSession*)>;

// ---------------------------------------------------------------------------
// Work block: the REAL and LONG working values of one employee's calculation.
// Zeroed once when the run starts, NOT per employee: a value that a step does
// not write for an employee keeps the previous employee's value. Each step
// zeroes the values it owns when it starts.
struct WorkBlock {
  // ---- Window and denominators (periods/) ----
  // Days are day numbers held as REAL; months are counts of months (REAL).
  double F_I = 0;                   // window start (day number): LOC:F_INI or the hire date
  double F_F = 0;                   // window end (day number) handed to PROPDENO and VerEMR
  double DENOMG = 0;                // months handed to PROPDENO and made proportional by it
  double DIAS = 0;                  // days of the last span counted (scratch of several steps)
  double Meses = 0;                 // DIAS$ / 30 of the last half of a cut-off split (trace)
  double Denom_1 = 0;               // months the period's salary base is divided by
  double Denom_2 = 0;               // months of contributions and declared deductions (caps)
  double Denom_3 = 0;               // months the health total is divided by (health denominator)
  double Denom_4 = 0;               // months of the exempt-income cap
  double Denom11 = 0, Denom12 = 0;  // Denom_1$ split at the cut-off date: months before (11)
                                    // and after (12) it, scaled by Denom_1$ / 12
  double Denom21 = 0, Denom22 = 0;  // the same for Denom_2$: 21 after the cut-off date scaled
                                    // by Denom_1$ / 12, 22 = Denom_2$ - Denom21$
  double Denombase11 = 0, Denombase21 = 0;  // months before and after the cut-off date (trace)
  int32_t splitSuspended = 0;  // 1 = the cut-off split would lose the voluntary savings: none
  double DiaMulR = 0;          // days of earlier employment periods in the window
  double wDiaAus = 0;          // absence days of the window (may hold fractions)
  int32_t DiaAus = 0;          // whole-number absence counter (set to 0, never raised)
  int32_t DIASLAB = 0;         // 1 = earlier employment periods fall in the window
  int32_t moverden3 = 0;       // 1 = Denom_3$ made proportional
  double daysInWindow = 0;     // 360-day days from F_I$ to LOC:F_FIN ("RteTopDias")

  // ---- Income bases and bonus (income/); money in pesos ----
  double W_VLR11 = 0, W_VLR12 = 0;  // salary group before (11) and after (12) the cut-off date,
                                    // less the integral share
  double W_VLRAG2 = 0;              // group "RetAgrupa_2" a month (divided by Denom_1$)
  double W_VLRAGDEV = 0;            // earned-income group "RetSemDev" of the window
  double W_VLRAGint = 0;            // interest group "RetAgrupa_Int" of the window
  double integralShare = 0;         // "% Prestacional Integral" removed, in percent
  double wDedTIK = 0;               // bonus deduction taken off the income
  double DivisorTiket = 0;          // months the bonus caps are multiplied by
  double employeeDenom3 = 0;        // this employee's Denom_3$ as the health step gives it,
                                    // known before it (for "RetTipDivTik" 3)
  double wBaseTIK = 0;              // income tested against the bonus base cap
  double TopBase = 0;               // bonus base cap: wBaseTIK$ above it cancels the deduction
  double TopTik = 0;                // bonus cap: the deduction is at most this

  // ---- Contributions and caps (deductions/); money in pesos ----
  double WdedSTP = 0;                   // mandatory pension and solidarity fund of the window
  double WdedSTP11 = 0, WdedSTP12 = 0;  // the same before (11) and after (12) the cut-off (trace)
  int32_t salir = 0;                    // 1 = VAL_FECHAS took a default for a missing window date
  double wDedObl = 0;                   // voluntary pension and AFC, after their caps
  double wDedObl11 = 0, wDedObl12 = 0;  // the same before (11) and after (12) the cut-off date
  double BASEVLR = 0;                   // income the voluntary percentage cap is taken of
  double MxmObl = 0;                    // percentage cap of the voluntary contributions
  double MxmObl11 = 0, MxmObl12 = 0;    // the same for each side of the cut-off date
  double wDed = 0, wDed11 = 0, wDed12 = 0;  // health group of calculaDeducSL, a month (trace only)
  double wDedsld = 0;                       // mandatory health deduction a month
  double TOPDED = 0;                        // overall cap of deductions and exempt income
  double w_Base_Vorg = 0;                   // income less mandatory pension, health and research:
                                            // the base of the overall cap and of the final base
  double w_Base_V = 0;                      // printed by a trace line; no step sets it
  int32_t ERR = 0;                          // 1 = employee without accumulated income

  // ---- Worker-declared deductions (variables/); money in pesos for the period ----
  double DedViv = 0;     // housing-loan interest
  double DedSld = 0;     // prepaid health
  double DedDep = 0;     // dependents
  double DedIcetex = 0;  // ICETEX student-loan interest
  double DedInvest = 0;  // research
  double wSalud = 0, wVivieda = 0, wDepend = 0,
         wIcetex = 0;  // accumulations of the groups
                       // "RetAgrupBase*" that replace the declared values

  // ---- Exempt income and tax (tax/) ----
  double wPrcExn = 0;                   // exempt share as a fraction (Prf:Exn_Sem / 100)
  double wPrcExn11 = 0, wPrcExn12 = 0;  // the same before (11) and after (12) the cut-off date
  double SalExcento = 0;                // exempt income allowed (money)
  double W_VlrExc = 0;                  // exempt group "RetAgrupaExenta" of the window (money)
  double MesesExc1 = 0;                 // months up to the cut-off date of the exempt cap
  double DenomExc1 = 0, DenomExc2 = 0;  // months of the exempt cap before and after that date
  double wBaseconvertir = 0;            // taxable base of a month (money)
  double wBaseTabla = 0;                // that base in UVT, rounded to 0.01
  double Impuesto = 0;                  // tax of the month in UVT
  int32_t w_TImp = 0;                   // 1 = a row of the tax table covers the base
  double wTasaMarginal = 0;             // rate of the row as a fraction
  double wDescuentoUVT = 0;             // UVT subtracted by the row
  double wAdicionUVT = 0;               // UVT added by the row
  double wTarifa = 0;                   // tax / base x 100: the new percentage before its picture

  // ---- Employee pass (pass/) ----
  int32_t employeeCounter = 0;  // employees that reached the printing step
  int32_t periodError = 0;      // 1 = period or UVT unusable
};

// ---------------------------------------------------------------------------
// What explains an employee's result besides its figures: the rule that
// passed the employee by and, for each cap, what it was asked, its amount and
// what it allowed. Reset when the employee's record is read, written where
// the rule or the cap decides; the procedure itself never reads it.

// One cap as a step applied it (money).
struct CapUse {
  bool applied = false;  // the step compared the amount with the cap
  double asked = 0;      // the amount before the cap
  double cap = 0;        // the cap
  double allowed = 0;    // the amount after it
  bool bound() const { return applied && allowed < asked; }
};

enum class SkipRule {
  None,         // not skipped
  HiredAfter,   // hired on or after the period's last day, no earlier period in the window
  NotPaidHere,  // "PRf:NPAG" S: calculated elsewhere
  Procedure1,   // procedure 1 and "RetSemPm1Ps4" S
  TooFewDays,   // fewer days of service in the window than "RteTopDias"
  NoIncome,     // no positive income (ERR#): the pipeline stopped after the bonus
  NoMonths      // income, but Denom_1$ 0 or less (ERR#): no months to divide it by
};

// Why the employee pass stopped before its first employee, as a figure of
// the run (Run::setupFailure holds the log's words for it).
enum class SetupStop : unsigned char {
  None,              // it did not
  NoPeriod,          // GLO:F_I or GLO:F_F empty or not positive
  NoUvt,             // ESSO has no UVT value for SYF:ANO
  NoPolicyRecord,    // PRF has no record
  NoTaxClass,        // TIM has no rows of the class PRF:Clase_TImp
  SelectionRefused,  // the host refused the selection (its error in setupFailure)
};

struct EmployeeDecisions {
  SkipRule skip = SkipRule::None;
  CapUse voluntaryPercent;       // calculaTopDeducObl: PRF:Prc_Obl percent of the earned income
  CapUse voluntaryUvt;           // TopeLegDeducciones: TopDed UVT, or "Ret:TopDed"
  CapUse health;                 // TOPE_SALUD: RetTopeSalud x Denom_3$
  CapUse prepaidHealth;          // TopeSaludPrep
  CapUse housing;                // TopeVivienda
  CapUse dependents;             // TopeDepend
  CapUse icetex;                 // TopeICETEX
  CapUse exempt;                 // CalculaSalExc: RetTopeExn against SalExcento$
  CapUse overall;                // TOPE_DEDUCC: TOPDED$ against RPT:TOTALDEDUC
  double overallPercentCap = 0;  // TOPE_DEDUCC: Prf:ProcDed percent of w_Base_Vorg$
  bool overallByUvt = false;     // TOPDED$ is the UVT (or money) cap, the lower of the two
  std::string healthVariable;    // the employee variable the health deduction went to ("" = none)
  bool updated = false;          // the result step updates the employee record (not in an
                                 // explanation run, which only records that it would)
};

// ---------------------------------------------------------------------------
// Host records: the run's own instance of each record (filled by host/).

struct EMP_Record {
  std::string EMPLEADO;  // code, padded to 20 (never cut)
  std::string Apellidos, Nombres;
  int32_t F_ANTIGUEDAD = 0;  // hire date
  std::string Procedimto;    // 1 character: "1" or "2"
  double Porc_Ret = 0;       // current percentage
  std::string Tipo_Nomina;   // 5
  std::string Clave_Acum;
  std::string Cod_Aux;  // 20
  std::string Rel_Laboral;
  double Fact_Prest = 0;  // the employee's own benefit factor, percent
};

// The policy record "SELECT * FROM PRF" (first row), and the policy values
// with the PRF: prefix read from parameters (they live beside the record's
// fields; the fetch writes only the record's own columns).
struct PRF_Record {
  // Columns of the PRF table
  std::string Clase_TImp;  // tax-table class
  int Vrb_Sld = 0;         // SHORT: worker variable of prepaid health
  int N_Var_Trab = 0;      // SHORT: worker variable of housing interest
  double Prc_Obl = 0;      // cap of voluntary contributions, percent
  double Exn_Sem = 0;      // `Prf:Exn_Sem`: exempt percentage
  // Parameters with the PRF: prefix
  int Vrb_Icetex = 0, Vrb_Invest = 0, Vrb_Dep = 0;  // SHORT
  int32_t Vrb_Sld_A = 0, N_Var_Trab_A = 0;          // LONG
  std::string VarAnual;                             // 5
};

struct VSY_Record {
  double SAL_MIN_LEGA = 0, SAL_MIN_EMPR = 0, SAL_MIN_CONV = 0;
  double Porc_Sal_Int = 0;
  std::string Rel_SalIn;
  std::string EMPRESA;
};

struct EMR_Record {
  int32_t F_Antiguedad = 0;
  int32_t F_Retiro = 0;
};

struct EMV_Record {
  std::string EMPLEADO;  // 20
  std::string VARIABLE;  // 20
  std::string VALOR;     // 255
  std::string COD_AUX;   // 20
};

struct TNM_Record {
  std::string TIPO_NOMINA;  // 5; the code of the last look-up
  std::string NOMBRE;
  bool loaded = false;  // a look-up has filled the record
};

// The tax-table row chosen by O_TABIMP: TARIFA (rate, percent), DESCUENTO
// (UVT subtracted), ADICION (UVT added) are "Variable 1, 2, 3".
struct TIM_Record {
  std::string CLASE;
  double DESDE = 0, HASTA = 0;
  double TARIFA = 0, DESCUENTO = 0, ADICION = 0;
};

struct CPT_Record {
  std::string Concepto;  // the policy concept code
  std::string Nombre;
};

// ---------------------------------------------------------------------------
// Host globals of the run.

struct GLO_Globals {
  int32_t F_I = 0, F_F = 0;  // period of the run (day numbers)
  int32_t FECHA = 0;         // today's date
  int32_t HORA = 0;          // current time, seconds since midnight
  std::string EMPRESA;
  std::string USUARIO;
  std::string TAB_C = std::string(9, ' ');    // characters 6 to 9 hold the policy concept
  std::string FILTRADO;                       // the host's employee filter (an SQL condition)
  std::vector<std::string> QCPR, QCAD, QCVR;  // concept-group lists
};

struct SYF_Globals {
  std::string ANO;          // 4: year of the run
  std::string PROCESO;      // 25
  std::string PROCESO_WEB;  // "Zarn.exe" for a web run
  std::string DESTINO;      // 9
  std::string TMPFILE;      // output file name (not cut: a cut path would write elsewhere)
  std::string PATHKORVO;    // output folder, ends with '/'
  std::string CNFOPCION;    // program version text (60)
  std::string SAVPRINTER;   // 30
  std::string GENPRINT;     // the generic (file) printer
  std::string PRINTER;      // the printer the host selected ("" = system default)
  int NCOPIAS = 1;
  bool SLCFONT = false;
  std::string TYPEFACE;
  int FONTSIZE = 8;
  uint32_t FONTCOLOR = 0;  // 0xRRGGBB
  int FONTSTYLE = 0;       // 0 regular, 1 bold, 2 italic, 3 bold italic
  bool LANDSCAPE = false;
};

// Report texts: figures formatted with their pictures, read back through them.
struct RPT_Texts {
  std::string SALARIO;                    // n13.2
  std::string DED_STP, DED_OBL;           // n12
  std::string BASESAL;                    // n-14.2b
  std::string VAR_VIV, VAR_SAL, VAR_DEP;  // n12
  std::string SLR_EXN;                    // n13.2
  std::string BaseExc;                    // `Rpt:BaseExc`, n15
  std::string BASE_GRAVA, TOTALDEDUC, DEDTOTAL, TOPEDEDF, BASE_GRAV, BASE_GRAVM;  // n15
  std::string BASE;                                                               // n-14.2b
  std::string RFTE_ANT, RFTE_ACT;                                                 // n7.2
  std::string DENOM_1;                                                            // n7.2
};

// Run values of the procedure with the LOC: prefix.
struct LOC_Values {
  int32_t F_INI = 0, F_FIN = 0;  // period, set again for every employee
  int32_t DIASLAB = 0;           // 360-day days from the hire date to LOC:F_FIN
  int32_t DIASDEN1 = 0, DIASDEN2 = 0, DIASDEN3 = 0;
  int32_t FECHAMRET = 0;
  int32_t HINI = 0, HFNL = 0, HTTL = 0;  // seconds since midnight
  double BASEVLR = 0, ING_BRUT = 0;
  int MOVDEN = 0, MOVDENSAL = 0;        // BYTE flags
  std::string PROCEDIMTO, PROCEDIMTO2;  // 1
  std::string APENMB;                   // 30
  std::string VAR_ICETEX, VAR_INVEST;   // n12
};

// ---------------------------------------------------------------------------

struct Run {
  // ---- Host handles (set by the caller before SRFS4) ----
  Connection* db = nullptr;           // the database of the host tables
  Ui* ui = nullptr;                   // the terminal (or a script) for questions
  HostSessionPtr host{nullptr, nullptr};  // per-run state of the host layer (host/host_state.h)
  Status err;                         // error state of the last host operation
  std::string fileError;              // the driver's own file-error text
  bool explainRun = false;            // an explanation run: nothing is updated or kept
  bool simulation = false;            // a simulated run: nothing is stored (host/write_guard.h);
                                      // the report header and the output names say so
  RunProgress* watch = nullptr;       // where the run says how far it got (null: nobody asks)
  int reportJobs = 0;                 // threads that write the report's page pictures
                                      // (0 = as the machine has cores)
  DrawingTurn* drawingTurn = nullptr; // the process's turn at Cairo's text (null: the
                                      // report takes one of its own)

  // ---- Records and globals ----
  EMP_Record EMP;
  PRF_Record PRF;
  VSY_Record VSY;
  EMR_Record EMR;
  EMV_Record EMV;
  TNM_Record TNM;
  TIM_Record TIM;
  CPT_Record CPT;
  GLO_Globals GLO;
  SYF_Globals SYF;
  int GLOBALREQUEST = 0, GLOBALRESPONSE = 0;

  // ---- Work block: zeroed once per run ----
  WorkBlock wb;
  EmployeeDecisions decisions;  // the current employee's skip rule and caps

  // ---- Report texts and LOC: values: for the whole run ----
  RPT_Texts RPT;
  LOC_Values LOC;

  // ---- Run driver and trace log ----
  int traceFlag = 0;      // BYTE: 1 = trace lines are written
  std::string lineText;   // where log lines are built, kept from line to line
  std::string sqlPolicy;  // SQL buffer of the policy query
  std::string sqlShared;  // SQL buffer of the selection and of VerEMR
  int EMR_opened = 0;
  int previewPrint = 0;                   // 1 when the user asked to print
  bool endRequested = false;              // the user chose "end" at a stop message: no more
                                          // employees or lines; the driver closes the run
  std::string endMessage;                 // the stop message at which the user chose "end"
  long employeesRead = 0;                 // rows of the selection processed, calculated or not
  bool selectionRead = false;             // the employee selection was read (it may hold nobody)
  // Why the employee pass stopped before its first employee (the period or
  // the UVT, the policy record, the tax table's class, a refused selection),
  // as a figure and as the log says it ("" when it did not).
  SetupStop setupStop = SetupStop::None;
  std::string setupFailure;
  // The pass went through its whole selection (the log then says when
  // nobody was calculated: "Calculos no realizados").
  bool selectionDone = false;
  std::string exportPath;                 // the export file's name
  std::string reportPath;                 // the PDF of the report (interactive runs)
  std::string workbookPath;                     // the workbook beside the export file, once written
  std::string workbookError;                    // why the workbook could not be written
  std::vector<std::string> workbookErrorWords;  // ... as a message of the catalog, then its values
  std::vector<std::string>
      outputFailureWords;               // ... as a message of the catalog with {}
                                        // placeholders, then its values (run/file_message.h)
  std::string outputFailure;            // the first output file that could not be written
                                        // whole, as a sentence ("" = every file is complete)
  // Where the pass hands each employee's outcome (core/result_sink.h), in
  // order; not owned: each is registered for the scope that owns it.
  std::vector<ResultSink*> sinks;
  // The run's summary of changes so far, as (label, value) rows, when the
  // caller keeps one (the run's history); empty: the files make their own.
  std::function<std::vector<std::pair<std::string, std::string>>()> changeSummary;
  // Who prepared, reviewed and approved the run and on which day (day
  // numbers, 0: none), for the signatures of the report's last page and of
  // the workbook, when the caller keeps a history (`known`); otherwise the
  // run's user prepared it and nobody else has signed.
  struct Signatures {
    bool known = false;
    std::string preparedBy, reviewedBy, approvedBy;
    int32_t preparedOn = 0, reviewedOn = 0, approvedOn = 0;
  } signatures;

  // ---- Run-scope values: parameters read once per run ----
  std::string RetDebugEmp;                               // 20
  std::string RetSemBas, RetSemPen;                      // 4: concept groups
  std::string RetSemPm1Ps1, RetSemPm1Ps2, RetSemPm1Ps3;  // 1
  int32_t PrfDenomina_1 = 0, PrfDenomina_2 = 0, PrfDenomina_3 = 0, PrfDenomina_4 = 0;
  std::string PrfDen1Prop;                                                  // 4
  std::string RetAgTik, RetAgrupa_2, RetAgrupa_Int, RetSemDev, RetDed_STP;  // 4
  double RetVlrUVTDiv = 0;
  double RetVlrUVT = 0;     // the UVT of SYF:ANO
  int PRFVrb_Sld_O = 0;     // PRF:Vrb_Sld as the policy record gave it
  int PRFN_Var_Trab_O = 0;  // PRF:N_Var_Trab as the policy record gave it

  // ---- Run-scope values: parameters read for every employee ----
  std::string Ret_VerEMR;       // 4
  std::string RetSinActEMP;     // 1
  std::string RetSinActEMPOrg;  // 4
  std::string RetSemPm1Ps4;     // 1
  int32_t RettopProc1 = 0;
  std::string PRf_NPAG;                   // 4
  std::string RetTipAu, RteAgrup_Cpt_Au;  // 4
  int32_t PrfFechaCorte = 0;              // "RetFechaCorte"
  std::string RetSinDivDen;               // 1
  std::string RteBaseMes;                 // 4
  int32_t RteTopDias = 0;
  std::string Prf_TipCld;  // 1
  double TopDed = 0;
  int32_t PrfFechaCorteE = 0;

  // ---- Run-scope values of the calculation steps ----
  int32_t DIASDEN4 = 0;
  // bonus (calculaTIKE)
  std::string RetTipDivTik;  // 5
  double RetDivTik = 0;
  std::string RetAgBaseTik;                  // 4
  std::string RetFactPres;                   // 5
  std::string RetSalTopeBas, RetSalTopeTik;  // 20
  double RetNSalTopeBas = 0, RetNSalTopeTik = 0, RetTopTik = 0;
  // contributions
  int32_t Prf_FechainiST = 0, Prf_FechafinST = 0;
  std::string RetTopeDedObl;  // 1
  // health
  std::string PrfAgr_Ded_Sl, PrfAgrup_Cpt_Sl;  // 4
  std::string Prf_VaribSldObl;                 // 35
  int32_t Prf_Fechaini = 0, Prf_Fechafin = 0, Prf_FechainiO = 0, Prf_FechafinN = 0;
  std::string Prf_NoVerAnt, Prf_SldVlrCero;  // 5
  std::string Prf_VerPerAct;                 // 4
  double RetTopeSalud = 0;
  // caps
  double Prf_ProcDed = 0, TopDedF = 0;
  // worker variables
  double TopSalud = 0, RetTopViv = 0, TopDepend = 0, RetTopIcetex = 0, PorcDep = 0;
  std::string Ret_DenDep, Ret_TipoTopDep;  // 4
  bool TopDependDefault = false;           // TopDepend is the built-in 32 UVT a month (always UVT)
  std::string RetAgrupBaseSal, RetAgrupBaseViv, RetAgrupBaseDep, RetAgrupBaseIcetex;  // 4
  // exempt income
  std::string Prf_TipExe;  // 15
  double PrfRetExcAnt = 0;
  double RetTopeExn = 0, PrfTopeExn1 = 0, PrfTopeExn2 = 0, RetVlrUVT1 = 0;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
};

// True when the run is driven by the web process: the clipped, upper-cased
// SYF:PROCESO_WEB equals the upper-cased executable name "Zarn.exe".
bool isWebRun(const Run& r);

// Keeps the first output failure of the run (r.outputFailure).
inline void noteOutputFailure(Run& r, const std::string& sentence) {
  if (r.outputFailure.empty()) r.outputFailure = sentence;
}

// True when the employee's window is split at the cut-off date: PrfFechaCorte
// is set and calculaDenominadores did not suspend the split. It is suspended,
// unless "RetSinDivDen" is "S", when the cut-off is on or after the window's
// last day or Denom22$ is 0 or less: split there, the voluntary savings would
// come to 0 (or to those dated up to the cut-off only). The whole window is
// then one side: the months, the income and the contributions of the window,
// as without a cut-off date. A cut-off before an employee's hire date is
// split otherwise as any other (Denom11$ 0, no first half).
bool splitAtCutOff(const Run& r);

}  // namespace srfs4
