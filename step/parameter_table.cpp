/*
 * Describes the policy parameters a recalculation reads: name and key, type and width, unit,
 * fallback, and the point in the run where each is read. The facts sit in one constant array, so
 * callers share pointers, references and views into it without owning them. findParameter answers
 * an unknown name with nullptr; parameterInfo uses the same lookup but throws. The remaining
 * functions turn the enums of a row into short English words marked for translation, which the
 * caller still has to translate.
 */
#include "step/parameter_table.h"

#include <stdexcept>
#include <string>

#include "core/text.h"
#include "i18n/lang.h"

namespace srfs4 {

namespace {

using K = ParameterKey;
using T = ParameterType;
using U = ParameterUnit;
using S = ParameterScope;

// The fallbacks in words are marked N_ for the message catalogs: presets and
// explanations show them in the reader's language (Lang::text).
constexpr ParameterInfo kParameters[] = {
    // ---- Read once per run ----
    {"RetDebug", "traceFlag", S::Run, K::Concept, "No", T::Byte, 0, U::Switch, "",
     N_("1 writes the trace log for every employee of the run.")},
    {"RetDebugEmp", "RetDebugEmp", S::Run, K::Concept, "No", T::Text, 20, U::Employee, "",
     N_("The code of the one employee whose calculation is traced.")},
    {"RetSemBas", "RetSemBas", S::Run, K::Concept, "AG", T::Text, 4, U::Group, "",
     N_("Concept group of the salary base.")},
    {"RetSemPen", "RetSemPen", S::Run, K::Concept, "AG", T::Text, 4, U::Group, "",
     N_("Concept group of the voluntary pension and AFC contributions.")},
    {"RetSemPm1Ps1", "RetSemPm1Ps1", S::Run, K::Concept, "No", T::Text, 1, U::Switch, "",
     N_("\"I\" (either case) takes the integral-salary share off the income of an integral "
        "employee.")},
    {"RetSemPm1Ps2", "RetSemPm1Ps2", S::Run, K::Concept, "No", T::Text, 1, U::Switch, "",
     N_("\"E\" (upper case) takes the employee's own benefit factor as the integral share when it "
        "is positive.")},
    {"RetSemPm1Ps3", "RetSemPm1Ps3", S::Run, K::Concept, "No", T::Text, 1, U::Switch, "",
     N_("\"A\" (either case) takes the absence days off the months to divide by.")},
    {"RetSemDenB", "PrfDenomina_1", S::Run, K::Concept, "No", T::Long, 0, U::Months, "",
     N_("Months of the main denominator Denom_1$, that turns period totals into monthly figures.")},
    {"RetDen1Prop", "PrfDen1Prop", S::Run, K::Concept, "No", T::Text, 4, U::Choice, "",
     N_("Proportional rule of the denominators for employees hired in the period: \"P\", \"PM\", "
        "\"PC\" or none.")},
    {"RetSemDenP", "PrfDenomina_2", S::Run, K::Concept, "No", T::Long, 0, U::Months,
     N_("the months of RetSemDenB"),
     N_("Months of Denom_2$, the denominator of the worker-declared deductions.")},
    {"RetSemDenS", "PrfDenomina_3", S::Run, K::Concept, "No", T::Long, 0, U::Months,
     N_("the months of RetSemDenB"),
     N_("Months of Denom_3$, the denominator of the payroll health deduction.")},
    {"RetAgTik", "RetAgTik", S::Run, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the bonuses (food and similar vouchers) that the bonus step deducts.")},
    {"RetAgrupa_2", "RetAgrupa_2", S::Run, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Second concept group added to the salary base as a monthly average.")},
    {"RetAgrupa_Int", "RetAgrupa_Int", S::Run, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of interest income.")},
    {"RetSemDenD", "PrfDenomina_4", S::Run, K::Concept, "No", T::Long, 0, U::Months,
     N_("the months of RetSemDenP"),
     N_("Months of Denom_4$, the denominator of the exempt income.")},
    {"RetSemDev", "RetSemDev", S::Run, K::Concept, "AG", T::Text, 4, U::Group, "",
     N_("Concept group of earned income, the base of the voluntary contributions' percentage "
        "cap.")},
    {"RetDed_STP", "RetDed_STP", S::Run, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the mandatory pension and solidarity-fund contributions.")},
    {"PRF:Vrb_Icetex", "PRF.Vrb_Icetex", S::Run, K::TabC, "No", T::Short, 0, U::Variable, "",
     N_("Worker-variable number of the ICETEX student-loan interest; 0 turns it off.")},
    {"RetVlrUVTDiv", "RetVlrUVTDiv", S::Run, K::TabC, "No", T::Real, 0, U::Money,
     N_("the UVT of the year"),
     N_("The UVT value the monthly base is divided by to look up the table.")},
    {"PRF:Vrb_Invest", "PRF.Vrb_Invest", S::Run, K::TabC, "No", T::Short, 0, U::Variable, "",
     N_("Worker-variable number of the research deduction; 0 turns it off.")},

    // ---- Read for every employee ----
    {"Ret:VerEMR", "Ret_VerEMR", S::Employee, K::TabC, "No", T::Text, 4, U::Switch, "",
     N_("\"S\" consults the employment history EMR for earlier periods of the employee.")},
    {"RetSinActEMP", "RetSinActEMP", S::Employee, K::Concept, "No", T::Text, 1, U::Switch, "",
     N_("\"S\" leaves the employee record as it is: the percentage is calculated but not stored.")},
    {"RetSemPm1Ps4", "RetSemPm1Ps4", S::Employee, K::Concept, "No", T::Text, 1, U::Choice, "",
     N_("Treatment of employees in procedure 1: \"S\" skips them, \"C\" calculates without "
        "storing, "
        "\"N\" stores nothing, \"A\" moves them by days of service, \"E\" only in December.")},
    {"RettopProc1", "RettopProc1", S::Employee, K::Concept, "No", T::Long, 0, U::Days,
     N_("360 days"),
     N_("Days of service from which a procedure-1 employee moves to procedure 2 (rule \"A\").")},
    {"PRf:NPAG", "PRf_NPAG", S::Employee, K::Concept, "No", T::Text, 4, U::Switch, "",
     N_("\"S\" leaves every employee out of this run (calculated elsewhere).")},
    {"PRF:Vrb_Sld_A", "PRF.Vrb_Sld_A", S::Employee, K::Concept, "No", T::Long, 0, U::Variable,
     N_("the policy record's VRB_SLD"),
     N_("Worker-variable number of prepaid health, replacing the policy record's.")},
    {"PRF:N_Var_Trab_A", "PRF.N_Var_Trab_A", S::Employee, K::Concept, "AG", T::Long, 0, U::Variable,
     N_("the policy record's N_VAR_TRAB"),
     N_("Worker-variable number of housing-loan interest, replacing the policy record's.")},
    {"PRF:VarAnual", "PRF.VarAnual", S::Employee, K::Concept, "AG", T::Text, 5, U::Switch, "",
     N_("\"S\" takes the worker variables as amounts of the period instead of the month.")},
    {"RetTipAu", "RetTipAu", S::Employee, K::Concept, "No", T::Text, 4, U::Choice, "M",
     N_("Absence type handed to the absence count.")},
    {"RteAgrup_Cpt_Au", "RteAgrup_Cpt_Au", S::Employee, K::Concept, "AG", T::Text, 4, U::Group, "",
     N_("Concept group whose absences are counted.")},
    {"RetFechaCorte", "PrfFechaCorte", S::Employee, K::Concept, "No", T::Long, 0, U::Date, "",
     N_("Cut-off date that splits the period in two halves with their own denominators; none: no "
        "split.")},
    {"RetSinDivDen", "RetSinDivDen", S::Employee, K::Concept, "No", T::Text, 1, U::Switch, "",
     N_("\"S\" (either case) keeps whole denominators on both sides of the cut-off date.")},
    {"RteBaseMes", "RteBaseMes", S::Employee, K::Concept, "No", T::Text, 4, U::Text, "",
     N_("Shown in trace lines only.")},
    {"RteTopDias", "RteTopDias", S::Employee, K::Concept, "No", T::Long, 0, U::Days, "",
     N_("Minimum days of service in the period; an employee with fewer is not calculated.")},
    {"Prf:TipCld", "Prf_TipCld", S::Employee, K::Concept, "No", T::Text, 1, U::Choice, "",
     N_("Calendar: \"J\" counts actual days, anything else 30-day months and 360-day years.")},
    {"TopDed", "TopDed", S::Employee, K::Concept, "No", T::Real, 0, U::Uvt, N_("3800 UVT"),
     N_("Cap of the voluntary pension and AFC contributions, in UVT for the period.")},
    {"PRF:Vrb_Dep", "PRF.Vrb_Dep", S::Employee, K::TabC, "No", T::Short, 0, U::Variable, "",
     N_("Worker-variable number of the dependents deduction; 0 turns it off.")},
    {"PrfFechaCorteE", "PrfFechaCorteE", S::Employee, K::Concept, "No", T::Long, 0, U::Date, "",
     N_("Cut-off date of the caps: when set, the caps are read as money amounts of their own and "
        "the exempt cap is split by year.")},

    // ---- Read by the calculation steps ----
    {"RetTipDivTik", "RetTipDivTik", S::Step, K::Concept, "No", T::Text, 5, U::Choice, "Denom_1$",
     N_("Months the bonus caps are multiplied by: \"2\" Denom_2$, \"3\" the health months, else "
        "Denom_1$.")},
    {"RetDivTik", "RetDivTik", S::Step, K::Concept, "No", T::Real, 0, U::Months,
     N_("the months RetTipDivTik chooses"),
     N_("Months the bonus caps are multiplied by, when positive.")},
    {"RetAgBaseTik", "RetAgBaseTik", S::Step, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the income tested against the bonus base cap; blank: no bonus caps.")},
    {"RetFactPres", "RetFactPres", S::Step, K::Concept, "No", T::Text, 5, U::Switch, "S",
     N_("\"S\" takes the integral share off the income tested against the bonus base cap.")},
    {"RetSalTopeBas", "RetSalTopeBas", S::Step, K::ConceptFlags00, "No", T::Text, 20, U::UnitName,
     "UVT", N_("Unit of the bonus base cap.")},
    {"RetNSalTopeBas", "RetNSalTopeBas", S::Step, K::TabC, "No", T::Real, 0, U::Number,
     N_("310 units"), N_("Units of the bonus base cap a month.")},
    {"RetTopTik", "RetTopTik", S::Step, K::Concept, "No", T::Div100, 0, U::Money,
     N_("the conventional minimum salary (VSY SAL_MIN_CONV)"),
     N_("Value of the unit \"Informado\" times 100 (the run divides it by 100).")},
    {"RetSalTopeTik", "RetSalTopeTik", S::Step, K::ConceptFlags00, "No", T::Text, 20, U::UnitName,
     "UVT", N_("Unit of the bonus cap.")},
    {"RetNSalTopeTik", "RetNSalTopeTik", S::Step, K::TabC, "No", T::Real, 0, U::Number,
     N_("41 units"), N_("Units of the bonus cap a month.")},
    {"Prf:FechainiST", "Prf_FechainiST", S::Step, K::Concept, "No", T::Long, 0, U::Date,
     N_("the employee's window start"),
     N_("First day of the window of the mandatory pension contributions.")},
    {"Prf:FechafinST", "Prf_FechafinST", S::Step, K::Concept, "No", T::Long, 0, U::Date,
     N_("the employee's window end"),
     N_("Last day of the window of the mandatory pension contributions.")},
    {"RetTopeDedObl", "RetTopeDedObl", S::Step, K::Concept, "No", T::Text, 1, U::Switch, "S",
     N_("\"S\" caps the voluntary contributions at the policy record's percentage of income.")},
    {"PrfAgr_Ded_Sl", "PrfAgr_Ded_Sl", S::Step, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the health group shown in the trace only.")},
    {"PrfAgrup_Cpt_Sl", "PrfAgrup_Cpt_Sl", S::Step, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the mandatory health contributions; blank: no health deduction.")},
    {"Prf:VaribSldObl", "Prf_VaribSldObl", S::Step, K::Concept, "No", T::Text, 35, U::Variable, "",
     N_("Name of the employee variable that receives the monthly health deduction.")},
    {"Prf:Fechaini", "Prf_Fechaini", S::Step, K::Concept, "No", T::Long, 0, U::Date,
     N_("the employee's window start"), N_("First day of the health window.")},
    {"Prf:Fechafin", "Prf_Fechafin", S::Step, K::Concept, "No", T::Long, 0, U::Date,
     N_("the employee's window end"), N_("Last day of the health window.")},
    {"Prf:NoVerAnt", "Prf_NoVerAnt", S::Step, K::Concept, "No", T::Text, 5, U::Switch, "",
     N_("\"S\" moves the health window's start to the hire date only when it lies inside the "
        "window.")},
    {"Prf:SldVlrCero", "Prf_SldVlrCero", S::Step, K::Concept, "No", T::Text, 5, U::Switch, "",
     N_("\"S\" (either case) stores the health variable even when the health total is not "
        "positive.")},
    {"Prf:VerPerAct", "Prf_VerPerAct", S::Step, K::Concept, "No", T::Text, 4, U::Switch, "",
     N_("\"S\" takes the health window's end from Prf:FechafinN for an employee hired after it.")},
    {"Prf:FechafinN", "Prf_FechafinN", S::Step, K::Concept, "No", T::Long, 0, U::Date, "",
     N_("Health window's end for an employee hired after Prf:Fechafin (with Prf:VerPerAct).")},
    {"RetTopeSalud", "RetTopeSalud", S::Step, K::Concept, "No", T::Real, 0, U::Money, "",
     N_("Monthly cap of the health deduction; not positive: no cap.")},
    {"Ret:TopDed", "TopDed", S::Step, K::Concept, "No", T::Real, 0, U::Money, "",
     N_("Cap of the voluntary contributions as money, in place of TopDed when PrfFechaCorteE is "
        "set.")},
    {"Prf:ProcDed", "Prf_ProcDed", S::Step, K::TabC, "No", T::Real, 0, U::Percent, N_("40 %"),
     N_("Overall cap of deductions and exempt income, percent of the income net of mandatory "
        "contributions; 100: no overall cap.")},
    {"TopDedF", "TopDedF", S::Step, K::TabC, "No", T::Real, 0, U::Uvt, N_("5040 UVT"),
     N_("Overall cap of deductions and exempt income, in UVT.")},
    {"Ret:TopDedF", "TopDedF", S::Step, K::Concept, "No", T::Real, 0, U::Money, "",
     N_("Overall cap as money, in place of TopDedF when PrfFechaCorteE is set.")},
    {"RetAgrupBaseSal", "RetAgrupBaseSal", S::Step, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the prepaid-health branch.")},
    {"TopSalud", "TopSalud", S::Step, K::TabC, "No", T::Real, 0, U::Uvt, N_("16 UVT a month"),
     N_("Cap of prepaid health, in UVT for the period.")},
    {"Ret:TopSalud", "TopSalud", S::Step, K::Concept, "No", T::Real, 0, U::Money, "",
     N_("Cap of prepaid health as money, in place of TopSalud when PrfFechaCorteE is set.")},
    {"RetAgrupBaseViv", "RetAgrupBaseViv", S::Step, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the housing-interest branch.")},
    {"RetTopViv", "RetTopViv", S::Step, K::Concept, "No", T::Real, 0, U::Uvt, N_("100 UVT a month"),
     N_("Cap of housing-loan interest, in UVT for the period.")},
    {"Ret:TopViv", "RetTopViv", S::Step, K::Concept, "No", T::Real, 0, U::Money, "",
     N_("Cap of housing-loan interest as money, in place of RetTopViv when PrfFechaCorteE is "
        "set.")},
    {"RetAgrupBaseDep", "RetAgrupBaseDep", S::Step, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of the dependents branch.")},
    {"TopDepend", "TopDepend", S::Step, K::TabC, "No", T::Real, 0, U::Uvt, N_("32 UVT a month"),
     N_("Cap of the dependents deduction, in UVT for the period (money with Ret:TipoTopDep "
        "\"F\").")},
    {"PorcDep", "PorcDep", S::Step, K::TabC, "No", T::Div100, 0, U::Percent, N_("10 %"),
     N_("Dependents deduction, percent of gross income.")},
    {"Ret:DenDep", "Ret_DenDep", S::Step, K::TabC, "No", T::Text, 4, U::Text, "DV",
     N_("Shown in trace lines only.")},
    {"Ret:TipoTopDep", "Ret_TipoTopDep", S::Step, K::TabC, "No", T::Text, 4, U::Switch, "",
     N_("\"F\" takes a configured TopDepend as money instead of UVT.")},
    {"Ret:TopDepend", "TopDepend", S::Step, K::Concept, "No", T::Real, 0, U::Money, "",
     N_("Cap of the dependents deduction as money, in place of TopDepend when PrfFechaCorteE is "
        "set.")},
    {"RetAgrupBaseIcetex", "RetAgrupBaseIcetex", S::Step, K::Concept, "No", T::Text, 4, U::Group,
     "", N_("Concept group of the ICETEX branch.")},
    {"RetTopIcetex", "RetTopIcetex", S::Step, K::Concept, "No", T::Real, 0, U::Uvt,
     N_("100 UVT a month"),
     N_("Cap of ICETEX interest, in UVT for the period (money when PrfFechaCorteE is set).")},
    {"Prf:TipExe", "Prf_TipExe", S::Step, K::Concept, "No", T::Text, 15, U::Text, "",
     N_("Shown in trace lines only.")},
    {"RetExcAnt", "PrfRetExcAnt", S::Step, K::Concept, "No", T::Div100, 0, U::Percent, "",
     N_("Exempt percentage of before the cut-off date, shown in a trace line only.")},
    {"RetTopeExn", "RetTopeExn", S::Step, K::Concept, "No", T::Times100, 0, U::Money,
     N_("240 UVT a month"),
     N_("Monthly cap of the exempt income divided by 100 (the run multiplies it by 100).")},
    {"RetAgrupaExenta", "", S::Step, K::Concept, "No", T::Text, 4, U::Group, "",
     N_("Concept group of income that is exempt as a whole.")},
};

}  // namespace

// A view of the whole table without a copy; the array lives as long as the program, so the span
// can be kept. The rows come in the order written, grouped by scope: run, employee, step. A new
// row belongs in the section of its scope.
std::span<const ParameterInfo> parameterTable() { return kParameters; }

// Looks a parameter up by the first column of its row, ignoring letter case. RETSEMBAS finds
// RetSemBas, but PrfDenomina_1 finds nothing, because it is the second column of RetSemDenB. An
// unknown name gives nullptr, which callers must test unless they know the name is in the table.
// The pointer leads into the constant table: it is not to be freed and does not go stale.
const ParameterInfo* findParameter(std::string_view name) {
  // Prepared once, before the loop. The table's own names are only put in upper case, so a row's
  // name must already be in the form clip leaves, or it cannot match.
  const std::string key = upper(clip(name));
  // The first match wins: of two rows whose names differ only in case, the second would never be
  // found. Prefixes count: TopDed and Ret:TopDed are two parameters, a cap in UVT and a cap in
  // money, although both have TopDed as their second column.
  for (const ParameterInfo& p : kParameters)
    if (upper(std::string(p.name)) == key) return &p;
  return nullptr;
}

// For names the code itself relies on: the caller gets a reference and has no null to test, and a
// miss raises std::logic_error as a mistake in the program. A name that comes from data belongs
// with findParameter, where a miss is an ordinary answer.
const ParameterInfo& parameterInfo(std::string_view name) {
  const ParameterInfo* p = findParameter(name);
  // The message quotes the name as it was passed, before case and blanks are evened out, so a
  // stray blank shows between the quotes.
  if (p == nullptr)
    throw std::logic_error("no parameter \"" + std::string(name) + "\" in the table");
  return *p;
}

// Says in words which key a parameter is read with. The view points at a literal, so it can be
// kept. The switch has no default branch, so a compiler that warns about unhandled enum values
// points here when a kind of key is added.
std::string_view keyWords(ParameterKey key) {
  switch (key) {
    case K::Concept:
      return N_("concept");
    // The key does not follow from the unit: among the caps in UVT, TopDedF, TopSalud and
    // TopDepend have this key, while TopDed, RetTopViv and RetTopIcetex have the concept.
    case K::TabC:
      return N_("GLO:TAB_C");
    case K::ConceptFlags00:
      return N_("concept, flags 0 0");
  }
  // Reached only by a value outside the cases above, such as one cast from a number. An empty text
  // is returned because running off the end of the function would be undefined behaviour.
  return "";
}

// Names how a parameter's text is converted. This matters to whoever writes a value, since with
// the two scaled types the text stored is not the figure the run uses. The word "text" also comes
// from unitWords, so the two answers need separate labels where they are shown together.
std::string_view typeWords(ParameterType type) {
  switch (type) {
    // The one type whose rows have a width; the others carry 0 there. The width cuts: at four
    // characters SALARIO becomes SALA.
    case T::Text:
      return N_("text");
    // Holds 0 to 255, so a text of 300 does not fit. RetDebug is the one row of this type.
    case T::Byte:
      return N_("byte");
    case T::Short:
      return N_("short");
    // Also the type of the date parameters: their unit, not their type, tells that 2026-03-31 is a
    // proper value for them.
    case T::Long:
      return N_("long");
    case T::Real:
      return N_("real");
    // The text is divided by 100: a PorcDep of 10 becomes 0.10. Prf:ProcDed is a percentage too,
    // but its type is Real, so its 40 stays 40.
    case T::Div100:
      return N_("real / 100");
    // The text is multiplied by 100: for a cap of 5,000,000 RetTopeExn has to hold 50000. It is
    // the one row of this type.
    case T::Times100:
      return N_("real x 100");
  }
  return "";
}

// Names what a value measures or refers to, which the type cannot tell: a group, a choice and an
// employee code are all Text, and a count of months and a date can both be Long. A new unit needs
// its case here, or it is shown as an empty text.
std::string_view unitWords(ParameterUnit unit) {
  switch (unit) {
    // Switches have no common spelling for on: RetDebug takes the number 1, RetSinActEMP the
    // letter S, RetSemPm1Ps1 the letter I. The unit alone does not tell which value to write.
    case U::Switch:
      return N_("switch");
    case U::Choice:
      return N_("choice");
    // Each row with this unit is Text of width 4, so a longer group code cannot be read whole.
    case U::Group:
      return N_("group");
    case U::Employee:
      return N_("employee");
    // Either a number or a name: PRF:Vrb_Dep holds the number of a worker variable, where 0 turns
    // the deduction off, while Prf:VaribSldObl holds a name of up to 35 characters.
    case U::Variable:
      return N_("variable");
    case U::Months:
      return N_("months");
    case U::Days:
      return N_("days");
    case U::Date:
      return N_("date");
    // A count of UVT, but not under every setting: Ret:TipoTopDep "F" makes TopDepend an amount of
    // money, and setting PrfFechaCorteE does the same to RetTopIcetex.
    case U::Uvt:
      return N_("UVT");
    // Two rows with this unit do not hold the amount itself: RetTopTik is divided by 100 and
    // RetTopeExn is multiplied by it.
    case U::Money:
      return N_("money");
    case U::Percent:
      return N_("percent");
    // The value is itself the name of a unit, UVT unless set, and says what the number in
    // RetNSalTopeBas or RetNSalTopeTik counts.
    case U::UnitName:
      return N_("unit");
    // A bare count whose unit stands in another parameter: RetNSalTopeBas goes with RetSalTopeBas,
    // RetNSalTopeTik with RetSalTopeTik. Changing one of a pair changes what the other means.
    case U::Number:
      return N_("number");
    // The three rows with this unit are described as shown in trace lines only.
    case U::Text:
      return N_("text");
  }
  return "";
}

// Tells when a parameter is read: once per run, for every employee, or by the calculation steps,
// matching the three sections of the table. The word for the employee scope is the same as the one
// unitWords gives for an employee's code.
std::string_view scopeWords(ParameterScope scope) {
  switch (scope) {
    case S::Run:
      return N_("run");
    case S::Employee:
      return N_("employee");
    case S::Step:
      return N_("step");
  }
  return "";
}

}  // namespace srfs4
