// The support of an explanation run's employee, from the figures the run
// left (see support.h): the work block, the report texts as the export
// line has them, the employee's record of skip rule and caps, and its
// months from the accumulations the run loaded.
#include <cmath>
#include <string>

#include "company/law_tables.h"
#include "core/daynum.h"
#include "core/export_line.h"
#include "core/picture.h"
#include "core/text.h"
#include "explain/explain.h"
#include "explain/legal_basis.h"
#include "explain/support.h"
#include "history/skip_detail.h"
#include "host/host.h"
#include "i18n/local_format.h"
#include "run/export_columns.h"
#include "step/parameter_table.h"

namespace srfs4::app {

std::string supportMoney(const Lang& lang, double v) { return localFigure(lang, v); }

// An infinite or NaN figure is written as 0 so that it never reaches the reader. Others are
// rounded to two decimals, and a whole result drops them: 11.996 rounds to 12.00 and is written
// with no decimals, while 12.5 keeps two. Figures that need more precision, such as the tax in
// UVT, replace the text after the call.
std::string supportNumber(const Lang& lang, double v) {
  if (!std::isfinite(v)) return localNumber(lang, 0.0, 0);
  const double rounded = roundHalfAway(v, 2);
  // A value rounded to hundredths is either whole, up to floating-point noise, or at least 0.01
  // away from it, so 0.005 separates the two cases.
  return localNumber(lang, rounded, std::fabs(rounded - std::round(rounded)) < 0.005 ? 0 : 2);
}

std::string supportDate(const Lang& lang, int32_t day) { return localDate(lang, day); }

std::string supportPercent(const Lang& lang, double v) { return localPercent(lang, v); }

namespace {

// The export line's columns the support's figures are, by their titles.
const int kPercentBefore = static_cast<int>(columnOf("PORC ANTERIOR"));
const int kPercentAfter = static_cast<int>(columnOf("PORC ACTUAL"));
const int kIncome = static_cast<int>(columnOf("BASE TOTAL DEV"));
// The policy's mandatory contributions go under the title without a cap and the voluntary savings
// under the one with a cap; exchanging the two titles would put each figure in the other's column.
const int kPension = static_cast<int>(columnOf("DED. SIN TOPE"));
const int kSavings = static_cast<int>(columnOf("DED. CON TOPE"));
const int kHealth = static_cast<int>(columnOf("SALUD OBLIGATORIA"));
const int kResearch = static_cast<int>(columnOf("DED INVESTIGACION"));
const int kHousing = static_cast<int>(columnOf("DED. VIVIENDA"));
// Prepaid health, not the mandatory contribution, which is the column SALUD OBLIGATORIA.
const int kPrepaid = static_cast<int>(columnOf("DED. SALUD"));
const int kDependents = static_cast<int>(columnOf("DED. DEPENDIENTE"));
const int kIcetex = static_cast<int>(columnOf("DED. ICETEX"));
// The titles and the report fields cross here: this column is filled from RPT.BASE_GRAVA, while
// RPT.BASE holds the monthly base in UVT and belongs to BASE UVT.
const int kBeforeExempt = static_cast<int>(columnOf("BASE"));
const int kExempt = static_cast<int>(columnOf("SAL EXCENTO"));
const int kTotal = static_cast<int>(columnOf("TOTAL DEDUCCIONES"));
const int kLimit = static_cast<int>(columnOf("TOPE DEDUCCIONES"));
const int kAllowed = static_cast<int>(columnOf("TOTAL DED. FINAL"));
const int kTaxable = static_cast<int>(columnOf("BASE GRAVABLE"));
const int kTaxableMonth = static_cast<int>(columnOf("BASE MES"));
const int kBaseUvt = static_cast<int>(columnOf("BASE UVT"));
const int kMonths = static_cast<int>(columnOf("DIV DEV"));

// Collects the steps in the order they are opened. It keeps references to the run and the
// language, so both must outlive it. The references that step(), money() and count() return point
// into vectors: a later step() may move the steps, and a later figure in the same step may move
// its figures, so finish with a reference before adding the next.
class Builder {
 public:
  Builder(Run& r, const Lang& lang) : r_(r), L(lang), rules_(lawRules(yearOfRun(r))) {}

  // Static and fed by its argument because the constructor calls it to look up the rules while the
  // object is still being built.
  static int yearOfRun(const Run& r) {
    try {
      return std::stoi(clip(r.SYF.ANO));
    } catch (...) {
      // A blank or non-numeric year becomes 0 instead of an exception that would end the whole
      // support; the rules are then looked up for year 0, and the code that follows accepts a null
      // result.
      return 0;
    }
  }
  const LawRules* rules() const { return rules_; }

  // The title arrives untranslated, marked with N_ by the callers, and is translated here. The
  // legal basis is fixed at this moment, so a caller whose topics depend on the figures must work
  // them out before opening the step.
  SupportStep& step(const char* title, std::vector<LegalTopic> topics) {
    steps_.push_back({});
    SupportStep& s = steps_.back();
    s.title = tr(L, title);
    for (LegalTopic t : topics)
      for (std::string& b : legalBasis(t, rules_, L)) s.basis.push_back(std::move(b));
    return s;
  }
  // The label and the arithmetic arrive already translated. A column of -1 marks a figure that is
  // not in the export line, such as an intermediate amount or a cap.
  SupportFigure& money(SupportStep& s, std::string label, double v, std::string how = {},
                       int column = -1) {
    SupportFigure f;
    f.label = std::move(label);
    f.value = v;
    f.shown = supportMoney(L, v);
    f.how = std::move(how);
    f.exportColumn = column;
    s.figures.push_back(std::move(f));
    return s.figures.back();
  }
  // Built through money() and then corrected: the flag and the written text are replaced, so a
  // count does not keep the money format. Callers may replace the text again for percentages or
  // four decimals.
  SupportFigure& count(SupportStep& s, std::string label, double v, std::string how = {},
                       int column = -1) {
    SupportFigure& f = money(s, std::move(label), v, std::move(how), column);
    f.money = false;
    f.shown = supportNumber(L, v);
    return f;
  }
  // When the cap did not apply, the figure keeps CapOutcome::None and the words are dropped.
  // Callers can therefore build the words without testing first, as long as building them is
  // harmless with an unused cap, for instance with zero months.
  void capped(SupportFigure& f, const CapUse& c, std::string words) {
    if (!c.applied) return;
    f.cap = std::move(words);
    f.capOutcome = c.bound() ? CapOutcome::Bound : CapOutcome::NotBound;
  }
  // Empties the builder, so it is called once, after the last step.
  std::vector<SupportStep> take() { return std::move(steps_); }

  Run& r_;
  const Lang& L;

 private:
  const LawRules* rules_;
  std::vector<SupportStep> steps_;
};

// Reads a figure back from the report text instead of taking the work figure, so the support shows
// the amount as the export line carries it, with the precision of its picture. The picture has to
// fit the field: the same field is read with the same one in each step.
double pictured(const std::string& text, const char* pic) { return unpicture(text, pic); }

double total(const EmployeeMonths& m, MonthFigure f) {
  return m.totals[static_cast<std::size_t>(f)];
}

// Names the first month column that carries this figure, with its group and dates. It gives an
// empty text when no column does, so callers can append to it without a test.
std::string groupRange(const Lang& L, const EmployeeMonths& m, MonthFigure f) {
  for (const MonthColumn& c : m.columns)
    if (c.figure == f)
      return trf(L, "payments of the group {} from {} to {}", c.group, supportDate(L, c.first),
                 supportDate(L, c.last));
  return {};
}

// MOVDEN equal to 1 means the months follow the days of service; otherwise the policy's number for
// a full period is quoted. The work block keeps separate divisors for income, caps and exempt
// income, so they are listed one by one; the divisor of mandatory health, Denom_3, appears in the
// health step.
void monthsStep(Builder& b, const Explanation&) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const WorkBlock& wb = r.wb;
  SupportStep& s = b.step(N_("Months to divide by"), {LegalTopic::Months});
  const bool proportional = r.LOC.MOVDEN == 1;
  b.count(s, tr(L, "Months the income of the period is divided by"), wb.Denom_1,
          proportional
              ? trf(L,
                    "the employee was hired on {}, after the start of the period on {}: the "
                    "months follow the {} days of service",
                    supportDate(L, r.EMP.F_ANTIGUEDAD), supportDate(L, r.LOC.F_INI),
                    supportNumber(L, r.LOC.DIASDEN1))
              : trf(L, "the months the company's policy sets for a full period: {}",
                    supportNumber(L, r.PrfDenomina_1)),
          kMonths);
  if (wb.wDiaAus > 0)
    s.notes.push_back(trf(L, "{} days of absence in the period reduce the months in proportion",
                          supportNumber(L, wb.wDiaAus)));
  b.count(s, tr(L, "Months of the caps of contributions and deductions"), wb.Denom_2);
  b.count(s, tr(L, "Months of the cap of the exempt income"), wb.Denom_4);
}

// The integral-salary reduction is not read from a field but derived backwards. BASEVLR is the
// income after both reductions, so adding the bonus back and subtracting the sum from the gross
// income leaves the benefit share. With salary 100, no other income, BASEVLR 65 and bonus 5, the
// share is 100 - (65 + 5) = 30.
void incomeStep(Builder& b, const EmployeeMonths& m) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const WorkBlock& wb = r.wb;
  std::vector<LegalTopic> topics = {LegalTopic::Income};
  const double salary = total(m, MonthFigure::Salary);
  // A negative amount counts as zero, both here and in the derivation of the integral share, so
  // the line and the arithmetic agree.
  const double second = wb.W_VLRAG2 > 0 ? wb.W_VLRAG2 : 0;
  const double beforeBonus = r.LOC.BASEVLR + wb.wDedTIK;
  const double integral = salary + second - beforeBonus;
  // The half-cent threshold keeps a floating-point remainder from showing as a reduction, and the
  // share must be positive too because the explanation quotes it as a percentage.
  const bool hasIntegral = integral > 0.005 && wb.integralShare > 0;
  const bool hasBonus = wb.wDedTIK > 0.005;
  if (hasIntegral) topics.push_back(LegalTopic::IntegralSalary);
  if (hasBonus) topics.push_back(LegalTopic::Bonus);
  // Opened after the tests above because the legal basis depends on which reductions were found.
  SupportStep& s = b.step(N_("Income of the period"), topics);
  b.money(s, tr(L, "Salary and other labour income"), salary,
          groupRange(L, m, MonthFigure::Salary) + tr(L, " (see the months)"));
  if (second > 0)
    b.money(s, tr(L, "Other income, its share of a month"), second,
            trf(L, "{}: {} / {} months", groupRange(L, m, MonthFigure::Second),
                supportMoney(L, total(m, MonthFigure::Second)), supportNumber(L, wb.Denom_1)));
  if (hasIntegral)
    b.money(s, tr(L, "Benefit share of the integral salary, not income"), -integral,
            trf(L, "{} % of {}", supportNumber(L, wb.integralShare), supportMoney(L, salary + second)));
  if (hasBonus)
    b.money(s, tr(L, "Bonus that is not income"), -wb.wDedTIK,
            groupRange(L, m, MonthFigure::Bonus));
  // Repeats the terms listed above with the same conditions, so the formula matches the lines the
  // reader sees. A new term needs its line, its part here and its test in the final figure, which
  // leaves the formula out when salary is the only term.
  std::string how = supportMoney(L, salary);
  if (second > 0) how += " + " + supportMoney(L, second);
  if (hasIntegral) how += " - " + supportMoney(L, integral);
  if (hasBonus) how += " - " + supportMoney(L, wb.wDedTIK);
  b.money(s, tr(L, "Income of the period"), pictured(r.RPT.SALARIO, "n13.2"),
          hasIntegral || hasBonus || second > 0 ? how : std::string(), kIncome);
}

// When the policy names no group for these contributions the step is still written, with that as
// its explanation, so a zero is not mistaken for a lack of payments. The savings and health steps
// do the same.
void pensionStep(Builder& b, const EmployeeMonths& m) {
  Run& r = b.r_;
  const Lang& L = b.L;
  SupportStep& s = b.step(N_("Mandatory pension contributions"), {LegalTopic::Pension});
  b.money(s, tr(L, "Mandatory pension and solidarity fund"), pictured(r.RPT.DED_STP, "n12"),
          m.has(MonthFigure::Mandatory)
              ? groupRange(L, m, MonthFigure::Mandatory) + tr(L, "; not income, no cap")
              : tr(L, "the company's policy names no group of these contributions"),
          kPension);
}

void healthStep(Builder& b, const EmployeeMonths& m) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const WorkBlock& wb = r.wb;
  SupportStep& s = b.step(N_("Mandatory health contributions"), {LegalTopic::Health});
  const CapUse& cap = r.decisions.health;
  SupportFigure& f = b.money(
      s, tr(L, "Mandatory health"), pictured(r.RPT.BASESAL, "n-14.2b"),
      m.has(MonthFigure::Health) ? groupRange(L, m, MonthFigure::Health) + tr(L, "; not income")
                                 : tr(L, "the company's policy names no group of these "
                                         "contributions"),
      kHealth);
  // The cap is held for the whole period and divided back to show its monthly amount: 12,000,000
  // over 12 months reads as 1,000,000 a month. Without a positive number of months the whole cap
  // is shown, which avoids a division by zero.
  b.capped(f, cap,
           trf(L, "the company's cap of {} a month x {} months = {}",
               supportMoney(L, wb.Denom_3 > 0 ? cap.cap / wb.Denom_3 : cap.cap),
               supportNumber(L, wb.Denom_3), supportMoney(L, cap.cap)));
  if (wb.wDedsld > 0)
    b.money(s, tr(L, "Mandatory health, a month"), wb.wDedsld,
            trf(L, "{} / {} months", supportMoney(L, pictured(r.RPT.BASESAL, "n-14.2b")),
                supportNumber(L, wb.Denom_3)));
}

// Two caps can apply, one as a share of the income and one in UVT. Each gets its own line with its
// own outcome, so the reader can see which one bound; the amount allowed comes last, from the
// report text.
void savingsStep(Builder& b, const EmployeeMonths& m) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const EmployeeDecisions& d = r.decisions;
  SupportStep& s = b.step(N_("Voluntary pension and AFC savings"), {LegalTopic::Savings});
  const double asked = m.has(MonthFigure::Voluntary) ? total(m, MonthFigure::Voluntary) : 0;
  b.money(s, tr(L, "Voluntary pension and AFC savings of the period"), asked,
          m.has(MonthFigure::Voluntary)
              ? groupRange(L, m, MonthFigure::Voluntary)
              : tr(L, "the company's policy names no group of these savings"));
  if (d.voluntaryPercent.applied) {
    SupportFigure& f = b.money(s, tr(L, "Cap at a share of the income"), d.voluntaryPercent.cap,
                               trf(L, "{} % of {}", supportNumber(L, r.PRF.Prc_Obl),
                                   supportMoney(L, r.wb.BASEVLR)));
    b.capped(f, d.voluntaryPercent, tr(L, "the share of the income"));
  }
  if (d.voluntaryUvt.applied) {
    // 3800 stands in when the run has no positive number of UVT, and it only feeds the
    // explanation: the amount shown is the cap recorded in the decision. With PrfFechaCorteE set,
    // the amount comes from the policy and no multiplication is quoted.
    const double uvts = r.TopDed > 0 ? r.TopDed : 3800;
    SupportFigure& f =
        b.money(s, tr(L, "Cap in UVT"), d.voluntaryUvt.cap,
                r.PrfFechaCorteE > 0
                    ? tr(L, "the amount the company's policy sets")
                    : trf(L, "{} UVT x {}", supportNumber(L, uvts), supportMoney(L, r.RetVlrUVT)));
    b.capped(f, d.voluntaryUvt, tr(L, "the cap in UVT"));
  }
  b.money(s, tr(L, "Voluntary pension and AFC savings allowed"), pictured(r.RPT.DED_OBL, "n12"),
          {}, kSavings);
}

// Writes one declared deduction with the reason for its amount. The order of the tests matters: an
// applied cap explains the amount asked, then a missing worker variable is reported, and "none
// declared" is left for a named variable with nothing allowed. An allowed amount without an
// applied cap gets no explanation.
void declared(Builder& b, SupportStep& s, const char* what, int variable, const CapUse& cap,
              const std::string& text, int column) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const double allowed = unpicture(text, "n12");
  std::string how;
  // Dependents are told apart by their export column, because the amount asked is a share of gross
  // income, not a declared monthly amount. PorcDep is a fraction: 0.10 is written as 10 %.
  if (column == kDependents && variable > 0 && cap.applied)
    how = trf(L, "the worker declared dependents: {} % of the gross income {} = {}",
              supportNumber(L, r.PorcDep * 100), supportMoney(L, r.LOC.ING_BRUT),
              supportMoney(L, cap.asked));
  else if (variable > 0 && cap.applied)
    how = trf(L, "declared {} a month, {} for the period", supportMoney(L, LEERVRBTRB(r, variable)),
              supportMoney(L, cap.asked));
  else if (variable <= 0)
    how = tr(L, "the company's policy names no worker variable for it");
  else if (!(allowed > 0))
    how = tr(L, "none declared");
  SupportFigure& f = b.money(s, tr(L, what), allowed, how, column);
  b.capped(f, cap, trf(L, "at most {} for the period", supportMoney(L, cap.cap)));
}

// Each deduction pairs its policy variable, its cap decision, its report text and its column, and
// the four must stay together. The ICETEX and research texts come from LOC, the others from RPT.
// Research has no worker variable or cap here, so it bypasses declared().
void deductionsStep(Builder& b) {
  Run& r = b.r_;
  const Lang& L = b.L;
  SupportStep& s = b.step(N_("Deductions"), {LegalTopic::Deductions});
  declared(b, s, N_("Housing-loan interest"), r.PRF.N_Var_Trab, r.decisions.housing, r.RPT.VAR_VIV,
           kHousing);
  declared(b, s, N_("Prepaid health"), r.PRF.Vrb_Sld, r.decisions.prepaidHealth, r.RPT.VAR_SAL,
           kPrepaid);
  declared(b, s, N_("Dependents"), r.PRF.Vrb_Dep, r.decisions.dependents, r.RPT.VAR_DEP,
           kDependents);
  declared(b, s, N_("ICETEX student-loan interest"), r.PRF.Vrb_Icetex, r.decisions.icetex,
           r.LOC.VAR_ICETEX, kIcetex);
  b.money(s, tr(L, "Research"), unpicture(r.LOC.VAR_INVEST, "n12"), {}, kResearch);
}

void exemptStep(Builder& b) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const WorkBlock& wb = r.wb;
  const CapUse& cap = r.decisions.exempt;
  SupportStep& s = b.step(N_("Exempt income"), {LegalTopic::Exempt});
  b.money(s, tr(L, "Income less contributions and deductions"), pictured(r.RPT.BaseExc, "n15"),
          tr(L, "the base of the exempt share"));
  // An exempt amount paid in the period takes the place of the percentage, so the share and its
  // cap are not shown in that case.
  if (wb.W_VlrExc > 0) {
    b.money(s, tr(L, "Exempt income paid in the period"), wb.W_VlrExc,
            tr(L, "the exempt group of the company's policy, in place of the share"));
  } else {
    // Shows the amount before the cap when one applied, so the reader can compare it with the cap
    // beside it; the amount allowed follows on its own line. wPrcExn is a fraction, so 0.25 is
    // written as 25 %.
    SupportFigure& f = b.money(s, trf(L, "{} % of the base", supportNumber(L, wb.wPrcExn * 100)),
                               cap.applied ? cap.asked : wb.SalExcento);
    // A cut-off date means the cap is the sum of two amounts, one on each side of the date.
    // Otherwise it is a monthly cap times Denom_4, and the division that recovers the monthly
    // amount uses 1 when Denom_4 is zero.
    if (cap.applied)
      b.capped(f, cap,
               r.PrfFechaCorteE > 0
                   ? trf(L, "{} + {} = {}, split at {}", supportMoney(L, r.PrfTopeExn1),
                         supportMoney(L, r.PrfTopeExn2), supportMoney(L, cap.cap),
                         supportDate(L, r.PrfFechaCorteE))
                   : trf(L, "{} a month x {} months = {}",
                         supportMoney(L, cap.cap / (wb.Denom_4 != 0 ? wb.Denom_4 : 1)),
                         supportNumber(L, wb.Denom_4), supportMoney(L, cap.cap)));
  }
  b.money(s, tr(L, "Exempt income allowed"), pictured(r.RPT.SLR_EXN, "n13.2"), {}, kExempt);
}

// Compares the deductions and exempt income with the lower of two limits, a percentage of the
// income and an amount in UVT. The amounts quoted come from the report texts where those exist, so
// they match the earlier steps.
void overallStep(Builder& b) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const WorkBlock& wb = r.wb;
  const EmployeeDecisions& d = r.decisions;
  SupportStep& s = b.step(N_("The 40 % limit"), {LegalTopic::Overall});
  // Research is subtracted here together with the mandatory contributions, so it lowers the base
  // of the limit instead of counting among the amounts the limit restrains.
  b.money(s, tr(L, "Income less mandatory contributions"), wb.w_Base_Vorg,
          trf(L, "{} - {} - {} - {}", supportMoney(L, pictured(r.RPT.SALARIO, "n13.2")),
              supportMoney(L, wb.WdedSTP), supportMoney(L, pictured(r.RPT.BASESAL, "n-14.2b")),
              supportMoney(L, wb.DedInvest)));
  b.money(s, tr(L, "Deductions and exempt income"), pictured(r.RPT.DEDTOTAL, "n15"),
          trf(L, "savings {} + housing {} + prepaid health {} + dependents {} + exempt {}",
              supportMoney(L, pictured(r.RPT.DED_OBL, "n12")),
              supportMoney(L, pictured(r.RPT.VAR_VIV, "n12")),
              supportMoney(L, pictured(r.RPT.VAR_SAL, "n12")),
              supportMoney(L, pictured(r.RPT.VAR_DEP, "n12")),
              supportMoney(L, pictured(r.RPT.SLR_EXN, "n13.2"))),
          kTotal);
  // With no limit in force the step still fills the limit column of the export line, and the
  // percentage and UVT lines are left out.
  if (!d.overall.applied) {
    b.money(s, tr(L, "Limit"), pictured(r.RPT.TOPEDEDF, "n15"),
            tr(L, "the company's policy sets no limit (100 %)"), kLimit);
  } else {
    b.money(s, trf(L, "{} % of the income less mandatory contributions",
                   supportNumber(L, r.Prf_ProcDed)),
            d.overallPercentCap);
    // The number of UVT is recovered from the amount: 50,000,000 at a UVT of 50,000 gives 1,000. A
    // missing UVT gives 0 instead of a division by zero.
    const double uvts = r.RetVlrUVT > 0 ? r.TopDedF / r.RetVlrUVT : 0;
    b.money(s, tr(L, "Limit in UVT for the period"), r.TopDedF,
            r.PrfFechaCorteE > 0
                ? tr(L, "the amount the company's policy sets")
                : trf(L, "{} UVT x {}", supportNumber(L, uvts), supportMoney(L, r.RetVlrUVT)));
    b.money(s, tr(L, "Limit"), pictured(r.RPT.TOPEDEDF, "n15"),
            d.overallByUvt ? tr(L, "the limit in UVT is the lower")
                           : tr(L, "the percentage is the lower"),
            kLimit);
  }
  SupportFigure& f =
      b.money(s, tr(L, "Deductions and exempt income allowed"), pictured(r.RPT.TOTALDEDUC, "n15"),
              {}, kAllowed);
  b.capped(f, d.overall, tr(L, "the limit"));
}

// Follows the base from the period to a month and then to UVT, each line quoting the figure before
// it. The period's base starts from the income less mandatory contributions of the limit step, not
// from the first line here, which is there for its export column.
void baseStep(Builder& b) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const WorkBlock& wb = r.wb;
  SupportStep& s = b.step(N_("Taxable base"), {LegalTopic::Procedure, LegalTopic::Uvt});
  b.money(s, tr(L, "Income less contributions and deductions, before exempt income"),
          pictured(r.RPT.BASE_GRAVA, "n15"), {}, kBeforeExempt);
  b.money(s, tr(L, "Taxable base of the period"), pictured(r.RPT.BASE_GRAV, "n15"),
          trf(L, "{} - {}", supportMoney(L, wb.w_Base_Vorg),
              supportMoney(L, pictured(r.RPT.TOTALDEDUC, "n15"))),
          kTaxable);
  b.money(s, tr(L, "Taxable base of a month"), pictured(r.RPT.BASE_GRAVM, "n15"),
          trf(L, "{} / {} months", supportMoney(L, pictured(r.RPT.BASE_GRAV, "n15")),
              supportNumber(L, wb.Denom_1)),
          kTaxableMonth);
  // Divides by RetVlrUVTDiv, a separate field from the RetVlrUVT that the other steps quote.
  b.count(s, tr(L, "Taxable base of a month in UVT"), pictured(r.RPT.BASE, "n-14.2b"),
          trf(L, "{} / UVT {}, rounded to two decimals", supportMoney(L, wb.wBaseconvertir),
              supportMoney(L, r.RetVlrUVTDiv)),
          kBaseUvt);
}

// A positive w_TImp means a table row was found, and TIM is quoted in that case alone. Without a
// row the step says there is no withholding, but both percentages are still written because they
// are columns of the export line.
void tableStep(Builder& b, const Explanation& e) {
  Run& r = b.r_;
  const Lang& L = b.L;
  const WorkBlock& wb = r.wb;
  SupportStep& s =
      b.step(N_("Withholding table and percentage"), {LegalTopic::Table, LegalTopic::Procedure});
  if (wb.w_TImp > 0) {
    // An upper bound of zero or less marks the last, open-ended row, so its text leaves the bound
    // out.
    s.notes.push_back(
        r.TIM.HASTA > 0
            ? trf(L, "row of the table for bases above {} UVT up to {} UVT: rate {} %, {} UVT "
                     "subtracted, {} UVT added",
                  supportNumber(L, r.TIM.DESDE), supportNumber(L, r.TIM.HASTA),
                  supportNumber(L, r.TIM.TARIFA), supportNumber(L, r.TIM.DESCUENTO),
                  supportNumber(L, r.TIM.ADICION))
            : trf(L, "row of the table for bases above {} UVT: rate {} %, {} UVT subtracted, {} "
                     "UVT added",
                  supportNumber(L, r.TIM.DESDE), supportNumber(L, r.TIM.TARIFA),
                  supportNumber(L, r.TIM.DESCUENTO), supportNumber(L, r.TIM.ADICION)));
    // The tax is (base - subtracted UVT) x rate + added UVT: a base of 120, 95 subtracted, 19 %
    // and nothing added give 4.75. Four decimals replace the usual two, since the percentage is
    // worked out from this small figure.
    b.count(s, tr(L, "Tax of a month in UVT"), roundHalfAway(wb.Impuesto, 4),
            trf(L, "({} - {}) x {} % + {}", supportNumber(L, wb.wBaseTabla),
                supportNumber(L, wb.wDescuentoUVT), supportNumber(L, r.TIM.TARIFA),
                supportNumber(L, wb.wAdicionUVT)))
        .shown = localNumber(L, roundHalfAway(wb.Impuesto, 4), 4);
  } else {
    s.notes.push_back(tr(L, "no row of the table covers the base: no withholding"));
  }
  b.count(s, tr(L, "Previous withholding percentage"), e.previousPercent, {}, kPercentBefore)
      .shown = supportPercent(L, e.previousPercent);
  SupportFigure& f = b.count(s, tr(L, "New withholding percentage"), e.newPercent,
                             wb.w_TImp > 0 ? tr(L, "tax / base x 100, with two decimals")
                                           : std::string(),
                             kPercentAfter);
  f.shown = supportPercent(L, e.newPercent);
}

}  // namespace

// Works from the skip data alone, without a Run, so the same sentences can be made from data held
// apart from the run's state. It returns three lines in a fixed order: reason, rule, data. Taking
// front() relies on legalBasis giving at least one line for these topics, also when the rules are
// null.
std::vector<std::string> skipReasonLines(SkipReason reason, const history::SkipData& d,
                                         const LawRules* rules, const Lang& L) {
  auto rule = [&](std::string text) { return trf(L, "Rule: {}", text); };
  auto procedure = [&] { return legalBasis(LegalTopic::Procedure, rules, L).front(); };
  switch (reason) {
    case SkipReason::HiredAfter:
      return {tr(L, "Not calculated: the employee was hired on or after the last day of the period."),
              rule(procedure()),
              trf(L, "Data: hired on {}; the period ends on {}.", supportDate(L, d.hired),
                  supportDate(L, d.periodEnd))};
    case SkipReason::NotPaidHere:
      return {tr(L, "Not calculated: the company's policy has this employee calculated "
                    "elsewhere."),
              rule(tr(L, "a setting of the company's policy")),
              trf(L, "Data: policy concept {}.", d.conceptCode)};
    case SkipReason::Procedure1:
      return {tr(L, "Not calculated: the employee is withheld under procedure 1."),
              rule(procedure()),
              tr(L, "Data: the company's policy recalculates only procedure-2 employees.")};
    case SkipReason::TooFewDays:
      return {tr(L, "Not calculated: too few days of service in the period."),
              rule(tr(L, "the minimum days of service the company's policy sets")),
              trf(L, "Data: {} days from {} to {}; the minimum is {}.",
                  supportNumber(L, d.days), supportDate(L, d.windowFirst),
                  supportDate(L, d.periodEnd), supportNumber(L, d.minimumDays))};
    case SkipReason::NoMonths:
      return {tr(L, "Not calculated: no months to divide the income by; the stored "
                    "percentage stays."),
              rule(legalBasis(LegalTopic::Months, rules, L).front()),
              trf(L, "Data: income {}, months {}.", supportMoney(L, d.income),
                  supportNumber(L, d.months))};
    case SkipReason::NoIncome:
      return {tr(L, "Not calculated: no income in the period; the stored percentage stays."),
              rule(legalBasis(LegalTopic::Income, rules, L).front()),
              trf(L, "Data: income of the period {} from {} to {}.", supportMoney(L, d.income),
                  supportDate(L, d.windowFirst), supportDate(L, d.periodEnd))};
    // These reasons are listed instead of covered by a default, so that a compiler can warn when a
    // new reason has no text. They give an empty list here; skipLines writes those that need the
    // run's state.
    case SkipReason::None:
    case SkipReason::PeriodError:
    case SkipReason::NotSelected:
    case SkipReason::Unknown:
      break;
  }
  return {};
}

namespace {

// A skipped employee: the reason, the rule and the data that decided it.
std::vector<std::string> skipLines(Run& r, const Explanation& e, const LawRules* rules,
                                   const Lang& L) {
  auto rule = [&](std::string text) { return trf(L, "Rule: {}", text); };
  auto procedure = [&] { return legalBasis(LegalTopic::Procedure, rules, L).front(); };
  switch (e.skip) {
    case SkipReason::None:
      return {};
    case SkipReason::PeriodError:
      // The UVT is tested first because its absence is the more precise cause; the negated
      // comparison also catches a NaN. The period's dates are blamed when the UVT is there.
      if (!(r.RetVlrUVT > 0))
        return {tr(L, "Not calculated: the UVT of the year is missing."),
                rule(legalBasis(LegalTopic::Uvt, rules, L).front()),
                trf(L, "Data: no UVT for the year {} in the table ESSO.", clip(r.SYF.ANO))};
      return {tr(L, "Not calculated: the period of the run is not usable."),
              rule(procedure()),
              trf(L, "Data: period from {} to {}.", supportDate(L, r.GLO.F_I),
                  supportDate(L, r.GLO.F_F))};
    case SkipReason::NotSelected:
      return {tr(L, "Not calculated: the employee is not in the run's selection."),
              rule(tr(L, "only active employees not excluded from settlements are calculated")),
              e.notSelectedWhy.empty() ? tr(L, "Data: the run's filter leaves the employee out.")
                                       : trf(L, "Data: {}.", e.notSelectedWhy)};
    // These reasons share their wording with skipReasonLines; the data that decided them is taken
    // from the run's state at this point.
    case SkipReason::HiredAfter:
    case SkipReason::NotPaidHere:
    case SkipReason::Procedure1:
    case SkipReason::TooFewDays:
    case SkipReason::NoMonths:
    case SkipReason::NoIncome:
      return skipReasonLines(e.skip, history::skipDataOf(r, r.decisions.skip), rules, L);
    // One line without rule or data, so readers of the list must not count on three.
    case SkipReason::Unknown:
      return {tr(L, "Not calculated: the employee's record could not be read by the run.")};
  }
  return {};
}

// The fields of an export line, blanks around each removed.
std::vector<std::string> trimmedFields(const std::string& line) {
  std::vector<std::string> parts = exportFields(line);
  // Makes a new string before assigning, so a trimmed result that still points into the field is
  // not overwritten while it is being read.
  for (std::string& p : parts) p = std::string(trimmedField(p));
  return parts;
}

}  // namespace

// Fills the heading first, then either the result or the skip lines, then the months, steps and
// parameters, and last the export line. The months must come before the steps, which read their
// totals from them. The run must still hold this employee's state, as much of the support is read
// from it.
Support supportOf(const ExplainRequest& request, const Explanation& e, Run& r) {
  Support s;
  s.lang = request.lang;
  const Lang& L = s.lang;
  Builder b(r, L);
  s.law = b.rules() ? b.rules()->law : 0;
  s.company = validUtf8(clip(r.GLO.EMPRESA));
  s.conceptCode = clip(request.conceptCode);
  s.periodFrom = supportDate(L, request.from);
  s.periodTo = supportDate(L, request.to);
  s.year = clip(r.SYF.ANO);
  s.uvt = supportMoney(L, r.RetVlrUVT);
  s.employee = validUtf8(clip(request.employee));
  s.name = validUtf8(clip(clip(r.EMP.Apellidos) + " " + clip(r.EMP.Nombres)));
  s.hired = supportDate(L, r.EMP.F_ANTIGUEDAD);
  s.calculated = e.calculated;
  // With these three outcomes the run did not process the employee, so the name in its employee
  // record cannot be taken as this one's and is cleared below.
  const bool inLoop = e.skip != SkipReason::PeriodError && e.skip != SkipReason::NotSelected &&
                      e.skip != SkipReason::Unknown;
  if (!inLoop) s.name.clear();
  if (e.calculated) {
    s.result = e.wouldStore
                   ? trf(L, "New withholding percentage {} (previous {}); a normal run stores it.",
                         supportPercent(L, e.newPercent), supportPercent(L, e.previousPercent))
                   : trf(L,
                         "New withholding percentage {} (previous {}); the company's policy "
                         "does not store it in the employee record.",
                         supportPercent(L, e.newPercent), supportPercent(L, e.previousPercent));
  } else {
    s.skip = skipLines(r, e, b.rules(), L);
  }
  // A skip for no income or no months is decided from the accumulated amounts, so showing the
  // months lets the reader check it. The other skips show none.
  const bool pipeline =
      e.calculated || e.skip == SkipReason::NoIncome || e.skip == SkipReason::NoMonths;
  if (pipeline) {
    s.months = employeeMonths(r, e.calculated);
    s.monthsShown = true;
    // The days of service are turned into months of 30 days, so 90 days read as 3 months, and the
    // divisor the run used is quoted beside them.
    if (e.calculated)
      s.monthNotes.push_back(
        r.LOC.MOVDEN == 1
            ? trf(L, "Months that count: {} days of service / 30 = {} months; the income is "
                     "divided by {}.",
                  supportNumber(L, r.LOC.DIASDEN1), supportNumber(L, r.LOC.DIASDEN1 / 30.0),
                  supportNumber(L, r.wb.Denom_1))
            : trf(L, "Months that count: the whole period; the income is divided by {}.",
                  supportNumber(L, r.wb.Denom_1)));
  }
  // The calls are in the order the reader sees the steps. Skipped employees get no steps and no
  // parameters, because the figures behind them were not completed.
  if (e.calculated) {
    monthsStep(b, e);
    incomeStep(b, s.months);
    pensionStep(b, s.months);
    healthStep(b, s.months);
    savingsStep(b, s.months);
    deductionsStep(b);
    exemptStep(b);
    overallStep(b);
    baseStep(b);
    tableStep(b, e);
    s.steps = b.take();
    for (const ParameterInfo& p : parameterTable()) {
      if (p.name == "RetDebugEmp") continue;  // set by the explanation run itself
      // Parameters with no stored value for the run's concept are left out, so the list shows what
      // is in force and not the whole table.
      std::optional<std::string> v = storedParameter(r, r.CPT.Concepto, p.name);
      if (!v) continue;
      s.parameters.push_back({std::string(p.name), validUtf8(clip(*v)),
                              std::string(L.text(p.meaning))});
    }
  }
  // Titles, values and meanings are read side by side by position. A title that is not among the
  // known columns gets an empty meaning instead of being passed over, which keeps the positions
  // aligned.
  if (!e.exportLine.empty()) {
    s.exportTitles = trimmedFields(e.exportHeader);
    s.exportValues = trimmedFields(e.exportLine);
    for (const std::string& title : s.exportTitles) {
      const std::size_t c = columnOf(title);
      s.exportMeanings.emplace_back(c < exportColumns().size() ? L.text(exportColumns()[c].meaning)
                                                               : "");
    }
  }
  return s;
}

}  // namespace srfs4::app
