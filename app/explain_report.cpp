// The text of an explanation, read from the figures the explanation run left
// for its one employee: for each step the employee went through, its figures
// by name and what they mean (which cap bound, why a denominator is
// proportional), then the result, the export line and the parameters of the
// concept; for a skipped employee, the rule that passed it by. A blank value
// is printed blank. With --raw each step's own log lines follow its figures.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/explain.h"
#include "core/daynum.h"
#include "core/decimal.h"
#include "core/picture.h"
#include "core/text.h"
#include "host/host.h"
#include "step/parameter_table.h"

namespace srfs4::app {

namespace {

// ---- How figures are written ----

std::string trimLeft(std::string_view s) {
  // Only spaces are skipped. For an empty or all-blank text the search returns npos, and
  // substr(npos) would throw, so that case gives an empty string.
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

// Money: thousands grouped, cents only when there are any ("1,234,567",
// "3,447,955.33").
std::string money(double v) {
  // NaN and infinities, such as the result of a division by zero, print as "0" instead of reaching
  // picture().
  if (!std::isfinite(v)) return "0";
  // Rounding comes before the test for cents, so 1234566.999 becomes 1234567.00 and prints as
  // "1,234,567", without ".00".
  const double cents = roundHalfAway(v, 2);
  // The tolerance of half a cent absorbs binary rounding noise, while a real 0.01 is still larger
  // than it and keeps its cents.
  const bool whole = std::fabs(cents - std::round(cents)) < 0.005;
  return clip(trimLeft(picture(cents, whole ? "n-20" : "n-23.2")));
}

// A count or a rate: up to four decimals, no grouping, no trailing zeros.
std::string number(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  // Four decimals are written every time, so the stripping below stops at the point: 100 becomes
  // "100.0000", then "100.", then "100". Without the point the loop would eat the zeros of 100
  // itself.
  std::snprintf(buf, sizeof buf, "%.4f", roundHalfAway(v, 4));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A negative value that rounds to zero can leave "-0" after the stripping; the sign is dropped
  // here.
  return s == "-0" ? "0" : s;
}

// A day number as the report shows dates; blank for no date.
std::string date(double day) {
  // The cast drops any fraction of a day; zero and negative numbers count as no date.
  const auto d = static_cast<int32_t>(day);
  return d > 0 ? pictureDate(d, "d6.") : std::string();
}

// A text value: trailing blanks removed (a blank value stays blank).
std::string text(std::string_view v) { return clip(v); }

// A figure held as a picture text (RPT:), as a number.
std::string pictured(const std::string& value, const char* pic) {
  // pic has to describe the layout the text was written in, because unpicture reads the value back
  // through it before money() formats it again.
  return money(unpicture(value, pic));
}

// Turns the run's verdict on a cap into words. Callers with several caps in play pass their own
// bound wording and keep the default for a cap that did not bind.
std::string boundWords(const CapUse& c, const char* bound = "the cap bound",
                       const char* notBound = "the cap did not bind") {
  return c.bound() ? bound : notBound;
}

// Collects the whole report in one stream, so titles, items and log lines appear in the order of
// the calls. The raw flag is fixed at construction.
class Writer {
 public:
  explicit Writer(bool raw) : raw_(raw) {}
  void title(const std::string& t) { out_ << "\n" << t << "\n"; }
  void item(const std::string& t) { out_ << "  " << t << "\n"; }
  // The log lines of the steps of these kinds (with --raw).
  void lines(const std::vector<TraceStep>& steps, std::initializer_list<int> kinds) {
    // Testing the flag here lets the callers ask for log lines after each section without checking
    // --raw themselves.
    if (!raw_) return;
    // The outer loop runs over the steps, so blocks keep the order of the log and not that of the
    // kinds; a kind logged twice gives two blocks.
    for (const TraceStep& s : steps)
      for (int k : kinds)
        if (s.kind == k) {
          out_ << "  log lines of this step:\n";
          for (const std::string& l : s.lines) out_ << "    | " << l << "\n";
        }
  }
  // Gives explanationText the same buffer for its free-form header, so that text and later items
  // stay in sequence.
  std::ostringstream& stream() { return out_; }

 private:
  bool raw_;
  std::ostringstream out_;
};

// ---- The steps ----

// How PROPDENO turned a policy denominator into a proportional one.
std::string proportionalRule(const std::string& prop, const std::string& calendar) {
  // Trailing blanks and letter case do not matter: "p " is treated as "P".
  std::string p = upper(clip(prop));
  // Calendar J is tested first and outranks the RetDen1Prop variants: with J, PM or PC gets the "/
  // 365" wording, and only P is told apart.
  if (upper(clip(calendar)) == "J")
    return p == "P" ? "calendar J, RetDen1Prop P: days / 30"
                    : "calendar J: days x policy months / 365";
  if (p == "P") return "RetDen1Prop P: days x policy months / 360";
  // PM and PC differ only in their threshold. With 345 days and policy months 13, the PM wording
  // gives 345 x 13 / 360 = 12.46, while under PC 345 does not exceed 359 and 345 / 30 = 11.5
  // applies.
  if (p == "PM")
    return "RetDen1Prop PM: days x 13 / 360 when the policy says 13 and the days exceed 330, else "
           "days / 30";
  if (p == "PC")
    return "RetDen1Prop PC: days x 13 / 360 when the policy says 13 and the days exceed 359, else "
           "days / 30";
  return "RetDen1Prop blank or other: the months worked, days / 30";
}

// How far the employee got: the steps after a skip rule did not run.
bool reached(const Run& r, SkipRule rule) {
  const SkipRule skip = r.decisions.skip;
  if (skip == SkipRule::None) return true;
  // The rules in the order the loop applies them.
  const SkipRule order[] = {SkipRule::HiredAfter, SkipRule::NotPaidHere, SkipRule::Procedure1,
                            SkipRule::TooFewDays, SkipRule::NoIncome};
  // Whichever comes first in the order, the rule asked about or the rule that stopped the
  // employee, decides. The first test precedes the second so that the stopping rule itself counts
  // as reached: after a TooFewDays skip, Procedure1 and TooFewDays give true and NoIncome gives
  // false.
  for (SkipRule s : order) {
    if (s == rule) return true;
    if (s == skip) return false;
  }
  // Arrived at only when neither rule is in the list; the answer is then that the step was
  // reached.
  return true;
}

// Prints the figures in the order in which the skip rules apply and returns at the first rule not
// reached, so no figure is shown for a check that did not run. A new rule needs its place both
// here and in the order list of reached().
void employeeStep(Run& r, Writer& w) {
  w.item("name: " + text(r.EMP.Apellidos) + " " + text(r.EMP.Nombres));
  // The procedure comes from LOC:PROCEDIMTO, and from the employee record while that is empty.
  w.item("hired " + date(r.EMP.F_ANTIGUEDAD) + ", withholding procedure " +
         text(r.LOC.PROCEDIMTO.empty() ? r.EMP.Procedimto : r.LOC.PROCEDIMTO) +
         ", period ending " + date(r.LOC.F_FIN));
  // Three outcomes are worded apart: history switched off, history that adds days to the window,
  // and history consulted without a period that counts.
  const bool history = sameText(r.Ret_VerEMR, "S");
  w.item("employment history (Ret:VerEMR " + text(r.Ret_VerEMR) + "): " +
         (!history ? std::string("not consulted")
          : r.wb.DiaMulR > 0
              ? number(r.wb.DiaMulR) + " days of earlier employment periods count in the window"
              : std::string("no earlier employment period counts in the window")));
  // An employee stopped by HiredAfter leaves here, with name, dates and history printed but none
  // of the later parameters.
  if (!reached(r, SkipRule::NotPaidHere)) return;
  w.item("calculated elsewhere? PRf:NPAG " + text(r.PRf_NPAG));
  if (!reached(r, SkipRule::Procedure1)) return;
  w.item("procedure-1 rules: RetSemPm1Ps4 " + text(r.RetSemPm1Ps4) + ", RetSinActEMP as read " +
         text(r.RetSinActEMPOrg) + ", RettopProc1 " + number(r.RettopProc1) + " days");
  if (!reached(r, SkipRule::TooFewDays)) return;
  w.item("days of service (360-day count) from the hire date to the end of the period: " +
         number(r.LOC.DIASLAB));
  // A minimum of zero or less means that no minimum applies, so the line is left out.
  if (r.RteTopDias > 0)
    w.item("minimum days in the period RteTopDias " + number(r.RteTopDias) +
           ": the employee has " + number(r.wb.daysInWindow) + " from " + date(r.wb.F_I));
}

void denominatorStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  w.item("policy months: RetSemDenB " + number(r.PrfDenomina_1) + ", RetSemDenP " +
         number(r.PrfDenomina_2) + ", RetSemDenS " + number(r.PrfDenomina_3) + ", RetSemDenD " +
         number(r.PrfDenomina_4) + "; RetDen1Prop " + text(r.PrfDen1Prop) + ", calendar Prf:TipCld " +
         text(r.Prf_TipCld));
  // The flag MOVDEN set by the run decides the wording; the two dates printed beside it are not
  // compared again here.
  const bool proportional = r.LOC.MOVDEN == 1;
  if (proportional)
    w.item("proportional: hired " + date(r.EMP.F_ANTIGUEDAD) + ", after the period start " +
           date(r.LOC.F_INI) + " (" + proportionalRule(r.PrfDen1Prop, r.Prf_TipCld) + ")");
  else
    w.item("not proportional: hired " + date(r.EMP.F_ANTIGUEDAD) + ", not after the period start " +
           date(r.LOC.F_INI) + ", so the policy months stand");
  // One row for each denominator, with the days it was prorated from. Denom_3$ is missing on
  // purpose of layout: healthStep prints it beside the amount it divides.
  const struct {
    const char* name;
    double value;
    double days;
    const char* use;
  } denominators[] = {
      {"Denom_1$", wb.Denom_1, static_cast<double>(r.LOC.DIASDEN1),
       "months of the salary base: the period's base is divided by it"},
      {"Denom_2$", wb.Denom_2, static_cast<double>(r.LOC.DIASDEN2),
       "months of contributions and declared deductions, for their caps"},
      {"Denom_4$", wb.Denom_4, static_cast<double>(r.DIASDEN4), "months of the exempt-income cap"},
  };
  // The days are added only in the proportional case, because otherwise the policy months stand
  // and the days explain nothing.
  for (const auto& d : denominators)
    w.item(std::string(d.name) + " " + number(d.value) + "  (" + d.use + ")" +
           (proportional ? ": " + number(d.days) + " days" : std::string()));
  w.item("absence days in the window (group RteAgrup_Cpt_Au " + text(r.RteAgrup_Cpt_Au) + "): " +
         number(wb.wDiaAus) +
         (wb.wDiaAus > 0 ? ", the denominators are reduced in proportion" : ""));
  // The two partial denominators are shown only when a cut-off date is set.
  if (r.PrfFechaCorte > 0)
    w.item("cut-off date RetFechaCorte " + date(r.PrfFechaCorte) + ": Denom11$ " +
           number(wb.Denom11) + " before it, Denom12$ " + number(wb.Denom12) + " after it");
}

void incomeStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  // LOC:BASEVLR holds the income after the bonus step took its deduction off.
  const double beforeBonus = r.LOC.BASEVLR + wb.wDedTIK;
  w.item("salary group RetSemBas " + text(r.RetSemBas) + " from " + date(wb.F_I) + " to " +
         date(r.LOC.F_FIN));
  w.item("second group RetAgrupa_2 " + text(r.RetAgrupa_2) + ": W_VLRAG2$ " + money(wb.W_VLRAG2) +
         " a month");
  w.item("earned-income group RetSemDev " + text(r.RetSemDev) + ": W_VLRAGDEV$ " +
         money(wb.W_VLRAGDEV) + "; interest group RetAgrupa_Int " + text(r.RetAgrupa_Int) +
         ": W_VLRAGint$ " + money(wb.W_VLRAGint));
  if (wb.integralShare > 0)
    w.item("integral salary: the benefit share of " + number(wb.integralShare) +
           " % is not income");
  // Example: if 9,500,000 is left in LOC:BASEVLR after a bonus deduction of 500,000, this line
  // shows 10,000,000 and bonusStep then shows 9,500,000.
  w.item("income of the period (LOC:BASEVLR): " + money(beforeBonus));
}

void bonusStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  w.item("bonus group RetAgTik " + text(r.RetAgTik) + ": bonus deduction wDedTIK$ " +
         money(wb.wDedTIK));
  // Needs both a bonus group and a positive divisor; otherwise only the deduction itself is
  // printed, without caps.
  if (!blank(r.RetAgTik) && wb.DivisorTiket > 0)
    w.item("caps of the bonus: months DivisorTiket$ " + number(wb.DivisorTiket) +
           " (RetTipDivTik " + text(r.RetTipDivTik) + "), base cap TopBase$ " + money(wb.TopBase) +
           " (" + text(r.RetSalTopeBas) + "), bonus cap TopTik$ " + money(wb.TopTik) + " (" +
           text(r.RetSalTopeTik) + ")");
  w.item("income after the bonus deduction: " + money(r.LOC.BASEVLR));
  // This is the last step printed for an employee skipped by NoIncome, so the reason for stopping
  // is given here as well as in the heading of the report.
  if (r.decisions.skip == SkipRule::NoIncome)
    w.item("no positive income: the employee is marked in error (ERR# " + number(wb.ERR) +
           ") and the calculation stops here");
}

void contributionsStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const CapUse& pct = r.decisions.voluntaryPercent;
  // With the percentage cap applied, the amount asked for before the cap is shown, so that the cap
  // line below starts from it; without the cap, wDedObl$ is the figure.
  w.item("voluntary pension and AFC (group RetSemPen " + text(r.RetSemPen) + "): " +
         money(pct.applied ? pct.asked : wb.wDedObl));
  w.item("mandatory pension and solidarity fund (group RetDed_STP " + text(r.RetDed_STP) + "): " +
         money(wb.WdedSTP) + " (not income, no cap)");
  // Reads as percent, base, cap and allowed amount. For example, 30 % of 10,000,000 = 3,000,000,
  // and a request of 4,000,000 ends at 3,000,000 with the cap reported as bound.
  if (pct.applied)
    w.item("cap of voluntary savings: PRF:Prc_Obl " + number(r.PRF.Prc_Obl) + " % of " +
           money(wb.BASEVLR) + " = " + money(pct.cap) + " -> " + money(pct.allowed) + " (" +
           boundWords(pct, "the percentage cap bound") + ")");
  else
    w.item("no percentage cap (RetTopeDedObl " + text(r.RetTopeDedObl) + ", PRF:Prc_Obl " +
           number(r.PRF.Prc_Obl) + ")");
}

void voluntaryCapStep(Run& r, Writer& w) {
  const CapUse& c = r.decisions.voluntaryUvt;
  w.item("voluntary pension and AFC before the cap: " + money(c.asked));
  // A positive PrfFechaCorteE means the cap is an amount of money; otherwise it is a number of UVT
  // times the UVT value. The product is not worked out here: c.cap is printed as the run left it,
  // and 3800 is shown as the factor when TopDed is not positive.
  if (r.PrfFechaCorteE > 0)
    w.item("cap: the money amount Ret:TopDed " + money(c.cap) + " (PrfFechaCorteE " +
           date(r.PrfFechaCorteE) + ")");
  else
    w.item("cap in UVT: TopDed " + number(r.TopDed > 0 ? r.TopDed : 3800) + " UVT x " +
           money(r.RetVlrUVT) + " = " + money(c.cap));
  w.item("voluntary pension and AFC allowed: " + money(c.allowed) + " (" +
         boundWords(c, "the UVT cap bound") + ")");
}

void healthGroupStep(Run& r, Writer& w) {
  w.item("health contributions shown in the trace (group PrfAgr_Ded_Sl " + text(r.PrfAgr_Ded_Sl) +
         "): " + money(r.wb.wDed) + "; they enter no result");
}

void exemptPercentStep(Run& r, Writer& w) {
  w.item("exempt share of labour income: Prf:Exn_Sem " + number(r.PRF.Exn_Sem) + " %");
}

// Also needs the Explanation, so it does not fit the Step pointer type and explanationText calls
// it outside its tables.
void healthStep(Run& r, Writer& w, const Explanation& e) {
  const WorkBlock& wb = r.wb;
  // BASESAL is report text, not a number, so it goes through pictured() with its own layout.
  w.item("mandatory health (group PrfAgrup_Cpt_Sl " + text(r.PrfAgrup_Cpt_Sl) + ") from " +
         date(r.Prf_Fechaini) + " to " + date(r.Prf_Fechafin) + ": of the period " +
         pictured(r.RPT.BASESAL, "n-14.2b") + "; not income");
  const CapUse& cap = r.decisions.health;
  if (cap.applied)
    w.item("cap RetTopeSalud x Denom_3$ = " + money(cap.cap) + " -> " + money(cap.allowed) + " (" +
           boundWords(cap) + ")");
  w.item("a month: " + money(wb.wDedsld) + " (months Denom_3$ " + number(wb.Denom_3) + ")");
  // The variable name is empty when the run chose none, and then nothing is said about storing.
  if (!r.decisions.healthVariable.empty())
    w.item("a normal run stores it in the employee variable " + r.decisions.healthVariable +
           (e.calculated ? " (not in this explanation run)" : ""));
}

// One declared deduction with its cap.
void declared(Run& r, Writer& w, const char* what, int variable, double allowed,
              const CapUse& cap, const std::string& capWords) {
  // A number of zero or less means the policy names no variable, so this returns before LEERVRBTRB
  // is called with it.
  if (variable <= 0) {
    w.item(std::string(what) + ": no worker variable (number " + number(variable) + ")");
    return;
  }
  // The worker variable as the run read it (the host keeps the employee's).
  std::string t = std::string(what) + " (variable " + number(variable) + ", value " +
                  money(LEERVRBTRB(r, variable)) + "): ";
  // Both conditions are needed: an applied cap is still explained when it leaves nothing, and an
  // uncapped positive amount is printed alone by the last branch.
  if (!cap.applied && allowed <= 0) {
    w.item(t + "none declared");
    return;
  }
  // Example: 900,000 asked with a cap of 600,000 prints "900,000 for the period, cap 600,000 ->
  // 600,000 (the cap bound)", with the source of the cap after its amount.
  if (cap.applied)
    t += money(cap.asked) + " for the period, cap " + money(cap.cap) + capWords + " -> " +
         money(cap.allowed) + " (" + boundWords(cap) + ")";
  else
    t += money(allowed);
  w.item(t);
}

void workerVariablesStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const EmployeeDecisions& d = r.decisions;
  // With a cut-off date the caps come from other parameters, so this flag picks the parameter name
  // shown next to the cap.
  const bool split = r.PrfFechaCorteE > 0;
  declared(r, w, "prepaid health", r.PRF.Vrb_Sld, wb.DedSld, d.prepaidHealth,
           split ? " (Ret:TopSalud)" : " (TopSalud, UVT for the period)");
  declared(r, w, "housing-loan interest", r.PRF.N_Var_Trab, wb.DedViv, d.housing,
           split ? " (Ret:TopViv)" : " (RetTopViv, UVT for the period)");
  declared(r, w, "dependents", r.PRF.Vrb_Dep, wb.DedDep, d.dependents,
           split ? " (Ret:TopDepend)" : " (TopDepend)");
  // PorcDep is held as a fraction, so 0.1 prints as 10 %.
  if (r.PRF.Vrb_Dep > 0 && wb.DedDep > 0)
    w.item("  dependents: PorcDep " + number(r.PorcDep * 100) + " % of the gross income " +
           money(r.LOC.ING_BRUT));
  declared(r, w, "student-loan interest (ICETEX)", r.PRF.Vrb_Icetex, wb.DedIcetex, d.icetex,
           " (RetTopIcetex)");
  w.item("research (variable " + number(r.PRF.Vrb_Invest) + "): " + money(wb.DedInvest));
  // Research is left out of this sum and has its own line above; overallCapStep counts it in the
  // base instead, as an amount already taken off.
  w.item("declared deductions allowed, total: " +
         money(wb.DedSld + wb.DedViv + wb.DedDep + wb.DedIcetex));
}

void exemptStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const CapUse& cap = r.decisions.exempt;
  w.item("base of the exempt share (Rpt:BaseExc): " + pictured(r.RPT.BaseExc, "n15") +
         " = income less contributions and deductions");
  // wPrcExn is a fraction, so 0.25 prints as 25 %. The amount before the cap is shown if there was
  // a cap, else the final SalExcento$.
  w.item(number(wb.wPrcExn * 100) + " % of the base: " + money(cap.applied ? cap.asked : wb.SalExcento));
  if (wb.W_VlrExc > 0) w.item("the exempt group RetAgrupaExenta replaces it: " + money(wb.W_VlrExc));
  // Without a cap the remaining fields of CapUse explain nothing, so the step ends here;
  // everything below relies on an applied cap.
  if (!cap.applied) {
    w.item("exempt income allowed (SalExcento$): " + money(wb.SalExcento) +
           " (base not positive: no cap)");
    return;
  }
  // With a cut-off date the cap is the sum of two parts. Otherwise the monthly figure is worked
  // back from the total: a cap of 120,000,000 with Denom_4$ 12 shows 10,000,000 a month. A zero
  // denominator is replaced by 1 to avoid dividing by zero.
  if (r.PrfFechaCorteE > 0)
    w.item("cap split at the cut-off date PrfFechaCorteE " + date(r.PrfFechaCorteE) + ": " +
           money(r.PrfTopeExn1) + " + " + money(r.PrfTopeExn2) + " = " + money(cap.cap));
  else
    w.item("cap: " + money(cap.cap / (wb.Denom_4 != 0 ? wb.Denom_4 : 1)) + " a month x Denom_4$ " +
           number(wb.Denom_4) + " = " + money(cap.cap));
  w.item("exempt income allowed (SalExcento$): " + money(cap.allowed) + " (" + boundWords(cap) +
         ")");
}

void overallCapStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const EmployeeDecisions& d = r.decisions;
  w.item("income net of mandatory contributions and research (w_Base_Vorg$): " +
         money(wb.w_Base_Vorg));
  // When no overall cap was applied, the total is read from the report text; otherwise it comes
  // from the recorded cap decision, which holds the amount before the cap.
  if (!d.overall.applied) {
    w.item("deductions and exempt income, total (Rpt:TotalDeduc): " +
           pictured(r.RPT.TOTALDEDUC, "n15"));
    w.item("Prf:ProcDed " + number(r.Prf_ProcDed) + ": no overall cap");
  } else {
    w.item("deductions and exempt income, total (Rpt:TotalDeduc): " + money(d.overall.asked));
    w.item("cap Prf:ProcDed " + number(r.Prf_ProcDed) + " % of w_Base_Vorg$: " +
           money(d.overallPercentCap));
    // TopDedF is already money in both cases. The UVT count is derived by dividing it: 52,000,000
    // with a UVT of 40,000 shows 1300 UVT. A UVT value that is not positive shows 0 instead of
    // dividing.
    w.item(r.PrfFechaCorteE > 0
               ? "cap: the money amount Ret:TopDedF " + money(r.TopDedF)
               : "cap TopDedF " + number(r.RetVlrUVT > 0 ? r.TopDedF / r.RetVlrUVT : 0) +
                     " UVT: " + money(r.TopDedF));
    // Two caps compete, the percentage one and TopDedF. The flag recorded by the run tells which
    // was lower; they are not compared again here.
    w.item("overall cap TOPDED$: " + money(d.overall.cap) +
           (d.overallByUvt ? " (the UVT cap is the lower)" : " (the percentage cap is the lower)"));
    w.item(d.overall.bound() ? "the overall cap bound: the total becomes " + money(d.overall.allowed)
                             : "the overall cap did not bind: the total stays " +
                                   money(d.overall.asked));
  }
  // Printed with or without an overall cap, since taxStep starts from this same figure.
  w.item("base of the period (Rpt:Base_grav): " + pictured(r.RPT.BASE_GRAV, "n15"));
}

void taxStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  w.item("base of the month (wBaseconvertir$): " + money(wb.wBaseconvertir) + " = " +
         pictured(r.RPT.BASE_GRAV, "n15") + " / Denom_1$ " + number(wb.Denom_1));
  w.item("base in UVT (wBaseTabla$): " + number(wb.wBaseTabla) + " = base of the month / " +
         money(r.RetVlrUVTDiv) + ", rounded to 0.01");
  // A positive w_TImp marks that a table row was found; the row fields and the tax formula mean
  // something only then.
  if (wb.w_TImp > 0) {
    w.item("table class " + text(r.PRF.Clase_TImp) + ", row: rate " + number(r.TIM.TARIFA) + " %, " +
           number(r.TIM.DESCUENTO) + " UVT subtracted, " + number(r.TIM.ADICION) + " UVT added");
    // Example: a base of 200 UVT, 150 subtracted, a marginal rate of 0.28 and 10 added give (200 -
    // 150) x 0.28 + 10 = 24 UVT, so the percentage below is 24 / 200 x 100 = 12.00.
    w.item("tax in UVT (Impuesto$): " + number(wb.Impuesto) + " = (" + number(wb.wBaseTabla) +
           " - " + number(wb.wDescuentoUVT) + ") x " + number(wb.wTasaMarginal) + " + " +
           number(wb.wAdicionUVT));
    w.item("new percentage: " + text(trimLeft(r.RPT.RFTE_ACT)) + " = tax / base x 100 (" +
           number(wb.wTarifa) + ", shown with two decimals)");
  } else {
    w.item("no row of the table class " + text(r.PRF.Clase_TImp) +
           " covers the base: new percentage " + text(trimLeft(r.RPT.RFTE_ACT)));
  }
}

void resultStepText(Run& r, Writer& w, const Explanation& e) {
  char buf[32];
  // Fixed at two decimals where number() would drop trailing zeros: 5.5 prints as 5.50, which
  // compares directly with the two-decimal new percentage.
  std::snprintf(buf, sizeof buf, "%.2f", e.previousPercent);
  w.item(std::string("previous percentage (EMP:Porc_Ret) ") + buf + ", new percentage " +
         text(trimLeft(r.RPT.RFTE_ACT)) + ", procedure before " + text(r.LOC.PROCEDIMTO) +
         ", after " + text(r.LOC.PROCEDIMTO2));
  // wouldStore was decided before the report; this text only words it, and on refusal shows
  // RetSinActEMP both as used and as read.
  if (e.wouldStore)
    w.item("a normal run stores " + text(trimLeft(r.RPT.RFTE_ACT)) +
           " and procedure 2 in the employee record; this explanation run stored nothing");
  else
    w.item("a normal run does not update the employee record (RetSinActEMP " +
           text(r.RetSinActEMP) + ", as read " + text(r.RetSinActEMPOrg) + ")");
}

// The parameters of the concept as the run's cache holds them, with their
// unit and meaning from the table of parameters.
void parameterList(Run& r, Writer& w) {
  // Follows the order of the parameter table, so the list does not depend on how the rows are
  // stored.
  for (const ParameterInfo& p : parameterTable()) {
    if (p.name == "RetDebugEmp") continue;  // set by the explanation run itself
    std::optional<std::string> v = storedParameter(r, r.CPT.Concepto, p.name);
    // Only a parameter that is absent is skipped. One stored with a blank value is still listed,
    // as blank.
    if (!v) continue;
    w.item(std::string(p.name) + " " + text(*v) + "  (" + std::string(unitWords(p.unit)) + "; " +
           std::string(p.meaning) + ")");
  }
}

// A field counts only when a bar closes it: "a|b|" gives a and b, "a||" gives a and an empty
// field, and text after the last bar is not returned.
std::vector<std::string> splitBars(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
    parts.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  return parts;
}

std::string trimmedText(const std::string& s) { return clip(trimLeft(s)); }

// Returns a clause without a capital or a final stop, because explanationText sets it between "Not
// calculated: " and the full stop.
std::string skipWords(Run& r, SkipReason reason, const Explanation& e) {
  switch (reason) {
    case SkipReason::None:
      return {};
    case SkipReason::PeriodError:
      // A period error has two causes. The missing UVT is tested first, and the negated comparison
      // also catches NaN; with a usable UVT the dates are the reason.
      if (!(r.RetVlrUVT > 0))
        return "the run stopped before any employee: no UVT for the year " + text(r.SYF.ANO) +
               " in ESSO";
      return "the run stopped before any employee: the period is not usable (\"Fechas para el "
             "recalculo MAL DEFINIDAS\")";
    case SkipReason::NotSelected:
      return "the employee is not in the run's selection: only active employees (state one "
             "blank) not excluded from settlements (IND_P_LIQ other than 0) are selected" +
             (e.notSelectedWhy.empty() ? std::string() : "; " + e.notSelectedWhy);
    case SkipReason::HiredAfter:
      return "hired on " + date(r.EMP.F_ANTIGUEDAD) + ", on or after the last day of the period " +
             date(r.LOC.F_FIN) + ", with no earlier employment period in the window (DIASLAB# " +
             number(r.wb.DIASLAB) + "): nothing to calculate";
    case SkipReason::NotPaidHere:
      return "the parameter \"PRf:NPAG\" is " + text(r.PRf_NPAG) + " for the concept " +
             text(r.CPT.Concepto) + ": the employee is calculated elsewhere, not by this run";
    case SkipReason::Procedure1:
      return "the employee is in withholding procedure 1 and \"RetSemPm1Ps4\" is " +
             text(r.RetSemPm1Ps4) + ": this recalculation is for procedure-2 employees only";
    case SkipReason::TooFewDays:
      return "only " + number(r.wb.daysInWindow) + " days of service in the period (360-day count " +
             "from " + date(r.wb.F_I) + " to " + date(r.LOC.F_FIN) + "), fewer than \"RteTopDias\" " +
             number(r.RteTopDias);
    // One rule covers two situations, told apart by the income: still positive means the
    // denominator was the obstacle, otherwise the income was.
    case SkipReason::NoIncome:
      // The same error mark stands for an employee without months to divide by.
      if (r.LOC.BASEVLR > 0)
        return "no months to divide the income of " + money(r.LOC.BASEVLR) + " by: Denom_1$ is " +
               number(r.wb.Denom_1) + ", nothing to calculate; the stored percentage stays";
      return "no income in the period: the income after the bonus deduction is " +
             money(r.LOC.BASEVLR) + ", nothing to calculate";
    case SkipReason::Unknown:
      return "the employee's record could not be read by the run";
  }
  // Reached only for a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new reason lacks its words.
  return {};
}

}  // namespace

// The order of the tests matters: a calculated employee has no reason, a period error comes before
// any employee, and only then does the recorded skip rule count.
SkipReason skipReasonOf(const Run& r, bool calculated) {
  if (calculated) return SkipReason::None;
  if (r.wb.periodError == 1) return SkipReason::PeriodError;
  switch (r.decisions.skip) {
    case SkipRule::HiredAfter: return SkipReason::HiredAfter;
    case SkipRule::NotPaidHere: return SkipReason::NotPaidHere;
    case SkipRule::Procedure1: return SkipReason::Procedure1;
    case SkipRule::TooFewDays: return SkipReason::TooFewDays;
    case SkipRule::NoIncome: return SkipReason::NoIncome;
    case SkipRule::None: break;
  }
  // No rule was recorded, so the count decides: no employee read means the selection left this one
  // out; one read but not calculated stays Unknown.
  return r.employeesRead == 0 ? SkipReason::NotSelected : SkipReason::Unknown;
}

// Builds the report from a run that has ended: r must still hold the figures of the one employee.
// Sections are printed only as far as the run got, so the conditions below have to match the order
// in which the run works.
std::string explanationText(const ExplainRequest& request, const Explanation& e, Run& r) {
  Writer w(request.raw);
  TraceLog log(e.lines);
  // The log is split into steps once; each section then picks its own kinds from this list.
  const std::vector<TraceStep> steps = traceSteps(log);
  auto& out = w.stream();
  out << "Explanation of employee " << clip(request.employee) << ": concept "
      << clip(request.conceptCode) << ", period "
      << (request.from > 0 ? isoDate(request.from) : std::string("(none)")) << " to "
      << (request.to > 0 ? isoDate(request.to) : std::string("(none)")) << ", year "
      << text(r.SYF.ANO) << ", UVT " << money(r.RetVlrUVT) << "\n";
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
  } else {
    out << "\nNot calculated: " << skipWords(r, e.skip, e) << ".\n";
  }
  // Set-up lines belong to the run, so they are printed whatever happened to the employee.
  w.lines(steps, {kSetUp});

  // With these three reasons no employee went through the skip rules, so there are no per-employee
  // figures to show.
  const bool inLoop = e.skip != SkipReason::PeriodError && e.skip != SkipReason::NotSelected &&
                      e.skip != SkipReason::Unknown;
  if (inLoop) {
    w.title("Employee: record, per-employee parameters and skip rules");
    employeeStep(r, w);
    w.lines(steps, {kEmployee});
  }
  // NoIncome is the one skip decided after these three steps, so their figures exist. TooFewDays,
  // for example, ends after the employee section, while NoIncome adds denominators, income and
  // bonus.
  const bool pipeline = e.calculated || e.skip == SkipReason::NoIncome;
  if (pipeline) {
    w.title("Denominators (calculaDenominadores)");
    denominatorStep(r, w);
    w.lines(steps, {kDenominators});
    w.title("Income bases (CalculabaseAcum)");
    incomeStep(r, w);
    w.lines(steps, {kIncome});
    w.title("Bonus deduction (calculaTIKE)");
    bonusStep(r, w);
    w.lines(steps, {kBonus});
  }
  if (e.calculated) {
    using Step = void (*)(Run&, Writer&);
    // The order of the rows is the order of the report. Each row ties a title and its writer to
    // the log kind printed after it, so a new step needs all three.
    const struct {
      const char* title;
      Step step;
      int kind;
    } rest[] = {
        {"Voluntary and mandatory contributions (calculaDeducObl, calculaDeducSTP, "
         "calculaTopDeducObl)",
         contributionsStep, kContributions},
        {"Cap of voluntary contributions in UVT (TopeLegDeducciones)", voluntaryCapStep,
         kVoluntaryCap},
        {"Health contributions (calculaDeducSL)", healthGroupStep, kHealthGroup},
        {"Exempt percentage (VerPorcExc)", exemptPercentStep, kExemptPercent},
    };
    for (const auto& s : rest) {
      w.title(s.title);
      s.step(r, w);
      w.lines(steps, {s.kind});
    }
    w.title("Health deduction (DED_SAL)");
    healthStep(r, w, e);
    w.lines(steps, {kHealth});
    // A second table, because the health deduction printed between the two needs an extra
    // argument.
    const struct {
      const char* title;
      Step step;
      int kind;
    } after[] = {
        {"Worker-declared deductions (VAR_TRAB)", workerVariablesStep, kWorkerVariables},
        {"Exempt income (CalculaSalExc)", exemptStep, kExempt},
        {"Total deductions and the overall cap (TOPE_DEDUCC)", overallCapStep, kOverallCap},
        {"Tax table and percentage (Ubica_RFT)", taxStep, kTaxTable},
    };
    for (const auto& s : after) {
      w.title(s.title);
      s.step(r, w);
      w.lines(steps, {s.kind});
    }
    w.title("Result and employee update");
    resultStepText(r, w, e);
    w.lines(steps, {kResult});
  }
  w.lines(steps, {kRunEnd});

  if (!e.exportLine.empty()) {
    w.title("Export line (as a normal run writes it)");
    // Header and line are split by the same rule, so names and values pair up by position.
    std::vector<std::string> names = splitBars(e.exportHeader), values = splitBars(e.exportLine);
    // Runs over the values, so surplus names are ignored and a value without a name gets its
    // position counted from 1: the third one is labelled "3".
    for (std::size_t i = 0; i < values.size(); ++i)
      w.item((i < names.size() ? trimmedText(names[i]) : std::to_string(i + 1)) + ": " +
             trimmedText(values[i]));
    // The line is repeated unsplit, with the bars and padding that the items above leave out.
    w.item("the line: " + e.exportLine);
  }
  // Printed for skipped employees too, since a parameter may be what caused the skip.
  w.title("Parameters of the concept (the others take their fallback)");
  parameterList(r, w);
  // The employee code asked for and the texts of the run come from the
  // database: what is not UTF-8 is shown as U+FFFD.
  return validUtf8(out.str());
}

}  // namespace srfs4::app
