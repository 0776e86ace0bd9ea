/*
 * Turns the facts read from a company's tables into findings, each with a severity, an identifier,
 * the problem and a way to fix it. checkConfiguration reads the facts first; if that fails, the
 * result carries only the failure text. Otherwise a Checker runs its checks one after another over
 * the same unchanged facts, each adding to one list, which is then sorted by severity. Helpers
 * build the wording shared by the checks, and groupProposal and nearestName work out suggestions
 * from what the company already has.
 */
#include "setup/config_check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "core/daynum.h"
#include "company/law_tables.h"
#include "core/text.h"
#include "i18n/lang.h"
#include "i18n/local_format.h"
#include "setup/company_facts.h"
#include "setup/parameter_values.h"
#include "step/parameter_table.h"

namespace srfs4 {

namespace {

// The line of a PAR file that sets one parameter for the concept, and the
// command that stores it.
std::string setParameterFix(const Lang& lang, const std::string& conceptCode, std::string_view name,
                            std::string_view example) {
  // Name and concept appear twice in the text, hence the numbered places. The concept may be "*",
  // when the row to correct is the one that serves all concepts.
  return trf(lang,
             "set {0} for concept {1}: put the line \"{1},{0},{2}\" in a CSV file with the "
             "header CONCEPTO,NOMBRE,VALOR and run srfs4 import --db DB --table PAR --mode "
             "update FILE",
             name, conceptCode, example);
}

// `total` is the full count and `shown` only the examples: five codes of a total of 7 end in " and
// 2 more". When the list is complete nothing is added.
std::string quotedList(const std::vector<std::string>& shown, long total, const Lang& lang) {
  std::string s;
  for (std::size_t i = 0; i < shown.size(); ++i)
    s += (i ? ", " : "") + std::string("\"") + shown[i] + "\"";
  const long more = total - static_cast<long>(shown.size());
  // The number is passed twice: once to choose between singular and plural, once to fill the place
  // in the text.
  if (more > 0) s += trnf(lang, " and {} more", " and {} more", more, more);
  return s;
}

// Payroll rows by their keys, the dates in the reader's form:
// "1001, 001, 15/01/2026 (2)".
std::vector<std::string> payrollRows(const std::vector<CompanyFacts::PayrollRow>& rows,
                                     const Lang& lang) {
  // The detail already carries its own separator, " (2)" or ": NaN", so it is joined without one.
  std::vector<std::string> out;
  for (const CompanyFacts::PayrollRow& r : rows)
    out.push_back(r.employee + ", " + r.conceptCode + ", " + localDateOfIso(lang, r.date) +
                  r.detail);
  return out;
}

// "the employee "1002"" or "3 employees ("1002", "1003", "1004")".
std::string employeesOf(const std::vector<std::string>& shown, long total, const Lang& lang) {
  // The wording follows the full count, not the number of examples. With a total of 1 the list
  // must hold that one code.
  if (total == 1) return trf(lang, "the employee {}", quotedList(shown, total, lang));
  return trf(lang, "{} employees ({})", total, quotedList(shown, total, lang));
}

// One pass over the facts for one request. It keeps references, so facts, request and language
// must outlive it, and run() gives its list away, so each object serves for a single run.
class Checker {
 public:
  Checker(const CompanyFacts& facts, const CheckRequest& rq, const Lang& lang)
      : f_(facts), rq_(rq), lang_(lang) {}

  // The order of the calls is the order in which findings of equal severity are shown: from the
  // policy concept and record, through the parameters, to the employees and their payroll.
  std::vector<Finding> run() {
    conceptExists();
    policyRecord();
    uvt();
    period();
    unknownParameters();
    parameterValues();
    groups();
    workerVariables();
    employees();
    payroll();
    groupPayroll();
    // A stable sort keeps that order within a severity. It relies on the numeric order of the
    // Severity values, so reordering the enumeration changes what comes first.
    std::stable_sort(out_.begin(), out_.end(), [](const Finding& a, const Finding& b) {
      return static_cast<int>(a.severity) < static_cast<int>(b.severity);
    });
    // The list is a member, so without the move it would be copied.
    return std::move(out_);
  }

 private:
  // The identifier is a fixed word in the code, while problem and fix arrive already translated.
  void add(Severity s, std::string id, std::string problem, std::string fix) {
    out_.push_back({s, std::move(id), std::move(problem), std::move(fix)});
  }

  const std::string* value(std::string_view name) const { return f_.parameterValue(name); }
  // A missing parameter and a blank one both give "". Where the difference counts, as for
  // RetSemDenB, value() is asked too.
  std::string valueOr(std::string_view name) const {
    const std::string* v = value(name);
    return v ? clip(*v) : std::string();
  }
  std::string presetFix() const {
    return trf(lang_, "run srfs4 preset --db DB --concept {} --law YEAR.", rq_.conceptCode);
  }

  void conceptExists() {
    if (f_.conceptExists) return;
    // The suggestion is the closest code in CPT. If none is close but CPT holds a single concept,
    // that one is offered however different it looks, as it is the only choice.
    std::string near = nearestName(rq_.conceptCode, f_.policyConcepts);
    if (near.empty() && f_.policyConcepts.size() == 1) near = f_.policyConcepts.front();
    if (near.empty())
      add(Severity::Error, "concept-unknown",
          trf(lang_, "the policy concept {} is not in table CPT.", rq_.conceptCode),
          tr(lang_,
             "import it into CPT (columns CONCEPTO,NOMBRE) or choose one of the concepts "
             "of CPT with --concept."));
    else
      add(Severity::Error, "concept-unknown",
          trf(lang_, "the policy concept {} is not in table CPT: did you mean {}?",
              rq_.conceptCode, near),
          trf(lang_,
              "give --concept {}, or import {} into CPT (columns CONCEPTO,NOMBRE) with its "
              "parameters in PAR.",
              near, rq_.conceptCode));
  }

  void policyRecord() {
    // Returns at once, because f_.prf then holds only its defaults and the checks below would
    // report a blank class and a zero percentage of a record that does not exist.
    if (f_.prfRows == 0) {
      add(Severity::Error, "prf-missing",
          tr(lang_,
             "table PRF (the policy record: tax-table class, prepaid-health and housing "
             "variables, exempt percentage) has no row: the run cannot look up the "
             "withholding table."),
          trf(lang_,
              "run srfs4 preset --db DB --concept {} --law YEAR, or import one row into "
              "PRF (srfs4 template --out DIR writes an example).",
              rq_.conceptCode));
      return;
    }
    // The checks below still go on, with the first row that was read.
    if (f_.prfRows > 1)
      add(Severity::Error, "prf-several",
          trf(lang_,
              "table PRF has {} rows; the run reads only the first one the database "
              "returns, so which policy applies is a matter of chance.",
              f_.prfRows),
          tr(lang_,
             "keep one row: srfs4 import --db DB --table PRF --mode replace FILE with the "
             "one row you want."));
    // A blank class also leaves timRows at 0, so the second test is an else: otherwise one cause
    // would give two errors.
    if (blank(f_.prf.taxClass)) {
      add(Severity::Error, "tax-class-missing",
          tr(lang_,
             "the policy record (PRF.CLASE_TIMP) names no withholding-table class: no "
             "percentage can be looked up."),
          presetFix());
    } else if (f_.timRows == 0) {
      add(Severity::Error, "tax-table-empty",
          trf(lang_,
              "the withholding-table class {} of the policy record has no rows in table "
              "TIM: no percentage can be looked up.",
              f_.prf.taxClass),
          trf(lang_,
              "run srfs4 preset --db DB --concept {} --law YEAR (it writes the table "
              "rows), or import the rows of class {} into TIM.",
              rq_.conceptCode, f_.prf.taxClass));
    }
    // A warning only: the run can still calculate, but with a larger base.
    if (f_.prf.exemptPercent <= 0)
      add(Severity::Warning, "exempt-percent-zero",
          tr(lang_,
             "the policy record's exempt percentage (PRF.EXN_SEM) is 0: the exempt 25 % "
             "of labour income is not taken out."),
          trf(lang_, "run srfs4 preset --db DB --concept {} --law YEAR, or set PRF.EXN_SEM to 25.",
              rq_.conceptCode));
  }

  // The preset writes only the UVT of a year whose value the program knows;
  // for another year the way out is the published value, imported.
  static bool presetKnowsUvt(const std::string& year) {
    // The order of the tests matters: std::stoi throws on a text without digits, so the length and
    // the digits are tested before it. isdigit takes an unsigned char, since a negative value is
    // not allowed there.
    return year.size() == 4 && std::all_of(year.begin(), year.end(),
                                               [](unsigned char c) { return std::isdigit(c) != 0; }) &&
           publishedUvt(std::stoi(year)) > 0;
  }

  void uvt() {
    // Empty when the request gives neither a year nor a last day; there is then no UVT to look
    // for.
    if (f_.year.empty()) return;
    // The fact starts at 0, so a missing row and a stored 0 are reported alike. The fix offers the
    // preset only when it can write that year's value.
    if (f_.uvtOfYear <= 0) {
      add(Severity::Error, "uvt-missing",
          trf(lang_, "table ESSO has no UVT for {}: the run stops without calculating anybody.",
              f_.year),
          presetKnowsUvt(f_.year)
              ? trf(lang_,
                    "run srfs4 preset --db DB --concept {0} --law {1} --year {1}, or import the "
                    "row UVT,{1},VALUE into ESSO.",
                    rq_.conceptCode, f_.year)
              : trf(lang_,
                    "import the row UVT,{0},VALUE into ESSO with the UVT published for {0} "
                    "(srfs4 preset does not know it).",
                    f_.year));
    }
    // Tested apart from the year itself, so both findings can appear. This one is a warning,
    // because the run for the year asked does not need the value in every case.
    if (f_.uvtOfYearBefore <= 0)
      add(Severity::Warning, "uvt-year-before-missing",
          trf(lang_,
              "table ESSO has no UVT for {}, the year the period starts in: a run for "
              "that year, or caps worked out at its UVT, cannot be made.",
              f_.previousYear),
          presetKnowsUvt(f_.previousYear)
              ? trf(lang_,
                    "import the row UVT,{0},VALUE into ESSO (srfs4 preset --year {0} writes it "
                    "when it is missing).",
                    f_.previousYear)
              : trf(lang_,
                    "import the row UVT,{0},VALUE into ESSO with the UVT published for {0} "
                    "(srfs4 preset does not know it).",
                    f_.previousYear));
  }

  void period() {
    // A day of 0 or less means that no period was given, which is no error here.
    if (rq_.from <= 0 || rq_.to <= 0) return;
    // Returns after the error, since wholeMonths gives 0 for a reversed period and a second
    // finding on its length would follow.
    if (rq_.from > rq_.to) {
      add(Severity::Error, "period-reversed",
          trf(lang_, "the period starts ({}) after it ends ({}).", localDate(lang_, rq_.from),
              localDate(lang_, rq_.to)),
          tr(lang_, "give --from the first day and --to the last day of the period."));
      return;
    }
    // 2025-06-01 to 2026-05-31 gives 12 and passes. January to March 2026 gives 3 and is reported
    // with that number; a period that starts on 15 January gives 0 and gets the other text.
    const int months = wholeMonths(rq_.from, rq_.to);
    if (months == 6 || months == 12) return;
    const std::string problem =
        months > 0 ? trf(lang_,
                         "the period {} to {} is {} months; the recalculation is made over the "
                         "12 months before June or December (or 6).",
                         localDate(lang_, rq_.from), localDate(lang_, rq_.to), months)
                   : trf(lang_,
                         "the period {} to {} is not a run of whole months; the recalculation is "
                         "made over the 12 months before June or December (or 6).",
                         localDate(lang_, rq_.from), localDate(lang_, rq_.to));
    add(Severity::Warning, "period-length", problem,
        tr(lang_,
           "for June 2026 use --from 2025-06-01 --to 2026-05-31; for December 2026 use "
           "--from 2025-12-01 --to 2026-11-30."));
  }

  // Goes through all rows of PAR, whatever their concept, since a misspelt name is ignored
  // wherever it stands.
  void unknownParameters() {
    std::vector<std::string> known;
    for (const ParameterInfo& p : parameterTable()) known.emplace_back(p.name);
    std::set<std::string> said;
    for (const ParRow& row : f_.par) {
      if (findParameter(row.name) != nullptr) continue;
      const std::string name = clip(row.name);
      // Names are compared in upper case and each is reported once, with the concept of its first
      // row, even when many concepts repeat it.
      if (!said.insert(upper(name)).second) continue;
      // A near name gives a proposal to rename; otherwise the advice is to remove the row or look
      // at the list of names.
      const std::string near = nearestName(name, known);
      if (near.empty())
        add(Severity::Warning, "parameter-unknown",
            trf(lang_,
                "PAR holds the parameter \"{}\" (concept {}), which the recalculation "
                "never reads.",
                name, row.conceptCode),
            tr(lang_, "remove it, or see srfs4 params for the names the recalculation reads."));
      else
        add(Severity::Warning, "parameter-unknown",
            trf(lang_,
                "PAR holds the parameter \"{}\" (concept {}), which the recalculation "
                "never reads: did you mean {}?",
                name, row.conceptCode, near),
            trf(lang_, "rename it to {0} (srfs4 params {0} says what it means).", near));
    }
  }

  // Every row of the concept and of * is checked: a * row is the value of
  // every concept that has none of its own.
  void parameterValues() {
    for (const ParRow& row : f_.par) {
      if (row.conceptCode != clip(rq_.conceptCode) && row.conceptCode != "*") continue;
      const ParameterInfo* p = findParameter(row.name);
      // Names that are not in the table were dealt with by unknownParameters.
      if (p == nullptr) continue;
      ValueProblem problem = checkParameterValue(*p, row.value, lang_);
      if (problem.kind == ValueProblem::None) continue;
      // A value of the wrong type is an error; any other problem with a value is a warning.
      const bool wrongType = problem.kind == ValueProblem::NotOfType;
      // The fix for a plain value is written for the concept of the row, so a wrong * row is
      // corrected as * and not hidden by a new row. A group parameter gets a proposal drawn from
      // AGR instead.
      add(wrongType ? Severity::Error : Severity::Warning,
          wrongType ? "parameter-type" : "parameter-value",
          trf(lang_, "{} = \"{}\" (concept {}): {}", p->name, clip(row.value), row.conceptCode,
              problem.text),
          p->unit == ParameterUnit::Group
              ? groupProposal(p->name)
              : setParameterFix(lang_, row.conceptCode, p->name, exampleValue(*p)));
    }
    // From here on the value in force is tested, not single rows, so a * row is enough to satisfy
    // these checks.
    if (blank(valueOr("RetSemBas")))
      add(Severity::Error, "income-group-missing",
          trf(lang_,
              "RetSemBas, the concept group of the salary base, is not set for concept {}: "
              "nobody has income, so nobody is calculated.",
              rq_.conceptCode),
          groupProposal("RetSemBas"));
    // A value that is present but is no plain number is passed over here, because the loop above
    // has already handed it to checkParameterValue. A missing value, or a plain 0, is reported
    // with 13 as the example.
    const int32_t denominator = textToLong(valueOr("RetSemDenB"));
    if (denominator <= 0 &&
        (value("RetSemDenB") == nullptr || plainNumberText(valueOr("RetSemDenB"))))
      add(Severity::Error, "denominator-missing",
          trf(lang_,
              "RetSemDenB, the months the period's income is divided by, is not set (or "
              "not positive) for concept {}: no employee can be calculated.",
              rq_.conceptCode),
          setParameterFix(lang_, rq_.conceptCode, "RetSemDenB", "13"));
    // Warnings, unlike the income group: without these groups the employees are still calculated,
    // but on too large a base.
    if (blank(valueOr("RetDed_STP")))
      add(Severity::Warning, "pension-group-missing",
          tr(lang_,
             "RetDed_STP, the concept group of the mandatory pension and solidarity "
             "contributions, is not set: they are not taken out of the base and the "
             "percentages come out too high."),
          groupProposal("RetDed_STP"));
    if (blank(valueOr("PrfAgrup_Cpt_Sl")))
      add(Severity::Warning, "health-group-missing",
          tr(lang_,
             "PrfAgrup_Cpt_Sl, the concept group of the mandatory health contributions, "
             "is not set: they are not taken out of the base and the percentages come "
             "out too high."),
          groupProposal("PrfAgrup_Cpt_Sl"));
  }

  // "BSAL (001, 020)": a group with its first concepts.
  std::string groupWithConcepts(const std::string& g) const {
    // At most four codes are written: a group of six gives "BSAL (001, 002, 003, 004, ...)". A
    // group without concepts gives empty parentheses.
    std::string list;
    auto it = f_.groupConcepts.find(g);
    std::size_t n = 0;
    if (it != f_.groupConcepts.end())
      for (const auto& [code, factor] : it->second) {
        if (++n > 4) {
          list += ", ...";
          break;
        }
        list += (list.empty() ? "" : ", ") + code;
      }
    return g + " (" + list + ")";
  }

  // The fix of a group parameter that is unset or names no group: the group
  // of AGR that no other parameter in force reads (so that pension is never
  // offered as income); several such groups are listed with their concepts
  // and the user is asked; none: a new group of the concepts to make.
  std::string groupProposal(std::string_view parameter) const {
    // Collects the groups in use by the other group parameters, as the run reads them. The
    // parameter being corrected is left out, so that its own present value does not count as
    // taken.
    std::set<std::string> taken;
    for (const ParameterInfo& p : parameterTable())
      if (p.unit == ParameterUnit::Group && p.name != parameter) {
        const std::string g = groupOfParameter(f_, p.name);
        if (!g.empty()) taken.insert(g);
      }
    // Example: AGR has AFPS, BSAL and SALU, and the pension and health parameters name AFPS and
    // SALU. For RetSemBas only BSAL is left, so it is proposed by name.
    std::vector<std::string> free;
    for (const std::string& g : f_.groups)
      if (taken.count(g) == 0) free.push_back(g);
    // The first part ends in a comma and a blank, because the text of setParameterFix goes on with
    // the same sentence.
    if (free.size() == 1)
      return trf(lang_, "if {} holds its concepts, ", groupWithConcepts(free.front())) +
             setParameterFix(lang_, rq_.conceptCode, parameter, free.front());
    // With several candidates the program does not choose; it lists each with its concepts and
    // puts a placeholder word in the line to import.
    if (free.size() > 1) {
      std::string list;
      for (const std::string& g : free) list += (list.empty() ? "" : "; ") + groupWithConcepts(g);
      return trf(lang_, "which group holds its concepts? AGR has {}, which no other parameter reads; ",
                 list) +
             // TRANSLATORS: stands for the group code the user picks, in a line of a CSV file.
             setParameterFix(lang_, rq_.conceptCode, parameter, tr(lang_, "GROUP"));
    }
    // Reached when AGR has no group left over. The codes are only examples of a name for a new
    // group; a parameter without one of its own gets "GRUP".
    const char* example = parameter == "RetSemBas"         ? "BSAL"
                          : parameter == "RetDed_STP"      ? "AFPS"
                          : parameter == "PrfAgrup_Cpt_Sl" ? "SALU"
                          : parameter == "RetSemPen"       ? "VOLU"
                                                           : "GRUP";
    return trf(lang_,
               "put its payroll concepts into AGR as a group of their own, e.g. {} (columns "
               "AGRUPACION,CONCEPTO,FACTOR), then ",
               example) +
           setParameterFix(lang_, rq_.conceptCode, parameter, example);
  }

  // Reports parameters that name a group without rows in AGR. Unset parameters are passed over
  // here; parameterValues reports those whose absence matters.
  void groups() {
    for (const ParameterInfo& p : parameterTable()) {
      if (p.unit != ParameterUnit::Group) continue;
      // The run reads as many characters as the parameter holds.
      const std::string g = clip(fixed(valueOr(p.name), static_cast<std::size_t>(p.width)));
      if (blank(g) || f_.groups.count(g) > 0) continue;
      // Two ways out in one sentence: fill the group that is named, or point the parameter to
      // another one. The text of groupProposal therefore follows "or".
      const std::string fix =
          trf(lang_,
              "import the group's concepts into AGR (columns AGRUPACION,CONCEPTO,FACTOR), "
              "or {}",
              groupProposal(p.name));
      // Without the income group nobody can be calculated, hence an error; any other empty group
      // only leaves its step without effect.
      if (p.name == "RetSemBas")
        add(Severity::Error, "income-group-empty",
            trf(lang_,
                "{} names the concept group {}, which has no rows in table AGR: nobody "
                "has income, so nobody is calculated.",
                p.name, g),
            fix);
      else
        add(Severity::Warning, "group-empty",
            trf(lang_,
                "{} names the concept group {}, which has no rows in table AGR: the step "
                "it feeds adds nothing.",
                p.name, g),
            fix);
    }
  }

  // The worker-variable number a deduction reads (0: the deduction is off).
  int variableNumber(std::string_view parameter, int policyRecordValue) const {
    // The parameter wins over the policy record only when it is above 0: a 7 there beats a 3 in
    // the record, while a blank or a 0 falls back to 3. It cannot be used to turn off a deduction
    // that the record sets.
    const int own = textToLong(valueOr(parameter));
    return own > 0 ? own : policyRecordValue;
  }

  // Compares two sides: the variable numbers the deductions read and the numbers employees have in
  // VTR. A number found on one side only gives a finding.
  void workerVariables() {
    struct Deduction {
      const char* what;  // marked for translation
      int number;
      const char* groupParameter;  // the group that replaces the variable, or ""
      const char* setting;         // where the number is set
    };
    // The first two numbers can come from the policy record; the other three come from their
    // parameter alone. The names are only marked here and translated where they are used, because
    // the table holds plain constants.
    const Deduction deductions[] = {
        {N_("the prepaid health deduction"),
         variableNumber("PRF:Vrb_Sld_A", f_.prf.prepaidHealthVariable), "RetAgrupBaseSal",
         "PRF.VRB_SLD / PRF:Vrb_Sld_A"},
        {N_("the housing-loan interest deduction"),
         variableNumber("PRF:N_Var_Trab_A", f_.prf.housingVariable), "RetAgrupBaseViv",
         "PRF.N_VAR_TRAB / PRF:N_Var_Trab_A"},
        {N_("the dependents deduction"), textToLong(valueOr("PRF:Vrb_Dep")), "RetAgrupBaseDep",
         "PRF:Vrb_Dep"},
        {N_("the ICETEX interest deduction"), textToLong(valueOr("PRF:Vrb_Icetex")),
         "RetAgrupBaseIcetex", "PRF:Vrb_Icetex"},
        {N_("the research deduction"), textToLong(valueOr("PRF:Vrb_Invest")), "", "PRF:Vrb_Invest"},
    };
    // Numbers of 0 or less are deductions turned off and must not count as read.
    std::set<int> read;
    for (const Deduction& d : deductions)
      if (d.number > 0) read.insert(d.number);
    // Amounts were declared and nothing uses them, so this is a warning. vtrEmployees counts only
    // employees with a value other than 0.
    for (const auto& [number, employees] : f_.vtrEmployees) {
      if (read.count(number) > 0) continue;
      add(Severity::Warning, "worker-variable-unread",
          trnf(lang_,
               "table VTR holds variable {} for {} employee, but no deduction reads it: those "
               "declared deductions are ignored.",
               "table VTR holds variable {} for {} employees, but no deduction reads it: those "
               "declared deductions are ignored.",
               employees, number, employees),
          trf(lang_,
              "set the variable number of the deduction it holds: PRF.VRB_SLD (prepaid "
              "health), PRF.N_VAR_TRAB (housing-loan interest), or the parameter "
              "PRF:Vrb_Dep (dependents), PRF:Vrb_Icetex or PRF:Vrb_Invest, to {}.",
              number));
    }
    for (const Deduction& d : deductions) {
      // The opposite case: a deduction is on, but nobody has its variable. It may be simply that
      // nobody declared any, hence a note.
      if (d.number <= 0 || f_.vtrEmployees.count(d.number) > 0) continue;
      // When the group that replaces the variable is set, the variable is not needed. The research
      // deduction has no such group, which the empty text marks, so it is always reported here.
      if (*d.groupParameter != '\0' && !blank(valueOr(d.groupParameter))) continue;
      add(Severity::Note, "worker-variable-empty",
          trf(lang_,
              "{} reads worker variable {} ({}), but no employee has that variable in "
              "table VTR.",
              tr(lang_, d.what), d.number, d.setting),
          trf(lang_,
              "import the employees' declared amounts into VTR (columns "
              "EMPLEADO,NUMERO,VALOR) with NUMERO {}.",
              d.number));
    }
  }

  void employees() {
    // Returns because the lists below are filled from rows of EMP and would be empty too.
    if (f_.employees == 0) {
      add(Severity::Error, "no-employees", tr(lang_, "table EMP has no employees."),
          tr(lang_,
             "import them: srfs4 import --db DB --table EMP FILE (srfs4 template --out DIR "
             "writes an example)."));
      return;
    }
    // The codes were kept with their blanks, and the quotes around them make these visible.
    if (!f_.paddedEmployeeCodes.empty())
      add(Severity::Warning, "employee-code-blanks",
          trf(lang_,
              "{} of table EMP: blanks before or after the code, so payroll rows and "
              "variables are matched by the code as written.",
              employeesOf(f_.paddedEmployeeCodes, f_.paddedEmployeeCodeCount, lang_)),
          tr(lang_,
             "import EMP again with the codes trimmed (srfs4 import trims them) and "
             "--mode replace."));
    // The list holds only active employees in procedure 2, as readEmployees collected them.
    if (!f_.withoutHireDate.empty())
      add(Severity::Warning, "hire-date-missing",
          trf(lang_,
              "{} in procedure 2 without a hire date (EMP.F_ANTIGUEDAD): taken as hired "
              "before the period, so the months they are divided by may be too many.",
              employeesOf(f_.withoutHireDate, f_.withoutHireDateCount, lang_)),
          tr(lang_,
             "import EMP with F_ANTIGUEDAD (YYYY-MM-DD) for them: srfs4 import --db DB "
             "--table EMP --mode update FILE."));
  }

  void payroll() {
    // The same conditions on the period as in readPayrollMonths; a reversed period has its own
    // error already.
    if (rq_.from > 0 && rq_.to > 0 && rq_.from <= rq_.to && !f_.monthsWithoutPayroll.empty()) {
      const std::size_t months = f_.monthsWithoutPayroll.size();
      const std::size_t total = static_cast<std::size_t>(f_.monthsInWindow);
      std::string list;
      // At most 12 months are written out, while the number before them counts all: with 20 empty
      // months the text says 20 and names the first 12.
      for (std::size_t i = 0; i < months && i < 12; ++i)
        list += (i ? ", " : "") + localMonthOfIso(lang_, f_.monthsWithoutPayroll[i]);
      std::string problem =
          months == total
              ? trf(lang_,
                    "{} of the {} months of the period have no payroll rows in table ACU "
                    "({}): nobody has income in it.",
                    months, total, list)
              : trf(lang_,
                    "{} of the {} months of the period have no payroll rows in table ACU "
                    "({}).",
                    months, total, list);
      // This day comes from all of ACU, so it can lie outside the period and show that the wrong
      // period was chosen. 0 means that no day was found.
      if (f_.lastPayrollDay > 0)
        problem += " " + trf(lang_, "The last payroll rows are of {}.",
                             localDate(lang_, f_.lastPayrollDay));
      // An error only when every month is empty, since then nobody has income; a gap in some
      // months is a warning. The fix names another period only if there is payroll somewhere.
      add(months == total ? Severity::Error : Severity::Warning, "months-without-payroll", problem,
          f_.lastPayrollDay > 0
              ? trf(lang_,
                    "choose the period that holds the payroll (the 12 months up to {}), or "
                    "import the missing months into ACU.",
                    localDate(lang_, f_.lastPayrollDay))
              : tr(lang_,
                   "import the payroll of the period into ACU (columns "
                   "EMPLEADO,CONCEPTO,FECHA,VALOR)."));
    }
    // Called here so that its findings stand between those on months and those on single rows.
    conceptsInNoGroup();
    // An error because the amounts are added: a first figure of 100 and its correction of 120
    // under the same key count as 220.
    if (!f_.sharedPayrollKeys.empty())
      add(Severity::Error, "payroll-key-shared",
          trnf(lang_,
               "table ACU holds {} key of the period (employee, concept, date) in more than "
               "one row: {}; the run adds the rows up, so a correction stored beside the first "
               "figure counts both.",
               "table ACU holds {} keys of the period (employee, concept, date) in more than "
               "one row: {}; the run adds the rows up, so a correction stored beside the first "
               "figure counts both.",
               f_.sharedPayrollKeyCount, f_.sharedPayrollKeyCount,
               quotedList(payrollRows(f_.sharedPayrollKeys, lang_), f_.sharedPayrollKeyCount, lang_)),
          tr(lang_,
             "keep one row of each key: import the right figures with srfs4 import --table "
             "ACU --mode update FILE (it replaces the stored rows of the file's keys); a "
             "payment really made twice is one row with the sum."));
    // This list is not cut to a few examples, so its own size is the total and no "and more" can
    // appear.
    if (!f_.writesAround.empty())
      add(Severity::Warning, "role-writes-around-filters",
          trf(lang_,
              "the database's role may use {}: a --filter can call it to write through a "
              "connection of its own, outside the read-only selection (even in a simulation).",
              quotedList(f_.writesAround, static_cast<long>(f_.writesAround.size()), lang_)),
          tr(lang_,
             "run srfs4 as a role without that right (REVOKE EXECUTE ON FUNCTION "
             "dblink_exec(text, text) FROM PUBLIC, REVOKE USAGE ON FOREIGN DATA WRAPPER "
             "postgres_fdw FROM PUBLIC), or drop the extension from the payroll database."));
    // Each row shows the amount as stored, so that it can be found in the payroll application.
    if (!f_.refusedAmounts.empty())
      add(Severity::Error, "payroll-amount-not-a-number",
          trnf(lang_,
               "table ACU holds {} amount of the period that is not a number in the exact "
               "range (NaN, an infinity, a text, 10^30 or more): {}; the run leaves the "
               "employee out as an error.",
               "table ACU holds {} amounts of the period that are not numbers in the exact "
               "range (NaN, an infinity, a text, 10^30 or more): {}; the run leaves those "
               "employees out as errors.",
               f_.refusedAmountCount, f_.refusedAmountCount,
               quotedList(payrollRows(f_.refusedAmounts, lang_), f_.refusedAmountCount, lang_)),
          tr(lang_,
             "correct the amounts in the payroll application, or import the right figures "
             "with srfs4 import --table ACU --mode update FILE."));
    // Two counts are at work: rows choose the singular or plural of "row", employees choose the
    // phrase. One unknown employee with 3 rows gives "3 payroll rows of the employee "1002"".
    if (!f_.payrollOfUnknownEmployees.empty())
      add(Severity::Warning, "payroll-employee-unknown",
          // One employee has a phrase of its own: Spanish says "del empleado".
          f_.payrollOfUnknownEmployeeCount == 1
              ? trnf(lang_,
                     "table ACU holds {} payroll row of the employee {}, not in table EMP: "
                     "never calculated.",
                     "table ACU holds {} payroll rows of the employee {}, not in table EMP: "
                     "never calculated.",
                     f_.payrollRowsOfUnknownEmployees, f_.payrollRowsOfUnknownEmployees,
                     quotedList(f_.payrollOfUnknownEmployees, 1, lang_))
              : trnf(lang_,
                     "table ACU holds {} payroll row of {}, not in table EMP: never calculated.",
                     "table ACU holds {} payroll rows of {}, not in table EMP: never calculated.",
                     f_.payrollRowsOfUnknownEmployees, f_.payrollRowsOfUnknownEmployees,
                     employeesOf(f_.payrollOfUnknownEmployees, f_.payrollOfUnknownEmployeeCount,
                                 lang_)),
          tr(lang_, "import those employees into EMP, or correct the codes of the rows in ACU."));
    // Only blanks before the code are looked for here, as blanks after it do not count in a code.
    if (!f_.paddedPayrollCodes.empty())
      add(Severity::Warning, "payroll-code-blanks",
          trf(lang_,
              "table ACU holds employee codes with blanks before them ({}): they do not "
              "match EMP.",
              quotedList(f_.paddedPayrollCodes, f_.paddedPayrollCodeCount, lang_)),
          tr(lang_,
             "import ACU again with the codes trimmed (srfs4 import trims them), with "
             "--mode replace."));
  }

  // The payroll concepts of the period that no group counts: codes that
  // differ from a grouped one only by leading zeros or blanks (a spreadsheet
  // turned "001" into "1"), large amounts, and the rest.
  void conceptsInNoGroup() {
    // Each grouped concept is filed under its bare code together with its group, so a payroll code
    // can be looked up by what is left of it without zeros and blanks.
    std::map<std::string, std::vector<std::string>> byBareCode;  // "1" -> {"001"}
    for (const auto& [group, concepts] : f_.groupConcepts)
      for (const auto& [code, factor] : concepts)
        byBareCode[conceptWithoutZeros(code)].push_back(code + " (" + group + ")");
    const std::string income = groupOfParameter(f_, "RetSemBas");
    // Income is the income group's payroll times the factor of each concept, plus the positive
    // amounts of concepts in no group. Without the second part a large forgotten salary concept
    // would be measured against too small a total.
    double incomeAmount = 0, ungroupedIncome = 0;
    if (auto it = f_.groupConcepts.find(income); it != f_.groupConcepts.end())
      for (const auto& [code, factor] : it->second)
        if (auto pc = f_.periodConcepts.find(code); pc != f_.periodConcepts.end())
          incomeAmount += pc->second.amount * factor;
    for (const auto& [code, payroll] : f_.periodConcepts)
      if (f_.groupedConcepts.count(code) == 0 && payroll.amount > 0)
        ungroupedIncome += payroll.amount;
    // A negative sum of the income group counts as 0, so that it cannot shrink the total and
    // inflate the shares.
    const double allIncome = std::max(0.0, incomeAmount) + ungroupedIncome;

    std::vector<std::string> zeros, large, rest;
    long zeroCount = 0, restCount = 0;
    // Each ungrouped concept takes the first case that fits: a code spoilt by zeros or blanks, a
    // large amount, or the rest. No concept is reported twice.
    for (const auto& [code, payroll] : f_.periodConcepts) {
      if (f_.groupedConcepts.count(code) > 0) continue;
      auto bare = byBareCode.find(conceptWithoutZeros(code));
      if (bare != byBareCode.end()) {
        // Example: ACU has "1" in 12 rows and AGR has "001" in BSAL, which reads: "1" (12 rows) is
        // 001 (BSAL). If several grouped codes share the bare code, the first is named.
        if (++zeroCount <= static_cast<long>(CompanyFacts::kExamples))
          zeros.push_back(trnf(lang_, "\"{}\" ({} row) is {}", "\"{}\" ({} rows) is {}",
                               payroll.rows, code, payroll.rows, bare->second.front()));
        continue;
      }
      // A code paying a twentieth of all income or more is likely income.
      const double share = allIncome > 0 ? payroll.amount / allIncome : 0;
      if (share >= 0.05) {
        large.push_back(code);
        // One finding for each large concept, because the fix contains the exact line for AGR with
        // its code. If no income group is set there is no group to write there, and the advice
        // stays general.
        add(Severity::Warning, "concept-in-no-group-large",
            trf(lang_,
                "payroll concept \"{}\" belongs to no concept group of AGR and pays {} in the "
                "period, {} of all income (the income group and the concepts in no group): "
                "no step counts it.",
                code, localMoney(lang_, payroll.amount), localPercent(lang_, share * 100, 1)),
            income.empty()
                ? tr(lang_,
                     "if it is income (salary, overtime, commissions, vacations, bonuses), add "
                     "it to the income group in AGR; if it is not (cesantias, for one), nothing.")
                : trf(lang_,
                      "if it is income (salary, overtime, commissions, vacations, bonuses), add "
                      "the line \"{},{},1\" to AGR (srfs4 import --db DB --table AGR FILE); if it "
                      "is not (cesantias, for one), nothing.",
                      income, code));
        continue;
      }
      // The count goes on past the five codes kept, as quotedList needs the full number.
      if (++restCount <= static_cast<long>(CompanyFacts::kExamples)) rest.push_back(code);
    }
    if (zeroCount > 0) {
      std::string list;
      for (const std::string& z : zeros) list += (list.empty() ? "" : "; ") + z;
      // zeroCount counts all the codes found, zeros holds only the first few texts; the difference
      // is what the list does not show.
      if (zeroCount > static_cast<long>(zeros.size()))
        list += trnf(lang_, " and {} more", " and {} more", zeroCount - static_cast<long>(zeros.size()),
                     zeroCount - static_cast<long>(zeros.size()));
      add(Severity::Error, "concept-code-zeros",
          trf(lang_,
              "payroll concepts of ACU match a concept of AGR only once leading zeros or "
              "blanks are ignored: {}; they are other codes, so no group counts them.",
              list),
          tr(lang_,
             "import ACU again with the codes as AGR writes them, with --mode replace (a "
             "spreadsheet drops leading zeros: format the code column as text, or use the "
             "workbook of srfs4 template --xlsx)."));
    }
    // A note, since concepts that are not income may rightly stand in no group.
    if (restCount > 0)
      add(Severity::Note, "concept-in-no-group",
          trf(lang_,
              "payroll concepts of the period belong to no concept group of AGR, so no "
              "step counts them: {}.",
              quotedList(rest, restCount, lang_)),
          tr(lang_,
             "nothing, if they are not income (cesantias, for one); otherwise add them to "
             "the income group in AGR."));
  }

  // A group the run reads whose concepts have no payroll row in the period.
  void groupPayroll() {
    // Several parameters can name the same group; it is reported once, under the first of them in
    // the parameter table.
    std::set<std::string> said;
    for (const ParameterInfo& p : parameterTable()) {
      if (p.unit != ParameterUnit::Group) continue;
      const std::string g = groupOfParameter(f_, p.name);
      auto it = f_.groupHasPayroll.find(g);
      // The order of the tests matters: a group is marked as said only after it is known to lack
      // payroll. A group missing from the map was not probed, because it is unset, has no rows in
      // AGR or no period was given.
      if (it == f_.groupHasPayroll.end() || it->second || !said.insert(g).second) continue;
      const bool needed = groupNeedsPayroll(p.name);
      const std::string problem = trf(
          lang_,
          "{} names the concept group {}, but table ACU holds no payroll row of its concepts "
          "from {} to {}: {}",
          p.name, groupWithConcepts(g), localDate(lang_, rq_.from), localDate(lang_, rq_.to),
          p.name == "RetSemBas"
              ? tr(lang_, "nobody has income, so nobody is calculated.")
              : needed ? tr(lang_,
                            "they are not taken out of the base and the percentages come out "
                            "too high.")
                       : tr(lang_, "the step it feeds adds nothing."));
      // An error for the income, pension and health groups, whose absence falsifies the results;
      // for the others a note, as a company may simply have had no such payments in the period.
      add(needed ? Severity::Error : Severity::Note, "group-without-payroll", problem,
          tr(lang_,
             "import the payroll of the period into ACU, or make AGR name the concept codes "
             "the payroll uses (srfs4 check lists the payroll concepts in no group)."));
    }
  }

  // References, not copies: the checks read the facts and never change them, so the result of one
  // does not depend on another having run before.
  const CompanyFacts& f_;
  const CheckRequest& rq_;
  const Lang& lang_;
  std::vector<Finding> out_;
};

}  // namespace

// A check that could not read its tables counts as having errors, although it has no findings.
bool CheckResult::hasErrors() const { return !failure.empty() || count(Severity::Error) > 0; }

// Counts findings only: after a failed reading this is 0 while hasErrors() is true, so callers
// that need to know of both must look at the failure too.
int CheckResult::blockingErrors() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.severity == Severity::Error;
  }));
}

int CheckResult::count(Severity s) const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [s](const Finding& f) { return f.severity == s; }));
}

CheckResult checkConfiguration(Connection& db, const CheckRequest& request, const Lang& lang) {
  CheckResult result;
  CompanyFacts facts;
  Status st = readCompanyFacts(db, request, facts);
  // Facts read before the failure are dropped: a check over half of them would report tables as
  // empty that were merely not reached.
  if (!st.ok()) {
    result.failure = st.text;
    return result;
  }
  result.findings = Checker(facts, request, lang).run();
  return result;
}

std::string severityWord(Severity s, const Lang& lang) {
  // There is no default case, so a compiler that warns about missing cases can point out a new
  // severity; the empty text after the switch serves values outside the enumeration.
  switch (s) {
    case Severity::Error:
      return tr(lang, "error");
    case Severity::Warning:
      return tr(lang, "warning");
    case Severity::Note:
      return tr(lang, "note");
  }
  return "";
}

// Gives the known name with the fewest edits from `name`, ignoring case, in its own spelling, or
// "" when none is near enough. With equal distances the earlier one in the list stays.
std::string nearestName(const std::string& name, const std::vector<std::string>& known) {
  const std::string a = upper(clip(name));
  std::string best;
  // The largest possible value, so the first candidate is always taken; with an empty list it
  // remains and the result is "".
  std::size_t bestDistance = std::string::npos;
  for (const std::string& candidate : known) {
    const std::string b = upper(candidate);
    // Levenshtein distance, one row at a time.
    std::vector<std::size_t> row(b.size() + 1);
    // The row for an empty `a`: reaching the first j letters of the candidate takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      // Keeps the value of the previous row one column to the left, which is overwritten by the
      // next statement but is needed for a replaced letter.
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t above = row[j];
        // The three ways are a letter removed, a letter added, and a letter kept or replaced. At
        // this point row[j] is still from the previous row, while row[j - 1] is already from the
        // new one.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row[b.size()] < bestDistance) {
      bestDistance = row[b.size()];
      best = candidate;
    }
  }
  // Near enough to be a slip of the keyboard: two edits, or a quarter of a long name.
  const std::size_t allowed = std::max<std::size_t>(2, a.size() / 4);
  return bestDistance <= allowed ? best : std::string();
}

}  // namespace srfs4
