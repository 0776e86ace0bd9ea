// The text of an explanation: for each step of the procedure that the
// employee went through, its figures as the log shows them and what they
// mean (which cap bound, why a denominator is proportional), then the result
// and the export line; for a skipped employee, the reason.
#include <cstdio>
#include <sstream>
#include <string>

#include "app/explain.h"
#include "core/daynum.h"
#include "core/text.h"

namespace srfs4::app {

namespace {

// A figure of the step's lines: the word after `label` in the first (or
// last) line starting with `prefix`; "-" when the log does not hold it.
struct Figures {
  const TraceLog& log;
  std::string get(const std::string& prefix, const std::string& label,
                  const std::string& contains = {}) const {
    const std::string* l = log.first(prefix, contains);
    if (l == nullptr) return "-";
    return wordAfter(*l, label).value_or("-");
  }
  std::string getLast(const std::string& prefix, const std::string& label,
                      const std::string& contains = {}) const {
    const std::string* l = log.last(prefix, contains);
    if (l == nullptr) return "-";
    return wordAfter(*l, label).value_or("-");
  }
  // The text between two labels (values that hold blanks: names, grouped texts).
  std::string text(const std::string& prefix, const std::string& label, const std::string& next,
                   const std::string& contains = {}) const {
    const std::string* l = log.first(prefix, contains);
    if (l == nullptr) return "-";
    return between(*l, label, next).value_or("-");
  }
  bool has(const std::string& prefix, const std::string& contains = {}) const {
    return log.first(prefix, contains) != nullptr;
  }
};

double number(const std::string& s) { return logNumber(s).value_or(0); }

// True when the figure after a cap is below the figure before it: the cap bound.
bool lowered(const std::string& before, const std::string& after) {
  std::optional<double> a = logNumber(before), b = logNumber(after);
  return a && b && *b < *a;
}

class Writer {
 public:
  void title(const std::string& t) { out_ << "\n" << t << "\n"; }
  void item(const std::string& text) { out_ << "  " << text << "\n"; }
  void raw(const std::vector<std::string>& lines) {
    out_ << "  log lines of this step:\n";
    for (const std::string& l : lines) out_ << "    | " << l << "\n";
  }
  std::ostringstream& stream() { return out_; }

 private:
  std::ostringstream out_;
};

// How PROPDENO turned a policy denominator into a proportional one.
std::string proportionalRule(const std::string& prop, const std::string& calendar) {
  std::string p = upper(clip(prop));
  if (upper(clip(calendar)) == "J")
    return p == "P" ? "calendar J, RetDen1Prop P: days / 30"
                    : "calendar J: days x policy months / 365";
  if (p == "P") return "RetDen1Prop P: days x policy months / 360";
  if (p == "PM")
    return "RetDen1Prop PM: days x 13 / 360 when the policy says 13 and the days exceed 330, else "
           "days / 30";
  if (p == "PC")
    return "RetDen1Prop PC: days x 13 / 360 when the policy says 13 and the days exceed 359, else "
           "days / 30";
  return "RetDen1Prop blank or other: the months worked, days / 30";
}

void employeeStep(const Figures& f, Writer& w) {
  // A skipped employee stops part-way: only the figures its lines hold.
  if (f.has(" ****************Para la Politica SRFS4  Inicia Debug para "))
    w.item("name: " + f.text(" ****************Para la Politica SRFS4  Inicia Debug para ",
                             "Inicia Debug para ", " EMP:F_ANTIGUEDAD "));
  if (f.has(" Dias Laborados ", " RettopProc1 "))
    w.item("hired " + f.get(" Dias Laborados ", " EMP:F_ANTIGUEDAD ", " RettopProc1 ") +
           ", withholding procedure " +
           f.get(" Dias Laborados ", " EMP:Procedimto ", " RettopProc1 ") + ", " +
           f.get(" Dias Laborados ", " Dias Laborados ", " RettopProc1 ") +
           " days of service (360-day count) up to the end of the period " +
           f.get(" Dias Laborados ", " LOC:F_FIN ", " RettopProc1 "));
  else if (f.has(" Ret:VerEMR "))
    w.item("hired " + f.get(" Ret:VerEMR ", " EMP:F_ANTIGUEDAD ") + ", period ending " +
           f.get(" Ret:VerEMR ", " LOC:F_FIN "));
  std::string days = f.get(" Ret:VerEMR ", " DiaMulR$ ");
  if (f.has(" Ret:VerEMR "))
    w.item("employment history consulted (Ret:VerEMR " + f.get(" Ret:VerEMR ", " Ret:VerEMR ") +
           "): " +
           (number(days) > 0 ? days + " days of earlier employment periods count in the window"
                             : "no earlier employment period counts in the window"));
  if (f.has(" Empleado ", " RettopProc1 "))
    w.item("per-employee rules: PRf:NPAG " + f.get(" EMP:EMPLEADO ", " PRf:NPAG ") +
           ", RetSemPm1Ps4 " + f.get(" Empleado ", " RetSemPm1Ps4 ", " RettopProc1 ") +
           ", RetSinActEMP " + f.get(" Empleado ", " RetSinActEMP ", " RettopProc1 ") +
           ", RettopProc1 " + f.get(" Empleado ", " RettopProc1 ", " RettopProc1 "));
  if (f.has(" Dias Laborados ", " Tope en dias "))
    w.item("minimum days in the period RteTopDias " +
           f.get(" Dias Laborados ", " Tope en dias ", " Tope en dias ") + ": the employee has " +
           f.get(" Dias Laborados ", " Dias Laborados ", " Tope en dias ") + " from " +
           f.get(" Dias Laborados ", " F_I$ ", " Tope en dias "));
}

void denominatorStep(const Figures& f, Writer& w) {
  const std::string d1 = " Inicia calculaDenominadores";
  w.item("policy months: RetSemDenB " + f.get(d1, " PrfDenomina_1 ") + ", RetSemDenP " +
         f.get(d1, " PrfDenomina_2 ") + ", RetSemDenS " + f.get(d1, " PrfDenomina_3 ") +
         ", RetSemDenD " + f.get(d1, " PrfDenomina_4 ") + "; RetDen1Prop " +
         f.get(" Fin calculaDenominadores", " RetDen1Prop ") + ", calendar Prf:TipCld " +
         f.get(" CalculaDenominadores antes de ", " Prf:TipCld "));
  const std::string fin = " Fin calculaDenominadores";
  std::string hired = f.get(" CalculaDenominadores antes de ", " EMP:F_ANTIGUEDAD ");
  std::string start = f.get(" CalculaDenominadores antes de ", " LOC:F_INI ");
  // The proportional denominators: one PROPDENO line each for Denom_1$, Denom_2$, Denom_4$.
  std::vector<const std::string*> prop;
  for (const std::string& l : f.log.lines())
    if (wordAfter(l, "EN PROPDENO_ FECHA FINAL ")) prop.push_back(&l);
  const char* names[] = {"Denom_1$", "Denom_2$", "Denom_4$"};
  const char* uses[] = {"months of the salary base: the period's base is divided by it",
                        "months of contributions and declared deductions, for their caps",
                        "months of the exempt-income cap"};
  const char* finals[] = {" DENOM_1$ ", " DENOM_2$ ", " Denom_4$ "};
  if (prop.empty()) {
    w.item("not proportional: hired " + hired + ", not after the period start " + start +
           ", so the policy months stand");
  } else {
    w.item("proportional: hired " + hired + ", after the period start " + start + " (" +
           proportionalRule(f.get(fin, " RetDen1Prop "),
                            f.get(" CalculaDenominadores antes de ", " Prf:TipCld ")) +
           ")");
  }
  for (int i = 0; i < 3; ++i) {
    std::string text = std::string(names[i]) + " " + f.get(fin, finals[i]) + "  (" + uses[i] + ")";
    if (i < static_cast<int>(prop.size()))
      text += ": " + wordAfter(*prop[i], " DIAS$ ").value_or("-") + " days -> " +
              wordAfter(*prop[i], " DENOMG$ ").value_or("-");
    w.item(text);
  }
  std::string absent = f.get(" wDiaAus$ ", " wDiaAus$ ");
  w.item("absence days in the window (RteAgrup_Cpt_Au " + f.get(" wDiaAus$ ", " RteAgrup_Cpt_Au ") +
         "): " + absent +
         (number(absent) > 0 ? ", the denominators are reduced in proportion" : ""));
  for (const std::string& l : f.log.lines())
    if (auto v = wordAfter(l, "Nuevo Denom_1$ ")) w.item("  after absences Denom_1$ " + *v);
}

void incomeStep(const Figures& f, Writer& w) {
  const std::string a = " Inicia CalculabaseAcum";
  w.item("salary group " + f.get(a, " de Agrupacion ") + " (RetSemBas) from " +
         f.get(a, " entre el ") + " to " + f.get(a, " y el ") + ": " + f.get(a, " LOC:BASEVLR "));
  w.item("second group (RetAgrupa_2) W_VLRAG2$ " + f.get(" DESPUES Base Acumulada", " W_VLRAG2$ ") +
         ", earned-income group (RetSemDev) " +
         f.get(" DESPUES Base Acumulada", " BASE DEVENGADO ") + ", interest " +
         f.get(" Base Ingresos brutos Total", " valor intereses "));
  if (f.has(" Base Acumulada LOC:BASEVLR ", " % Prestacional Integral "))
    w.item("integral salary: the benefit share of " +
           f.get(" Base Acumulada LOC:BASEVLR ", " % Prestacional Integral ") +
           " % is not income -> " + f.get(" Base Acumulada LOC:BASEVLR ", " LOC:BASEVLR "));
  w.item("income of the period (LOC:BASEVLR): " + f.getLast(" LOC:BASEVLR ", " LOC:BASEVLR "));
}

void bonusStep(const Figures& f, Writer& w) {
  w.item("bonus deduction (group " + f.get(" Bono wDedTIK$", " RetAgTik ") + "): wDedTIK$ " +
         f.get(" Bono wDedTIK$", " wDedTIK$ "));
  w.item("income after the bonus deduction (DEVENGADOS AL FINAL): " +
         f.getLast("DEVENGADOS AL FINAL ", "DEVENGADOS AL FINAL "));
  if (f.has("Empleado sin acumulado "))
    w.item("no positive income: the employee is marked in error and the calculation stops here");
}

void contributionsStep(const Figures& f, Writer& w) {
  std::string asked = f.get(" calculaDeducObl Deduciones AFC y APV ", " AFC y APV ");
  w.item("voluntary pension and AFC (group " +
         f.get(" calculaDeducObl Deduciones AFC y APV ", " de Agrupacion ") + "): " + asked);
  w.item("mandatory pension and solidarity fund (group " +
         f.get(" calculaDeducSTP Deduciones Obligatorias (AFP - FSP) ", " de Agrupacion ",
               " entre el ") +
         "): " + f.get(" Deduciones Obligatorias (AFP - FSP) ", " (AFP - FSP) ") +
         " (not income, no cap)");
  const std::string cap = " Inicia calculaTopDeducObl Tope Maximo DeducObl ";
  if (f.has(cap)) {
    std::string after = f.get(" Tope Maximo DeducObl ", " Deducciones Obligatoria ");
    w.item("cap of voluntary savings: " + f.get(cap, " Porcentaje Maximo DeducObl ") +
           " of the base " + f.get(cap, " Base ") + " = " + f.get(cap, " DeducObl ") + " -> " +
           after +
           (lowered(asked, after) ? " (the percentage cap bound)" : " (the cap did not bind)"));
  }
}

void voluntaryCapStep(const Figures& f, Writer& w) {
  std::string before = f.get(" Deduciones ", " Deduciones ", " TopDed ");
  std::string after = f.get(" Deducciones final ", " Deducciones final ");
  w.item("voluntary pension and AFC before the cap: " + before);
  w.item("cap in UVT: TopDed " +
         f.getLast(" Inicia TopeLegDeducciones ", " TopDed ", " valor uvt ") + " UVT x " +
         f.getLast(" Inicia TopeLegDeducciones ", " valor uvt ", " valor uvt ") + " = " +
         f.get(" Deduciones ", " TopDed ", " TopDed ") +
         (f.has(" Ret:TopDed ") ? " (replaced by the money amount Ret:TopDed " +
                                      f.get(" Ret:TopDed ", " Ret:TopDed ") + ")"
                                : ""));
  w.item("voluntary pension and AFC allowed: " + after +
         (lowered(before, after) ? " (the UVT cap bound)" : " (the cap did not bind)"));
}

void healthGroupStep(const Figures& f, Writer& w) {
  w.item("health contributions (group " +
         f.get(" calculaDeduc Deduciones Salud ", " de Agrupacion ") +
         "): " + f.get(" calculaDeduc Deduciones Salud ", " Salud ") + ", a month " +
         f.get(" Despues Deduciones Salud ", " Salud ") + " (divided by " +
         f.get(" Despues Deduciones Salud ", " divisor ") + ")");
}

void exemptPercentStep(const Figures& f, Writer& w) {
  w.item("exempt share of labour income: Prf:Exn_Sem " +
         f.get(" VerPorcExc Prf:Exn_Sem ", " Prf:Exn_Sem ") + " %");
}

void healthStep(const Figures& f, Writer& w) {
  w.item("mandatory health of the period (group " +
         f.get(" DED_SAL Deduciones Salud ", " de Agrupacion ") +
         "): " + f.get(" DED_SAL Deduciones Salud ", " wDedsld$ ") + "; not income");
  w.item("a month: " + f.getLast(" Despues de REV_DENOM ", " wDedsld$ ") +
         " (divided by Denom_3$ " + f.getLast(" Despues de REV_DENOM ", " divisor ") + ")" +
         (f.has(" PUT EMPV ") || f.has(" ADD EMPV ")
              ? "; a normal run stores it in the employee variable " +
                    f.get(" INICIA ACTUALIZA_VARI ", " Prf:VaribSldObl ") +
                    " (not in this explanation run)"
              : ""));
}

void workerVariablesStep(const Figures& f, Writer& w) {
  std::string total = " Total Deducible ";
  // prepaid health
  {
    std::string asked = f.get(" TOPE SALUD, DedSld$ ", " DedSld$ ");
    std::string allowed = f.get(total, " Salud ");
    std::string cap = f.getLast("Variable de Salud  ", " TopSalud ");
    if (!f.has(" TOPE SALUD, DedSld$ "))
      w.item("prepaid health: none declared -> " + allowed);
    else
      w.item("prepaid health (variable " + f.get(" VARIABLE SALUD ", " VARIABLE SALUD ") + ", " +
             f.get(" VARIABLE SALUD ", " VALOR ") + " a month): " + asked +
             " for the period, cap " + cap + " (" + f.get(" Nuevo TopSalud ", " Nuevo TopSalud ") +
             " UVT) -> " + allowed +
             (f.has("Variable de Salud despues de Tope") ? " (the cap bound)" : ""));
  }
  // housing interest
  {
    std::string asked = f.get(" TOPE DE VIVIENDA, DedViv$ ", " DedViv$ ");
    std::string cap = f.getLast(" TOPE DE VIVIENDA, DedViv$ ", " RetTopViv ");
    if (!f.has(" TOPE DE VIVIENDA, DedViv$ "))
      w.item("housing-loan interest: none declared -> " + f.get(total, " Vivienda "));
    else
      w.item("housing-loan interest (variable " +
             f.get(" VARIABLE VIVIENDA ", " VARIABLE VIVIENDA ") + ", " +
             f.get(" VARIABLE VIVIENDA ", " VALOR ") + " a month): " + asked +
             " for the period, cap " + cap + " (" +
             f.get(" TOPE DE VIVIENDA, DedViv$ ", " RetTopViv ", " DENOM_2$ ") + " UVT) -> " +
             f.get(total, " Vivienda ") +
             (lowered(asked, f.get(total, " Vivienda ")) ? " (the cap bound)" : ""));
  }
  // dependents
  {
    std::string asked = f.get("Variable de Dependientes  ", " Dependientes ");
    if (!f.has("Variable de Dependientes  "))
      w.item("dependents: none declared -> " + f.get(total, " Dependiente "));
    else
      w.item("dependents (variable " + f.get(" VARIABLE DEPENDIENTES ", " VARIABLE DEPENDIENTES ") +
             ", value " + f.get(" VARIABLE DEPENDIENTES ", " Valor ") + "): " + asked +
             " (PorcDep " + f.get("Variable de Dependientes  ", " PorcDep ") +
             " of the gross income " + f.get("Variable de Dependientes  ", " Ingresos brutos ") +
             "), cap " + f.getLast("Variable de Dependientes  ", " TopDepend ", " valor uvt ") +
             " (" + f.get(" Nuevo TopDepend ", " Nuevo TopDepend ") + " UVT) -> " +
             f.get(total, " Dependiente ") +
             (lowered(asked, f.get(total, " Dependiente ")) ? " (the cap bound)" : ""));
  }
  w.item("student-loan interest (ICETEX): " + f.get(total, " DedIcetex$ "));
  w.item("declared deductions allowed, total: " + f.text(total, "Total Deducible ", " Salud "));
}

void exemptStep(const Figures& f, Writer& w) {
  w.item("base of the exempt share (Rpt:BaseExc): " +
         f.text(" Base Calcular Exento ", "Base Calcular Exento ", " Devengados ") +
         " = income less contributions and deductions");
  std::string amount = f.get(" CalculaSalExc Exento ", " Exento ");
  w.item(f.get(" CalculaSalExc Exento ", " % exento ") + " of the base: " + amount);
  if (f.has(" ExentoAcu W_VlrExc$ "))
    w.item("the exempt group (RetAgrupaExenta) replaces it: " +
           f.get(" ExentoAcu W_VlrExc$ ", " W_VlrExc$ "));
  std::string cap = f.get(" Rpt:BaseExc ", " PrfTopeExn ");
  std::string monthly = f.getLast(" RetTopeExn ", " RetTopeExn ", " RetVlrUVT ");
  std::string split = f.has(" PrfTopeExn1 ")
                          ? " (split at the cut date PrfFechaCorteE: " +
                                f.getLast(" PrfTopeExn1 ", " PrfTopeExn1 ") + " + " +
                                f.getLast(" PrfTopeExn1 ", " PrfTopeExn2 ") + ")"
                          : "";
  w.item("cap: " + monthly + " a month x Denom_4$ " + f.get(" Rpt:BaseExc ", " Denom_4$ ") + " = " +
         cap + split);
  std::string allowed = f.get(" Fin CalculaSalExc Exento Total ", " Exento Total ");
  if (allowed == "-") allowed = amount;
  w.item("exempt income allowed (SalExcento$): " + allowed +
         (f.has(" Fin CalculaSalExc Exento Total ")
              ? (lowered(amount, allowed) ? " (the cap bound)" : " (the cap did not bind)")
              : " (base not positive: no cap)"));
}

void overallCapStep(const Figures& f, Writer& w) {
  w.item("income net of mandatory contributions and research (w_Base_Vorg$): " +
         f.get(" Base tope deducciones w_Base_Vorg$ ", " w_Base_Vorg$ "));
  std::string total = f.text(" Total Deducciones ", "Total Deducciones ", " Deducciones sin tope ");
  w.item("deductions and exempt income, total (Rpt:TotalDeduc): " + total);
  if (!f.has("TOPDED$ ", " Prf:ProcDed ")) {
    w.item("Prf:ProcDed " + f.get("--TOPE_DEDUCC Prf:ProcDed ", " Prf:ProcDed ") +
           ": no overall cap");
  } else {
    w.item("cap " + f.get("--TOPE_DEDUCC Prf:ProcDed ", " Prf:ProcDed ") +
           " % of w_Base_Vorg$: " + f.get("TOPDED$ ", "TOPDED$ ", " Prf:ProcDed "));
    w.item("cap TopDedF " + f.get("Rpt:TotalDeduc ", " TopDedF ", " valor uvt ") +
           " UVT: " + f.get("1. Tope Deduciones Salario TOPDED$ ", " TopDedF ") +
           (f.has("Ret:TopDedF ") ? " (replaced by the money amount Ret:TopDedF)" : ""));
    std::string capF = f.get("3. Tope deducciones Finales TOPDED$ ", "TOPDED$ ");
    w.item("overall cap TOPDED$: " + capF +
           (f.has("Tope deducciones Finales despues Maximo por UVT")
                ? " (the UVT cap is the lower)"
                : " (the percentage cap is the lower)"));
    // The line "Rpt:TotalDeduc ... TOPDED$ ..." is written only when the cap lowers the total.
    // The total as it entered the cap and as the cap left it.
    std::string before = f.text("--TOPE_DEDUCC Prf:ProcDed ", " Rpt:TotalDeduc ", " w_Base_Vorg$ ");
    const std::string* last = f.log.last("Rpt:TotalDeduc ", " TOPDED$ ");
    std::string after =
        last != nullptr ? between(*last, "Rpt:TotalDeduc ", " TOPDED$ ").value_or("-") : before;
    w.item(lowered(before, after) ? "the overall cap bound: the total becomes " + after
                                  : "the overall cap did not bind: the total stays " + before);
  }
  w.item("base of the period (Rpt:Base_grav): " +
         f.text("Rpt:Base_grav final ", "Rpt:Base_grav final ", " w_Base_Vorg$ ") +
         " = w_Base_Vorg$ - " + f.text("Rpt:Base_grav final ", " - Rpt:TotalDeduc ", " Denom_1$ "));
}

void taxStep(const Figures& f, Writer& w) {
  const std::string a = " wBaseconvertir$ ";
  w.item("base of the month (wBaseconvertir$): " + f.get(a, " wBaseconvertir$ ") + " = " +
         f.text(a, " Rpt:Base_grav ", " Denom_1$ ") + " / Denom_1$ " + f.get(a, " Denom_1$ "));
  const std::string b = " Base de Tabla ";
  w.item("base in UVT (wBaseTabla$): " + f.get(b, " Base de Tabla ") + " = base of the month / " +
         f.get(b, " RetVlrUVTDiv ") + ", rounded to 0.01");
  std::string found = f.get(b, " w_TImp# ");
  if (number(found) > 0) {
    const std::string c = " Base de Tabla ";
    w.item("table class " + f.get(b, " PRF:Clase_TImp ") + ", row: rate " +
           f.get(" Ubica_RFT ", " Variable 1 Tabla ") + " %, " +
           f.get(c, " Descuento UVT ", " Tasa Marginal ") + " UVT subtracted, " +
           f.get(c, " Adicion UVT ", " Tasa Marginal ") + " UVT added");
    w.item("tax in UVT (Impuesto$): " + f.get(c, " Impuesto$ ", " Tasa Marginal ") + " = (" +
           f.get(b, " Base de Tabla ") + " - " + f.get(c, " Descuento UVT ", " Tasa Marginal ") +
           ") x " + f.get(c, " Tasa Marginal ", " Tasa Marginal ") + " + " +
           f.get(c, " Adicion UVT ", " Tasa Marginal "));
    w.item("new percentage: " + f.get(" Ubica_RFT % Retencion ", " % Retencion ") +
           " = tax / base x 100 (" + f.get(c, " Tarifa ", " Tasa Marginal ") +
           ", shown with two decimals)");
  } else {
    w.item("no row of the table class " + f.get(b, " PRF:Clase_TImp ") +
           " covers the base: new percentage " + f.get(" Ubica_RFT % Retencion ", " % Retencion "));
  }
}

void resultStepText(const Figures& f, Writer& w, const Explanation& e) {
  std::ostringstream p;
  p << "previous percentage (EMP:Porc_Ret) ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", e.previousPercent);
  p << buf << ", new percentage " << f.get(" Despues de politica ", " % Ret Actual ")
    << ", procedure before " << f.get(" Despues de politica ", " Procedimiento anterior ");
  w.item(p.str());
  if (f.has(" POR A RetSinActEMP ") || f.has(" RetSemPm1Ps4 Por E "))
    w.item("procedure-1 rule RetSemPm1Ps4 " + f.get(" Despues de politica ", " RetSemPm1Ps4 ") +
           " applied: shown percentage " + f.getLast(" PARA ACTUALIZAR EMP ", " RPT:RFTE_ACT ") +
           ", procedure " + f.getLast(" PARA ACTUALIZAR EMP ", " LOC:PROCEDIMTO2 "));
  if (e.wouldStore)
    w.item("a normal run stores " + f.getLast(" ACTUALIZANDO EMP ", " RPT:RFTE_ACT ") +
           " and procedure 2 in the employee record; this explanation run stored nothing");
  else
    w.item("a normal run does not update the employee record (RetSinActEMP " +
           f.getLast(" PARA ACTUALIZAR EMP ", " RetSinActEMP ") + ", RetSinActEMPOrg " +
           f.getLast(" PARA ACTUALIZAR EMP ", " RetSinActEMPOrg ") + ")");
}

std::vector<std::string> splitBars(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
    parts.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  return parts;
}

std::string trimmedText(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : clip(s.substr(a));
}

}  // namespace

std::string explanationText(const ExplainRequest& request, const Explanation& e) {
  Writer w;
  TraceLog log(e.lines);
  auto& out = w.stream();
  out << "Explanation of employee " << clip(request.employee) << ": concept "
      << clip(request.conceptCode) << ", period "
      << (request.from > 0 ? isoDate(request.from) : std::string("(none)")) << " to "
      << (request.to > 0 ? isoDate(request.to) : std::string("(none)"));
  std::string uvt = log.word(" RetVlrUVT ", " RetVlrUVT ");
  out << ", year " << log.word(" RetVlrUVT ", " SYF:ANO ") << ", UVT " << (uvt.empty() ? "-" : uvt)
      << "\n";
  out << "An explanation run: nothing was updated (employee record, employee variables); no export "
         "file was left; its log lines stay in RRU between the lines \" EXPLICACION\" and \" FIN "
         "EXPLICACION\".\n";
  if (!e.blockedWrites.empty())
    out << "Note: " << e.blockedWrites.size()
        << " write(s) of the run were refused by the explanation run (a step that does not honour "
           "the explanation mark).\n";

  if (e.calculated) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "\nNew withholding percentage %.2f (previous %.2f)",
                  e.newPercent, e.previousPercent);
    out << buf
        << (e.wouldStore ? "; a normal run stores it.\n"
                         : "; a normal run does not store it (see the result below).\n");
  }
  if (!e.calculated) {
    out << "\nNot calculated: " << skipText(e.skip, log);
    if (e.skip == SkipReason::NotSelected && !e.notSelectedWhy.empty())
      out << "; " << e.notSelectedWhy;
    out << ".\n";
  }

  // The figures of each step, in the order the procedure runs them.
  using StepText = void (*)(const Figures&, Writer&);
  static constexpr struct {
    int kind;
    StepText text;
  } kStepTexts[] = {
      {kEmployee, employeeStep},
      {kDenominators, denominatorStep},
      {kIncome, incomeStep},
      {kBonus, bonusStep},
      {kContributions, contributionsStep},
      {kVoluntaryCap, voluntaryCapStep},
      {kHealthGroup, healthGroupStep},
      {kExemptPercent, exemptPercentStep},
      {kHealth, healthStep},
      {kWorkerVariables, workerVariablesStep},
      {kExempt, exemptStep},
      {kOverallCap, overallCapStep},
      {kTaxTable, taxStep},
  };
  for (const TraceStep& step : traceSteps(log)) {
    TraceLog stepLog(step.lines);
    Figures f{stepLog};
    bool shown = false;
    for (const auto& t : kStepTexts) {
      if (t.kind != step.kind) continue;
      w.title(step.title);
      t.text(f, w);
      shown = true;
    }
    if (step.kind == kResult) {
      w.title(step.title);
      resultStepText(f, w, e);
      shown = true;
    }
    // Set-up and end of the run have no figures of the employee: lines only.
    if (!shown && request.raw) w.title(step.title);
    if (request.raw) w.raw(step.lines);
  }

  if (!e.exportLine.empty()) {
    w.title("Export line (as a normal run writes it)");
    std::vector<std::string> names = splitBars(e.exportHeader), values = splitBars(e.exportLine);
    for (std::size_t i = 0; i < values.size(); ++i)
      w.item((i < names.size() ? trimmedText(names[i]) : std::to_string(i + 1)) + ": " +
             trimmedText(values[i]));
    w.item("the line: " + e.exportLine);
  }
  // The employee code asked for and the texts of the run come from the
  // database: what is not UTF-8 is shown as U+FFFD.
  return validUtf8(out.str());
}

}  // namespace srfs4::app
