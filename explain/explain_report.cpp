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

#include "core/daynum.h"
#include "core/decimal.h"
#include "core/export_line.h"
#include "core/picture.h"
#include "core/text.h"
#include "explain/explain.h"
#include "host/host.h"
#include "i18n/lang.h"
#include "i18n/local_format.h"
#include "run/export_columns.h"
#include "step/parameter_table.h"

namespace srfs4::app {

namespace {

// ---- How figures are written ----

std::string trimLeft(std::string_view s) {
  // Only the space character is trimmed, so a leading tab stays. A text that is empty or all
  // spaces gives npos, which must be caught here because substr would throw on it.
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

// The figures of an explanation are exact, in the reader's form
// (i18n/local_format.h). Money: thousands grouped, cents only when there are
// any ("1.234.567", "3.447.955,33" in Spanish).
std::string money(const Lang& L, double v) { return localFigure(L, v); }

// A count or a rate: up to four decimals, no trailing zeros.
std::string number(const Lang& L, double v) {
  std::string s = localNumber(L, v, 4);
  // This has to be the decimal mark that localNumber writes for the language. With the wrong one
  // the trimming below would miss the decimals or cut at a grouping mark.
  const char mark = L.code() == "es" ? ',' : '.';
  // Zeros are dropped only behind a decimal mark: without this test a whole "360" would become
  // "36". With decimals, "12.5000" ends as "12.5". The loop stops at the mark at the latest, so it
  // cannot empty the string.
  if (s.find(mark) != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    // After "30.0000" has lost its zeros, "30." is left, and the bare mark goes too.
    if (s.back() == mark) s.pop_back();
  }
  // A tiny negative such as -0.00001 rounds to zero but can keep its sign; the reader gets "0".
  return s == "-0" ? "0" : s;
}

// A date in the reader's form; blank for no date.
std::string date(const Lang& L, double day) {
  // Some day numbers are held as double, so the value is cut to a whole day first. Zero and
  // negative numbers mean that there is no date.
  const auto d = static_cast<int32_t>(day);
  return d > 0 ? localDate(L, d) : std::string();
}

// A text value: trailing blanks removed (a blank value stays blank).
std::string text(std::string_view v) { return clip(v); }

// A figure held as a picture text (RPT:), as a number.
std::string pictured(const Lang& L, const std::string& value, const char* pic) {
  // The picture says how the text is to be read, so a caller has to pass the one that belongs to
  // its field, for instance "n15" for Rpt:BaseExc and "n-14.2b" for BASESAL.
  return money(L, unpicture(value, pic));
}

// Turns the outcome of a cap into words. N_ only marks the literals for the catalog and tr looks
// them up here, so a caller passes a marked literal and not a text already translated.
std::string boundWords(const Lang& lang, const CapUse& c, const char* bound = N_("the cap bound"),
                       const char* notBound = N_("the cap did not bind")) {
  return tr(lang, c.bound() ? bound : notBound);
}

// Collects the whole text in one stream and fixes its layout: a title follows an empty line at the
// margin, an item is indented by two blanks, a log line by four and a bar. It carries the language
// too, so the step functions need no further argument for it.
class Writer {
 public:
  Writer(bool raw, const Lang& lang) : raw_(raw), lang_(lang) {}
  const Lang& lang() const { return lang_; }
  void title(const std::string& t) { out_ << "\n" << t << "\n"; }
  void item(const std::string& t) { out_ << "  " << t << "\n"; }
  // The log lines of the steps of these kinds (with --raw).
  void lines(const std::vector<TraceStep>& steps, std::initializer_list<int> kinds) {
    if (!raw_) return;
    // A step that logged nothing is missing from the list and so leaves no heading here. Should
    // several steps share a kind, each is printed under a heading of its own, in log order.
    for (const TraceStep& s : steps)
      for (int k : kinds)
        if (s.kind == k) {
          out_ << "  " << tr(lang_, "log lines of this step:") << "\n";
          for (const std::string& l : s.lines) out_ << "    | " << l << "\n";
        }
  }
  // For text that is neither title nor item, such as the opening lines, and for taking the
  // finished text out at the end.
  std::ostringstream& stream() { return out_; }

 private:
  bool raw_;
  Lang lang_;
  std::ostringstream out_;
};

// ---- The steps ----

// How PROPDENO turned a policy denominator into a proportional one.
std::string proportionalRule(const Lang& lang, const std::string& prop,
                             const std::string& calendar) {
  std::string p = upper(clip(prop));
  // Calendar J is tested before the other codes and knows only P and the rest: PM, PC and blank
  // are then all described as days x policy months / 365.
  if (upper(clip(calendar)) == "J")
    return p == "P" ? tr(lang, "calendar J, RetDen1Prop P: days / 30")
                    : tr(lang, "calendar J: days x policy months / 365");
  if (p == "P") return tr(lang, "RetDen1Prop P: days x policy months / 360");
  if (p == "PM")
    return tr(lang,
              "RetDen1Prop PM: days x 13 / 360 when the policy says 13 and the days exceed "
              "330, else days / 30");
  // PM and PC differ only in the limit of days. With a policy of 13 and 340 days, PM gives 340 x
  // 13 / 360 = 12.28 months, while PC, whose limit of 359 is not exceeded, gives 340 / 30 = 11.33.
  if (p == "PC")
    return tr(lang,
              "RetDen1Prop PC: days x 13 / 360 when the policy says 13 and the days exceed "
              "359, else days / 30");
  return tr(lang, "RetDen1Prop blank or other: the months worked, days / 30");
}

// How far the employee got: the steps after a skip rule did not run.
bool reached(const Run& r, SkipRule rule) {
  const SkipRule skip = r.decisions.skip;
  if (skip == SkipRule::None) return true;
  // The rules in the order the loop applies them.
  const SkipRule order[] = {SkipRule::HiredAfter, SkipRule::NotPaidHere, SkipRule::Procedure1,
                            SkipRule::TooFewDays, SkipRule::NoIncome,    SkipRule::NoMonths};
  // Whichever of the two comes first in the order decides. For an employee skipped by TooFewDays,
  // NotPaidHere is met first and counts as reached, while NoIncome lies behind the skip and does
  // not.
  for (SkipRule s : order) {
    // This test has to come before the one for the skip: the rule that stopped the employee did
    // run itself, and its figures are what the reader wants to see.
    if (s == rule) return true;
    if (s == skip) return false;
  }
  return true;
}

// Tells the record and the per-employee parameters in the order of the skip rules and ends at the
// rule that stopped the employee, so that no figure of a rule that never ran is shown as if it had
// counted.
void employeeStep(Run& r, Writer& w) {
  const Lang& L = w.lang();
  w.item(trf(L, "name: {} {}", text(r.EMP.Apellidos), text(r.EMP.Nombres)));
  // The procedure comes from the run's own field and falls back to the employee record when that
  // is empty. The test is for an empty string, so a value made of blanks is printed blank and does
  // not fall back.
  w.item(trf(L, "hired {}, withholding procedure {}, period ending {}", date(L, r.EMP.F_ANTIGUEDAD),
             text(r.LOC.PROCEDIMTO.empty() ? r.EMP.Procedimto : r.LOC.PROCEDIMTO),
             date(L, r.LOC.F_FIN)));
  // Three outcomes are told apart: the history is not consulted, it is consulted and adds days to
  // the window, or it is consulted and adds none (DiaMulR 0 or less).
  const bool history = sameText(r.Ret_VerEMR, "S");
  w.item(trf(L, "employment history (Ret:VerEMR {}): {}", text(r.Ret_VerEMR),
             !history ? tr(L, "not consulted")
             : r.wb.DiaMulR > 0
                 ? trf(L, "{} days of earlier employment periods count in the window",
                       number(L, r.wb.DiaMulR))
                 : tr(L, "no earlier employment period counts in the window")));
  // An employee skipped by HiredAfter ends here, with name, dates and history only. One skipped by
  // NotPaidHere still gets the next line, which shows the parameter that decided, and ends at the
  // check after it.
  if (!reached(r, SkipRule::NotPaidHere)) return;
  w.item(trf(L, "calculated elsewhere? PRf:NPAG {}", text(r.PRf_NPAG)));
  if (!reached(r, SkipRule::Procedure1)) return;
  w.item(trf(L, "procedure-1 rules: RetSemPm1Ps4 {}, RetSinActEMP as read {}, RettopProc1 {} days",
             text(r.RetSemPm1Ps4), text(r.RetSinActEMPOrg), number(L, r.RettopProc1)));
  if (!reached(r, SkipRule::TooFewDays)) return;
  // Two different day counts follow. This one runs from the hire date; the one compared with
  // RteTopDias starts at wb.F_I, the start of the window, and can be smaller.
  w.item(trf(L, "days of service (360-day count) from the hire date to the end of the period: {}",
             number(L, r.LOC.DIASLAB)));
  // With RteTopDias at 0 or less there is no minimum to explain, and the line is left out.
  if (r.RteTopDias > 0)
    w.item(trf(L, "minimum days in the period RteTopDias {}: the employee has {} from {}",
               number(L, r.RteTopDias), number(L, r.wb.daysInWindow), date(L, r.wb.F_I)));
}

// Tells how many months each amount is divided or capped by, and why: the policy months, whether a
// hire inside the period made them proportional, the absence days, and what the cut-off date did
// to the window. Denom_3$ is not among them; healthStep shows it beside the amount it divides.
void denominatorStep(Run& r, Writer& w) {
  const Lang& L = w.lang();
  const WorkBlock& wb = r.wb;
  w.item(trf(L,
             "policy months: RetSemDenB {}, RetSemDenP {}, RetSemDenS {}, RetSemDenD {}; "
             "RetDen1Prop {}, calendar Prf:TipCld {}",
             number(L, r.PrfDenomina_1), number(L, r.PrfDenomina_2), number(L, r.PrfDenomina_3),
             number(L, r.PrfDenomina_4), text(r.PrfDen1Prop), text(r.Prf_TipCld)));
  // The run's own mark decides, not a new comparison of the two dates, so the text follows what
  // was calculated. It also governs whether the days behind each denominator are shown below.
  const bool proportional = r.LOC.MOVDEN == 1;
  if (proportional)
    w.item(trf(L, "proportional: hired {}, after the period start {} ({})",
               date(L, r.EMP.F_ANTIGUEDAD), date(L, r.LOC.F_INI),
               proportionalRule(L, r.PrfDen1Prop, r.Prf_TipCld)));
  else
    w.item(trf(L,
               "not proportional: hired {}, not after the period start {}, so the policy "
               "months stand",
               date(L, r.EMP.F_ANTIGUEDAD), date(L, r.LOC.F_INI)));
  // The uses are only marked with N_ here and translated in the loop below, so a new row needs its
  // text marked in the same way to reach the catalog.
  const struct {
    const char* name;
    double value;
    double days;
    const char* use;
  } denominators[] = {
      {"Denom_1$", wb.Denom_1, static_cast<double>(r.LOC.DIASDEN1),
       N_("months of the salary base: the period's base is divided by it")},
      {"Denom_2$", wb.Denom_2, static_cast<double>(r.LOC.DIASDEN2),
       N_("months of contributions and declared deductions, for their caps")},
      {"Denom_4$", wb.Denom_4, static_cast<double>(r.DIASDEN4),
       N_("months of the exempt-income cap")},
  };
  for (const auto& d : denominators)
    w.item(proportional ? trf(L, "{} {}  ({}): {} days", d.name, number(L, d.value), tr(L, d.use),
                              number(L, d.days))
                        : trf(L, "{} {}  ({})", d.name, number(L, d.value), tr(L, d.use)));
  w.item(wb.wDiaAus > 0 ? trf(L,
                              "absence days in the window (group RteAgrup_Cpt_Au {}): {}, the "
                              "denominators are reduced in proportion",
                              text(r.RteAgrup_Cpt_Au), number(L, wb.wDiaAus))
                        : trf(L, "absence days in the window (group RteAgrup_Cpt_Au {}): {}",
                              text(r.RteAgrup_Cpt_Au), number(L, wb.wDiaAus)));
  // The first two branches both mean that the window was not split, so the narrower one, a cut-off
  // on or after the last day, must be tested first; otherwise the second would take its cases. The
  // third is the real split. Without a cut-off date nothing is printed.
  if (r.PrfFechaCorte > 0 && !splitAtCutOff(r) && r.PrfFechaCorte >= r.LOC.F_FIN)
    w.item(trf(L,
               "cut-off date RetFechaCorte {}: on or after the window's last day, the window is "
               "not split (split there, the voluntary savings would be lost), the whole window is "
               "one side",
               date(L, r.PrfFechaCorte)));
  else if (r.PrfFechaCorte > 0 && !splitAtCutOff(r))
    w.item(trf(L,
               "cut-off date RetFechaCorte {}: the window is not split (Denom22$ {}; split there, "
               "the voluntary savings would be lost), the whole window is one side",
               date(L, r.PrfFechaCorte), number(L, wb.Denom22)));
  else if (r.PrfFechaCorte > 0)
    w.item(trf(L, "cut-off date RetFechaCorte {}: Denom11$ {} before it, Denom12$ {} after it",
               date(L, r.PrfFechaCorte), number(L, wb.Denom11), number(L, wb.Denom12)));
}

// Shows the groups that make up the income and then the income of the period as it stood before
// the bonus deduction, so that this step and bonusStep read as one sum.
void incomeStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  // LOC:BASEVLR holds the income after the bonus step took its deduction off.
  const Lang& L = w.lang();
  // The deduction is added back for this step only. If LOC:BASEVLR is 9,500,000 and the bonus
  // deduction 500,000, the income is shown here as 10,000,000 and the bonus step ends at
  // 9,500,000.
  const double beforeBonus = r.LOC.BASEVLR + wb.wDedTIK;
  w.item(trf(L, "salary group RetSemBas {} from {} to {}", text(r.RetSemBas), date(L, wb.F_I),
             date(L, r.LOC.F_FIN)));
  w.item(trf(L, "second group RetAgrupa_2 {}: W_VLRAG2$ {} a month", text(r.RetAgrupa_2),
             money(L, wb.W_VLRAG2)));
  w.item(trf(L,
             "earned-income group RetSemDev {}: W_VLRAGDEV$ {}; interest group RetAgrupa_Int "
             "{}: W_VLRAGint$ {}",
             text(r.RetSemDev), money(L, wb.W_VLRAGDEV), text(r.RetAgrupa_Int), money(L, wb.W_VLRAGint)));
  if (wb.integralShare > 0)
    w.item(trf(L, "integral salary: the benefit share of {} % is not income",
               number(L, wb.integralShare)));
  w.item(trf(L, "income of the period (LOC:BASEVLR): {}", money(L, beforeBonus)));
}

// Shows what the bonus deduction took off the income, and is also the last step told for an
// employee whom NoIncome or NoMonths stopped.
void bonusStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const Lang& L = w.lang();
  w.item(trf(L, "bonus group RetAgTik {}: bonus deduction wDedTIK$ {}", text(r.RetAgTik),
             money(L, wb.wDedTIK)));
  // The caps mean something only when a bonus group is set and there are months to spread it over;
  // otherwise the deduction line above stands alone.
  if (!blank(r.RetAgTik) && wb.DivisorTiket > 0)
    w.item(trf(L,
               "caps of the bonus: months DivisorTiket$ {} (RetTipDivTik {}), base cap "
               "TopBase$ {} ({}), bonus cap TopTik$ {} ({})",
               number(L, wb.DivisorTiket), text(r.RetTipDivTik), money(L, wb.TopBase),
               text(r.RetSalTopeBas), money(L, wb.TopTik), text(r.RetSalTopeTik)));
  w.item(trf(L, "income after the bonus deduction: {}", money(L, r.LOC.BASEVLR)));
  // This rule and the next strike after the income is known, so their explanation belongs at the
  // end of this step. For both, explanationText prints the sections up to this one and none of the
  // later steps.
  if (r.decisions.skip == SkipRule::NoIncome)
    w.item(trf(L,
               "no positive income: the employee is marked in error (ERR# {}) and the "
               "calculation stops here",
               number(L, wb.ERR)));
  if (r.decisions.skip == SkipRule::NoMonths)
    w.item(trf(L,
               "months to divide by not positive: Denom_1$ is {}; the employee is marked in "
               "error (ERR# {}) and the calculation stops here",
               number(L, wb.Denom_1), number(L, wb.ERR)));
}

// Covers voluntary savings, mandatory contributions and the percentage cap on the former. The
// second cap on the voluntary savings, in UVT or money, is told by voluntaryCapStep.
void contributionsStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const Lang& L = w.lang();
  // The record of a cap holds the amount asked, the cap and the amount allowed. The amount asked
  // is shown first when the cap was applied, so that the cap line can then lead from it to what
  // was left.
  const CapUse& pct = r.decisions.voluntaryPercent;
  w.item(trf(L, "voluntary pension and AFC (group RetSemPen {}): {}", text(r.RetSemPen),
             money(L, pct.applied ? pct.asked : wb.wDedObl)));
  w.item(trf(L,
             "mandatory pension and solidarity fund (group RetDed_STP {}): {} (not income, no "
             "cap)",
             text(r.RetDed_STP), money(L, wb.WdedSTP)));
  // The percentage is taken of wb.BASEVLR, which is not the field LOC:BASEVLR used in the income
  // step. With 30 % of 10,000,000 the cap is 3,000,000: 3,500,000 asked becomes 3,000,000 and the
  // cap bound, while 2,000,000 would stay as it is.
  if (pct.applied)
    w.item(trf(L, "cap of voluntary savings: PRF:Prc_Obl {} % of {} = {} -> {} ({})",
               number(L, r.PRF.Prc_Obl), money(L, wb.BASEVLR), money(L, pct.cap), money(L, pct.allowed),
               boundWords(L, pct, N_("the percentage cap bound"))));
  else
    w.item(trf(L, "no percentage cap (RetTopeDedObl {}, PRF:Prc_Obl {})", text(r.RetTopeDedObl),
               number(L, r.PRF.Prc_Obl)));
}

// Tells the second cap on voluntary savings. It has no test for an unapplied cap, so its figures
// are printed for each calculated employee.
void voluntaryCapStep(Run& r, Writer& w) {
  const Lang& L = w.lang();
  const CapUse& c = r.decisions.voluntaryUvt;
  w.item(trf(L, "voluntary pension and AFC before the cap: {}", money(L, c.asked)));
  // With a PrfFechaCorteE date the cap is a money amount, otherwise a number of UVT times its
  // value. The 3800 is only shown, when TopDed is not positive: the result printed after it is the
  // recorded cap, so this fallback has to match the one used in the calculation.
  if (r.PrfFechaCorteE > 0)
    w.item(trf(L, "cap: the money amount Ret:TopDed {} (PrfFechaCorteE {})", money(L, c.cap),
               date(L, r.PrfFechaCorteE)));
  else
    w.item(trf(L, "cap in UVT: TopDed {} UVT x {} = {}", number(L, r.TopDed > 0 ? r.TopDed : 3800),
               money(L, r.RetVlrUVT), money(L, c.cap)));
  w.item(trf(L, "voluntary pension and AFC allowed: {} ({})", money(L, c.allowed),
             boundWords(L, c, N_("the UVT cap bound"))));
}

// Told only because these amounts appear in the trace. The health contributions that do lower the
// base are those of healthStep.
void healthGroupStep(Run& r, Writer& w) {
  const Lang& L = w.lang();
  w.item(trf(w.lang(),
             "health contributions shown in the trace (group PrfAgr_Ded_Sl {}): {}; "
             "they enter no result",
             text(r.PrfAgr_Ded_Sl), money(L, r.wb.wDed)));
}

void exemptPercentStep(Run& r, Writer& w) {
  const Lang& L = w.lang();
  // Exn_Sem is held as a percentage and printed as it is, unlike wPrcExn in exemptStep, which is a
  // fraction.
  w.item(trf(w.lang(), "exempt share of labour income: Prf:Exn_Sem {} %", number(L, r.PRF.Exn_Sem)));
}

// Goes from the contributions of the period, through the cap if one was applied, to the amount a
// month, and names the variable a normal run would write. It takes the explanation too, because
// the wording depends on whether the employee was calculated.
void healthStep(Run& r, Writer& w, const Explanation& e) {
  const Lang& L = w.lang();
  const WorkBlock& wb = r.wb;
  w.item(trf(L,
             "mandatory health (group PrfAgrup_Cpt_Sl {}) from {} to {}: of the period {}; not "
             "income",
             text(r.PrfAgrup_Cpt_Sl), date(L, r.Prf_Fechaini), date(L, r.Prf_Fechafin),
             pictured(L, r.RPT.BASESAL, "n-14.2b")));
  const CapUse& cap = r.decisions.health;
  if (cap.applied)
    w.item(trf(L, "cap RetTopeSalud x Denom_3$ = {} -> {} ({})", money(L, cap.cap), money(L, cap.allowed),
               boundWords(L, cap)));
  w.item(trf(L, "a month: {} (months Denom_3$ {})", money(L, wb.wDedsld), number(L, wb.Denom_3)));
  if (!r.decisions.healthVariable.empty())
    w.item(e.calculated ? trf(L,
                              "a normal run stores it in the employee variable {} (not in this "
                              "explanation run)",
                              r.decisions.healthVariable)
                        : trf(L, "a normal run stores it in the employee variable {}",
                              r.decisions.healthVariable));
}

// One declared deduction with its cap.
// `what` is marked N_ (translated here); `capWords` names the cap's parameter.
void declared(Run& r, Writer& w, const char* what, int variable, double allowed, const CapUse& cap,
              const std::string& capWords) {
  const Lang& L = w.lang();
  const std::string name = tr(L, what);
  // A number of 0 or less means that the concept names no worker variable. Returning here keeps
  // the read below from being asked for a variable that does not exist.
  if (variable <= 0) {
    w.item(trf(L, "{}: no worker variable (number {})", name, number(L, variable)));
    return;
  }
  // The worker variable as the run read it (the host keeps the employee's).
  const std::string value = money(L, LEERVRBTRB(r, variable));
  // Both conditions are needed: a deduction that a cap brought down to 0 was declared, and it must
  // still be shown with that cap.
  if (!cap.applied && allowed <= 0) {
    w.item(trf(L, "{} (variable {}, value {}): none declared", name, number(L, variable), value));
    return;
  }
  // The cap's words are joined directly to its figure, so capWords has to bring its own leading
  // blank. An amount asked of 5,000,000 with a cap of 3,000,000 reads as 5,000,000 for the period,
  // cap 3,000,000 -> 3,000,000.
  if (cap.applied)
    w.item(trf(L, "{} (variable {}, value {}): {} for the period, cap {}{} -> {} ({})", name,
               number(L, variable), value, money(L, cap.asked), money(L, cap.cap), capWords,
               money(L, cap.allowed), boundWords(L, cap)));
  else
    w.item(trf(L, "{} (variable {}, value {}): {}", name, number(L, variable), value, money(L, allowed)));
}

// Tells the worker's declared deductions one by one through declared(), then research, which has
// no cap record, then the total.
void workerVariablesStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const EmployeeDecisions& d = r.decisions;
  const Lang& L = w.lang();
  // With a PrfFechaCorteE date three of the caps come from other parameters, already in money, so
  // the name shown beside the cap has to change with it. The ICETEX cap keeps its name.
  const bool split = r.PrfFechaCorteE > 0;
  const std::string forThePeriod = tr(L, "UVT for the period");
  declared(r, w, N_("prepaid health"), r.PRF.Vrb_Sld, wb.DedSld, d.prepaidHealth,
           split ? " (Ret:TopSalud)" : " (TopSalud, " + forThePeriod + ")");
  declared(r, w, N_("housing-loan interest"), r.PRF.N_Var_Trab, wb.DedViv, d.housing,
           split ? " (Ret:TopViv)" : " (RetTopViv, " + forThePeriod + ")");
  declared(r, w, N_("dependents"), r.PRF.Vrb_Dep, wb.DedDep, d.dependents,
           split ? " (Ret:TopDepend)" : " (TopDepend)");
  // The share behind the dependents' deduction is of interest only when something was allowed.
  // PorcDep is a fraction: 0.1 is printed as 10 %.
  if (r.PRF.Vrb_Dep > 0 && wb.DedDep > 0)
    w.item("  " + trf(L, "dependents: PorcDep {} % of the gross income {}", number(L, r.PorcDep * 100),
                      money(L, r.LOC.ING_BRUT)));
  declared(r, w, N_("student-loan interest (ICETEX)"), r.PRF.Vrb_Icetex, wb.DedIcetex, d.icetex,
           " (RetTopIcetex)");
  w.item(trf(L, "research (variable {}): {}", number(L, r.PRF.Vrb_Invest), money(L, wb.DedInvest)));
  // Research is left out of this sum on purpose of the figures: it is taken off the income itself,
  // as the first line of overallCapStep says, and adding it here would show it twice.
  w.item(trf(L, "declared deductions allowed, total: {}",
             money(L, wb.DedSld + wb.DedViv + wb.DedDep + wb.DedIcetex)));
}

// Leads from the base through the percentage, or the exempt group in its place, to the cap and the
// exempt income allowed.
void exemptStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const Lang& L = w.lang();
  const CapUse& cap = r.decisions.exempt;
  w.item(trf(L,
             "base of the exempt share (Rpt:BaseExc): {} = income less contributions and "
             "deductions",
             pictured(L, r.RPT.BaseExc, "n15")));
  // wPrcExn is a fraction, so 0.25 is printed as 25 %. With a cap applied the amount before it is
  // shown here, and the allowed one in the last line of the step.
  w.item(trf(L, "{} % of the base: {}", number(L, wb.wPrcExn * 100),
             money(L, cap.applied ? cap.asked : wb.SalExcento)));
  if (wb.W_VlrExc > 0)
    w.item(trf(L, "the exempt group RetAgrupaExenta replaces it: {}", money(L, wb.W_VlrExc)));
  // Without an applied cap the cap record has nothing to tell, so the step ends before the lines
  // that read it.
  if (!cap.applied) {
    w.item(trf(L, "exempt income allowed (SalExcento$): {} (base not positive: no cap)",
               money(L, wb.SalExcento)));
    return;
  }
  // A cap split at the cut-off date is the sum of its two sides. Otherwise the monthly cap is
  // worked back from the total: 12,000,000 with a Denom_4$ of 12 gives 1,000,000 a month. A
  // Denom_4$ of 0 is replaced by 1 to avoid dividing by zero.
  if (r.PrfFechaCorteE > 0)
    w.item(trf(L, "cap split at the cut-off date PrfFechaCorteE {}: {} + {} = {}",
               date(L, r.PrfFechaCorteE), money(L, r.PrfTopeExn1), money(L, r.PrfTopeExn2), money(L, cap.cap)));
  else
    w.item(trf(L, "cap: {} a month x Denom_4$ {} = {}",
               money(L, cap.cap / (wb.Denom_4 != 0 ? wb.Denom_4 : 1)), number(L, wb.Denom_4),
               money(L, cap.cap)));
  w.item(trf(L, "exempt income allowed (SalExcento$): {} ({})", money(L, cap.allowed),
             boundWords(L, cap)));
}

// Explains the limit on deductions and exempt income together: two caps are shown, the lower one
// is named, and the total is carried to the base of the period.
void overallCapStep(Run& r, Writer& w) {
  const WorkBlock& wb = r.wb;
  const Lang& L = w.lang();
  const EmployeeDecisions& d = r.decisions;
  w.item(trf(L, "income net of mandatory contributions and research (w_Base_Vorg$): {}",
             money(L, wb.w_Base_Vorg)));
  if (!d.overall.applied) {
    w.item(trf(L, "deductions and exempt income, total (Rpt:TotalDeduc): {}",
               pictured(L, r.RPT.TOTALDEDUC, "n15")));
    w.item(trf(L, "Prf:ProcDed {}: no overall cap", number(L, r.Prf_ProcDed)));
  } else {
    w.item(
        trf(L, "deductions and exempt income, total (Rpt:TotalDeduc): {}", money(L, d.overall.asked)));
    w.item(trf(L, "cap Prf:ProcDed {} % of w_Base_Vorg$: {}", number(L, r.Prf_ProcDed),
               money(L, d.overallPercentCap)));
    // TopDedF is held in money in both cases, so the number of UVT is worked back for display:
    // 50,000,000 at 50,000 a UVT is 1,000 UVT. Without a UVT value 0 is shown instead of dividing
    // by zero.
    w.item(r.PrfFechaCorteE > 0
               ? trf(L, "cap: the money amount Ret:TopDedF {}", money(L, r.TopDedF))
               : trf(L, "cap TopDedF {} UVT: {}",
                     number(L, r.RetVlrUVT > 0 ? r.TopDedF / r.RetVlrUVT : 0), money(L, r.TopDedF)));
    // Which cap was lower is taken from the run's record, not compared again here. With a
    // percentage cap of 4,000,000 and a TopDedF of 5,000,000 the percentage cap governs, and a
    // total of 6,000,000 becomes 4,000,000.
    w.item(d.overallByUvt
               ? trf(L, "overall cap TOPDED$: {} (the UVT cap is the lower)", money(L, d.overall.cap))
               : trf(L, "overall cap TOPDED$: {} (the percentage cap is the lower)",
                     money(L, d.overall.cap)));
    w.item(
        d.overall.bound()
            ? trf(L, "the overall cap bound: the total becomes {}", money(L, d.overall.allowed))
            : trf(L, "the overall cap did not bind: the total stays {}", money(L, d.overall.asked)));
  }
  w.item(trf(L, "base of the period (Rpt:Base_grav): {}", pictured(L, r.RPT.BASE_GRAV, "n15")));
}

// Follows the base of the period to the month, to UVT, through the table row to the tax and the
// percentage. The division by Denom_1$ has a positive divisor, since NoMonths stops an employee
// whose months are 0 or less before this step.
void taxStep(Run& r, Writer& w) {
  const Lang& L = w.lang();
  const WorkBlock& wb = r.wb;
  w.item(trf(L, "base of the month (wBaseconvertir$): {} = {} / Denom_1$ {}",
             money(L, wb.wBaseconvertir), pictured(L, r.RPT.BASE_GRAV, "n15"), number(L, wb.Denom_1)));
  w.item(trf(L, "base in UVT (wBaseTabla$): {} = base of the month / {}, rounded to 0.01",
             number(L, wb.wBaseTabla), money(L, r.RetVlrUVTDiv)));
  // The row's fields are read only when a row was found; otherwise they would say nothing about
  // this base.
  if (wb.w_TImp > 0) {
    w.item(trf(L, "table class {}, row: rate {} %, {} UVT subtracted, {} UVT added",
               text(r.PRF.Clase_TImp), number(L, r.TIM.TARIFA), number(L, r.TIM.DESCUENTO),
               number(L, r.TIM.ADICION)));
    // With a base of 200 UVT, 100 subtracted, a rate of 0.2 and 10 added, the tax is (200 - 100) x
    // 0.2 + 10 = 30 UVT, and the percentage in the next line is 30 / 200 x 100 = 15. The rate here
    // is the fraction, while the row above shows it in percent.
    w.item(trf(L, "tax in UVT (Impuesto$): {} = ({} - {}) x {} + {}", number(L, wb.Impuesto),
               number(L, wb.wBaseTabla), number(L, wb.wDescuentoUVT), number(L, wb.wTasaMarginal),
               number(L, wb.wAdicionUVT)));
    w.item(trf(L, "new percentage: {} = tax / base x 100 ({}, shown with two decimals)",
               text(trimLeft(r.RPT.RFTE_ACT)), number(L, wb.wTarifa)));
  } else {
    w.item(trf(L, "no row of the table class {} covers the base: new percentage {}",
               text(r.PRF.Clase_TImp), text(trimLeft(r.RPT.RFTE_ACT))));
  }
}

// Sets the old percentage and procedure beside the new ones and says what a normal run would do
// with them. The old percentage comes from the explanation, not from the employee record, because
// the caller may be explaining a run that has already stored its result.
void resultStepText(Run& r, Writer& w, const Explanation& e) {
  const Lang& L = w.lang();
  w.item(trf(L,
             "previous percentage (EMP:Porc_Ret) {}, new percentage {}, procedure before {}, "
             "after {}",
             localPercent(L, e.previousPercent), localPercent(L, unpicture(r.RPT.RFTE_ACT, "n7.2")),
             text(r.LOC.PROCEDIMTO),
             text(r.LOC.PROCEDIMTO2)));
  if (e.wouldStore)
    w.item(trf(L,
               "a normal run stores {} and procedure 2 in the employee record; this "
               "explanation run stored nothing",
               localPercent(L, unpicture(r.RPT.RFTE_ACT, "n7.2"))));
  else
    w.item(trf(L, "a normal run does not update the employee record (RetSinActEMP {}, as read {})",
               text(r.RetSinActEMP), text(r.RetSinActEMPOrg)));
}

// The parameters of the concept as the run's cache holds them, with their
// unit and meaning from the table of parameters.
void parameterList(Run& r, Writer& w) {
  for (const ParameterInfo& p : parameterTable()) {
    if (p.name == "RetDebugEmp") continue;  // set by the explanation run itself
    // A parameter that is not stored for the concept is skipped, as the section's title says of
    // the others. One stored as blank has a value and is listed, printed blank.
    std::optional<std::string> v = storedParameter(r, r.CPT.Concepto, p.name);
    if (!v) continue;
    // The table's words are shown in the reader's language when the catalog has them.
    w.item(trf(w.lang(), "{} {}  ({}; {})", p.name, text(*v), w.lang().text(unitWords(p.unit)),
               w.lang().text(p.meaning)));
  }
}

// Export fields and titles can carry padding on either side; titles must lose it before they are
// looked up by name.
std::string trimmedText(const std::string& s) { return clip(trimLeft(s)); }

// Gives the reason for a skip with the figures that decided it. The result is a phrase without a
// final stop, because explanationText sets it between "Not calculated: " and a full stop.
std::string skipWords(Run& r, SkipReason reason, const Explanation& e, const Lang& L) {
  switch (reason) {
    case SkipReason::None:
      return {};
    case SkipReason::PeriodError:
      // One reason stands for two causes. The missing UVT is tested first, and only when there is
      // one is the period itself named as unusable.
      if (!(r.RetVlrUVT > 0))
        return trf(L, "the run stopped before any employee: no UVT for the year {} in ESSO",
                   text(r.SYF.ANO));
      // TRANSLATORS: the quoted words are the procedure's own message; keep them.
      return tr(L,
                "the run stopped before any employee: the period is not usable (\"Fechas para "
                "el recalculo MAL DEFINIDAS\")");
    case SkipReason::NotSelected: {
      std::string why = tr(L,
                           "the employee is not in the run's selection: only active employees "
                           "(state one blank) not excluded from settlements (IND_P_LIQ other "
                           "than 0) are selected");
      return e.notSelectedWhy.empty() ? why : why + "; " + e.notSelectedWhy;
    }
    case SkipReason::HiredAfter:
      // The day count here is wb.DIASLAB, not the LOC.DIASLAB that employeeStep prints as days of
      // service; the two must not be swapped.
      return trf(L,
                 "hired on {}, on or after the last day of the period {}, with no earlier "
                 "employment period in the window (DIASLAB# {}): nothing to calculate",
                 date(L, r.EMP.F_ANTIGUEDAD), date(L, r.LOC.F_FIN), number(L, r.wb.DIASLAB));
    case SkipReason::NotPaidHere:
      return trf(L,
                 "the parameter \"PRf:NPAG\" is {} for the concept {}: the employee is "
                 "calculated elsewhere, not by this run",
                 text(r.PRf_NPAG), text(r.CPT.Concepto));
    case SkipReason::Procedure1:
      return trf(L,
                 "the employee is in withholding procedure 1 and \"RetSemPm1Ps4\" is {}: this "
                 "recalculation is for procedure-2 employees only",
                 text(r.RetSemPm1Ps4));
    case SkipReason::TooFewDays:
      return trf(L,
                 "only {} days of service in the period (360-day count from {} to {}), fewer "
                 "than \"RteTopDias\" {}",
                 number(L, r.wb.daysInWindow), date(L, r.wb.F_I), date(L, r.LOC.F_FIN),
                 number(L, r.RteTopDias));
    case SkipReason::NoMonths:
      return trf(L,
                 "no months to divide the income of {} by: Denom_1$ is {}, nothing to "
                 "calculate; the stored percentage stays",
                 money(L, r.LOC.BASEVLR), number(L, r.wb.Denom_1));
    case SkipReason::NoIncome:
      return trf(L,
                 "no income in the period: the income after the bonus deduction is {}, nothing "
                 "to calculate",
                 money(L, r.LOC.BASEVLR));
    case SkipReason::Unknown:
      return tr(L, "the employee's record could not be read by the run");
  }
  // Each enumerator returns from its own case and there is no default, so a compiler can warn when
  // a new reason is added without words. This line serves values outside the enumeration.
  return {};
}

}  // namespace

// Maps the run's state to one reason, from the general to the particular: a calculated employee
// has none, a period error comes before any employee's rule, then the recorded rule decides.
SkipReason skipReasonOf(const Run& r, bool calculated) {
  if (calculated) return SkipReason::None;
  if (r.wb.periodError == 1) return SkipReason::PeriodError;
  switch (r.decisions.skip) {
    case SkipRule::HiredAfter:
      return SkipReason::HiredAfter;
    case SkipRule::NotPaidHere:
      return SkipReason::NotPaidHere;
    case SkipRule::Procedure1:
      return SkipReason::Procedure1;
    case SkipRule::TooFewDays:
      return SkipReason::TooFewDays;
    case SkipRule::NoIncome:
      return SkipReason::NoIncome;
    case SkipRule::NoMonths:
      return SkipReason::NoMonths;
    case SkipRule::None:
      break;
  }
  // No rule was recorded, so the count of employees read tells the rest: with 0 the selection
  // never delivered the employee, otherwise it was delivered but not calculated for a reason
  // nobody recorded.
  return r.employeesRead == 0 ? SkipReason::NotSelected : SkipReason::Unknown;
}

// Builds the text from top to bottom: heading, notes, result or skip reason, the steps that ran,
// the export line and the parameters. The figures are read from the run's state while writing, so
// it must be called before that state is cleared or reused for another employee.
std::string explanationText(const ExplainRequest& request, const Explanation& e, Run& r) {
  const Lang& L = request.lang;
  Writer w(request.raw, L);
  // The log is cut into steps once; each section then picks its own lines from the list by kind.
  TraceLog log(e.lines);
  const std::vector<TraceStep> steps = traceSteps(log);
  auto& out = w.stream();
  const std::string none = tr(L, "(none)");
  out << trf(L, "Explanation of employee {}: concept {}, period {} to {}, year {}, UVT {}",
             clip(request.employee), clip(request.conceptCode),
             request.from > 0 ? date(L, request.from) : none, request.to > 0 ? date(L, request.to) : none,
             text(r.SYF.ANO), money(L, r.RetVlrUVT))
      << "\n";
  // TRANSLATORS: " EXPLICACION" and " FIN EXPLICACION" are the log's own lines; keep them.
  out << tr(L,
            "An explanation run: nothing was updated (employee record, employee variables); no "
            "export file was left; its log lines stay in RRU between the lines \" EXPLICACION\" "
            "and \" FIN EXPLICACION\".")
      << "\n";
  // The count is given twice: the first chooses between the singular and the plural sentence, the
  // second fills the placeholder.
  if (!e.blockedWrites.empty())
    out << trnf(L,
                "Note: {} write of the run was refused by the explanation run (a step that does "
                "not honour the explanation mark).",
                "Note: {} writes of the run were refused by the explanation run (a step that does "
                "not honour the explanation mark).",
                static_cast<long long>(e.blockedWrites.size()), e.blockedWrites.size())
        << "\n";

  if (e.calculated) {
    out << "\n"
        << (e.wouldStore
                ? trf(L, "New withholding percentage {} (previous {}); a normal run stores it.",
                      localPercent(L, e.newPercent), localPercent(L, e.previousPercent))
                : trf(L,
                      "New withholding percentage {} (previous {}); a normal run does not store "
                      "it (see the result below).",
                      localPercent(L, e.newPercent), localPercent(L, e.previousPercent)))
        << "\n";
  } else {
    out << "\n" << trf(L, "Not calculated: {}.", skipWords(r, e.skip, e, L)) << "\n";
  }
  w.lines(steps, {kSetUp});

  // For these three reasons the run holds no figures of the employee worth telling, so the
  // employee section is left out and the reason above has to be enough.
  const bool inLoop = e.skip != SkipReason::PeriodError && e.skip != SkipReason::NotSelected &&
                      e.skip != SkipReason::Unknown;
  // One step of the explanation: its title, its figures, its own log lines.
  auto section = [&](const char* title, auto&& explainStep, int kind) {
    w.title(tr(L, title));
    explainStep();
    w.lines(steps, {kind});
  };
  // Turns a step function into a call without arguments, as section expects. The function pointer
  // is captured by value because the parameter is gone when the lambda runs; the run and the
  // writer outlive it and go by reference. The two steps that also need the explanation are passed
  // as lambdas of their own.
  auto of = [&](void (*step)(Run&, Writer&)) { return [&r, &w, step] { step(r, w); }; };
  if (inLoop)
    section(N_("Employee: record, per-employee parameters and skip rules"), of(employeeStep),
            kEmployee);
  // NoIncome and NoMonths strike after the income was gathered, so denominators, income and bonus
  // are told for them too. The earlier skip rules stop before these steps.
  const bool pipeline =
      e.calculated || e.skip == SkipReason::NoIncome || e.skip == SkipReason::NoMonths;
  if (pipeline) {
    section(N_("Denominators (calculaDenominadores)"), of(denominatorStep), kDenominators);
    section(N_("Income bases (CalculabaseAcum)"), of(incomeStep), kIncome);
    section(N_("Bonus deduction (calculaTIKE)"), of(bonusStep), kBonus);
  }
  if (e.calculated) {
    section(N_("Voluntary and mandatory contributions (calculaDeducObl, calculaDeducSTP, "
               "calculaTopDeducObl)"),
            of(contributionsStep), kContributions);
    section(N_("Cap of voluntary contributions in UVT (TopeLegDeducciones)"), of(voluntaryCapStep),
            kVoluntaryCap);
    section(N_("Health contributions (calculaDeducSL)"), of(healthGroupStep), kHealthGroup);
    section(N_("Exempt percentage (VerPorcExc)"), of(exemptPercentStep), kExemptPercent);
    section(
        N_("Health deduction (DED_SAL)"), [&] { healthStep(r, w, e); }, kHealth);
    section(N_("Worker-declared deductions (VAR_TRAB)"), of(workerVariablesStep), kWorkerVariables);
    section(N_("Exempt income (CalculaSalExc)"), of(exemptStep), kExempt);
    section(N_("Total deductions and the overall cap (TOPE_DEDUCC)"), of(overallCapStep),
            kOverallCap);
    section(N_("Tax table and percentage (Ubica_RFT)"), of(taxStep), kTaxTable);
    section(
        N_("Result and employee update"), [&] { resultStepText(r, w, e); }, kResult);
  }
  w.lines(steps, {kRunEnd});

  if (!e.exportLine.empty()) {
    w.title(tr(L, "Export line (as a normal run writes it)"));
    // Each field under its title, with what the column holds.
    std::vector<std::string> names = exportFields(e.exportHeader),
                             values = exportFields(e.exportLine);
    // Values are matched to titles by position. A value beyond the last title is labelled with its
    // number, counted from 1, instead of being dropped.
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string name = i < names.size() ? trimmedText(names[i]) : std::to_string(i + 1);
      const std::size_t c = columnOf(name);
      // An index outside the table means that the title is not a known column; the field is then
      // printed without a meaning, and the table is not read past its end.
      if (c < exportColumns().size())
        w.item(trf(L, "{}: {}  ({})", name, trimmedText(values[i]),
                   L.text(exportColumns()[c].meaning)));
      else
        w.item(name + ": " + trimmedText(values[i]));
    }
    w.item(trf(L, "the line: {}", e.exportLine));
  }
  // The parameters are listed for a skipped employee as well, since one of them may be what caused
  // the skip.
  w.title(tr(L, "Parameters of the concept (the others take their fallback)"));
  parameterList(r, w);
  // The employee code asked for and the texts of the run come from the
  // database: what is not UTF-8 is shown as U+FFFD.
  return validUtf8(out.str());
}

}  // namespace srfs4::app
