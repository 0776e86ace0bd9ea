// The configuration check over a sound company and over the same company
// with one thing broken at a time: each break gives its finding, with the
// severity that says whether a run would store wrong results. The suites
// named ...Run go over PostgreSQL too in the test command.
#include "setup/config_check.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "core/daynum.h"
#include "setup/parameter_values.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;

// One pay day in the middle of each month from January to June 2026, all inside the default period
// of check(). Moving one changes the month counts that the broken cases quote.
const char* const kMonths[] = {"2026-01-15", "2026-02-15", "2026-03-15",
                               "2026-04-15", "2026-05-15", "2026-06-15"};

// Six months of salary, pension and health for two employees, with every
// group the run needs: no error and no warning.
void soundCompany(Fixture& fx) {
  fx.basicPolicy();
  // The year before the period needs a UVT too: without the 2025 row the check gives the warning
  // uvt-year-before-missing, and the sound company may give nothing above a note.
  fx.uvt(2025, 49799);
  // Each group is tied to a payroll concept and to the parameter that reads it: AFPS holds PEN for
  // RetDed_STP, SALU holds SAL for PrfAgrup_Cpt_Sl. The payroll rows below use the same concept
  // codes; a code changed in one place only leaves its group without payroll.
  fx.group("AFPS", "PEN");
  fx.group("SALU", "SAL");
  fx.param("RetDed_STP", "AFPS");
  fx.param("PrfAgrup_Cpt_Sl", "SALU");
  // Two employees times six months give 12 rows of each concept. Cases below quote the totals:
  // "(12 rows)" of salary, and 12 x 5,000,000 = 60,000,000 behind the share of income.
  for (const char* code : {"1001", "1002"}) {
    Fixture::Employee e;
    e.code = code;
    fx.employee(e);
    for (const char* day : kMonths) {
      fx.acu(code, "001", day, 5000000);
      fx.acu(code, "PEN", day, -200000);
      fx.acu(code, "SAL", day, -200000);
    }
  }
}

// Checks concept RT01 in English over the six months that soundCompany fills, unless a case gives
// its own dates. Tests that need another language, concept or --year build their own CheckRequest.
CheckResult check(Fixture& fx, const std::string& from = "2026-01-01",
                  const std::string& to = "2026-06-30") {
  CheckRequest rq;
  rq.conceptCode = "RT01";
  rq.from = parseIsoDate(from).value_or(0);
  rq.to = parseIsoDate(to).value_or(0);
  return checkConfiguration(fx.db(), rq, Lang::english());
}

// The baseline for the broken cases: since the untouched company gives notes at most, an error or
// a warning seen later comes from the break or from the period the case asks for.
TEST(SetupCheckRun, SoundCompanyHasNoErrorOrWarning) {
  Fixture fx;
  soundCompany(fx);
  CheckResult r = check(fx);
  EXPECT_EQ(r.failure, "");
  for (const Finding& f : r.findings) EXPECT_EQ(f.severity, Severity::Note) << f.problem;
  EXPECT_FALSE(r.hasErrors());
}

// One break and the finding it has to give. The rows are filled by position, so the order of the
// fields matters; from and to come last so that a row can leave them out.
struct BrokenCase {
  // Becomes the last part of the test's name, so it has to be unique and hold only characters
  // GoogleTest accepts there: letters, digits and underscores.
  const char* name;
  std::function<void(Fixture&)> breakIt;
  // Not unique among the cases: a word, a decimal comma and an impossible date all give
  // parameter-type, and the expected text tells them apart.
  const char* id;
  Severity severity;
  const char* says;  // a part of the problem's text
  // Set only by the cases about the period. With payroll from January to June 2026, the period
  // 2025-07-01 to 2026-06-30 has 6 of 12 months empty, a warning; 2025-01-01 to 2025-06-30 has 6
  // of 6 empty, an error.
  const char* from = "2026-01-01";
  const char* to = "2026-06-30";
};

// One break can stand in two rows because it has two effects: turning the salary's 001 into 1
// leaves 12 rows whose code lost its zeros, and also leaves SALA without payroll, so nobody has
// income. An empty function means that the period itself is what is wrong.
const BrokenCase kBroken[] = {
    {"NoPolicyRecord", [](Fixture& fx) { fx.sql("DELETE FROM PRF"); }, "prf-missing",
     Severity::Error, "has no row"},
    {"TwoPolicyRecords",
     [](Fixture& fx) { fx.sql("INSERT INTO PRF (CLASE_TIMP, EXN_SEM) VALUES ('T2', 25)"); },
     "prf-several", Severity::Error, "2 rows"},
    {"TaxClassWithoutRows", [](Fixture& fx) { fx.sql("DELETE FROM TIM"); }, "tax-table-empty",
     Severity::Error, "class T1"},
    {"NoUvtOfTheYear", [](Fixture& fx) { fx.sql("DELETE FROM ESSO WHERE CLAVE = '2026'"); },
     "uvt-missing", Severity::Error, "no UVT for 2026"},
    {"NoUvtOfTheYearBefore", [](Fixture& fx) { fx.sql("DELETE FROM ESSO WHERE CLAVE = '2025'"); },
     "uvt-year-before-missing", Severity::Warning, "2025"},
    {"IncomeGroupNotSet", [](Fixture& fx) { fx.sql("DELETE FROM PAR WHERE NOMBRE = 'RetSemBas'"); },
     "income-group-missing", Severity::Error, "RetSemBas"},
    {"IncomeGroupWithoutRows", [](Fixture& fx) { fx.param("RetSemBas", "XXXX"); },
     "income-group-empty", Severity::Error, "XXXX"},
    {"PensionGroupNotSet",
     [](Fixture& fx) { fx.sql("DELETE FROM PAR WHERE NOMBRE = 'RetDed_STP'"); },
     "pension-group-missing", Severity::Warning, "RetDed_STP"},
    {"HealthGroupNotSet",
     [](Fixture& fx) { fx.sql("DELETE FROM PAR WHERE NOMBRE = 'PrfAgrup_Cpt_Sl'"); },
     "health-group-missing", Severity::Warning, "PrfAgrup_Cpt_Sl"},
    {"DeclaredDeductionNobodyReads", [](Fixture& fx) { fx.workerVariable("1001", 7, 300000); },
     "worker-variable-unread", Severity::Warning, "variable 7 for 1 employee"},
    {"DeductionSwitchedOnWithoutVariables", [](Fixture& fx) { fx.param("PRF:Vrb_Dep", "3"); },
     "worker-variable-empty", Severity::Note, "dependents"},
    {"MisspelledParameter", [](Fixture& fx) { fx.param("RetSemBaz", "SALA"); }, "parameter-unknown",
     Severity::Warning, "did you mean RetSemBas?"},
    {"NumberThatIsAWord", [](Fixture& fx) { fx.param("RetSemDenB", "trece"); }, "parameter-type",
     Severity::Error, "\"trece\""},
    {"DecimalComma", [](Fixture& fx) { fx.param("TopDed", "3800,5", "*"); }, "parameter-type",
     Severity::Error, "decimal point"},
    {"ImpossibleDate", [](Fixture& fx) { fx.param("RetFechaCorte", "2026-02-30"); },
     "parameter-type", Severity::Error, "not a real date"},
    {"GroupCodeTooLong", [](Fixture& fx) { fx.param("RetAgTik", "ALIMENTOS"); }, "parameter-value",
     Severity::Warning, "it reads \"ALIM\""},
    {"PayrollOfUnknownEmployee", [](Fixture& fx) { fx.acu("9999", "001", "2026-01-15", 100); },
     "payroll-employee-unknown", Severity::Warning, "\"9999\""},
    {"ConceptInNoGroup", [](Fixture& fx) { fx.acu("1001", "777", "2026-01-15", 100); },
     "concept-in-no-group", Severity::Note, "\"777\""},
    {"EmployeeCodeWithBlanks",
     [](Fixture& fx) {
       Fixture::Employee e;
       e.code = " 1003";
       fx.employee(e);
     },
     "employee-code-blanks", Severity::Warning, "\" 1003\""},
    {"HireDateMissing",
     [](Fixture& fx) {
       Fixture::Employee e;
       e.code = "1004";
       e.hired = "";
       fx.employee(e);
     },
     "hire-date-missing", Severity::Warning, "\"1004\""},
    {"HalfThePeriodWithoutPayroll", [](Fixture&) {}, "months-without-payroll", Severity::Warning,
     "6 of the 12 months", "2025-07-01", "2026-06-30"},
    {"PeriodWithoutAnyPayroll", [](Fixture&) {}, "months-without-payroll", Severity::Error,
     "6 of the 6 months", "2025-01-01", "2025-06-30"},
    {"PeriodOfFourMonths", [](Fixture&) {}, "period-length", Severity::Warning, "is 4 months",
     "2026-03-01", "2026-06-30"},
    {"PeriodReversed", [](Fixture&) {}, "period-reversed", Severity::Error, "after it ends",
     "2026-06-30", "2026-01-01"},
    {"UnknownConcept", [](Fixture& fx) { fx.sql("DELETE FROM CPT"); }, "concept-unknown",
     Severity::Error, "RT01"},
    // A spreadsheet turned the salary's "001" into "1".
    {"ConceptCodesLostTheirZeros",
     [](Fixture& fx) { fx.sql("UPDATE ACU SET CONCEPTO = '1' WHERE CONCEPTO = '001'"); },
     "concept-code-zeros", Severity::Error, "\"1\" (12 rows) is 001 (SALA)"},
    {"IncomeGroupWithoutPayroll",
     [](Fixture& fx) { fx.sql("UPDATE ACU SET CONCEPTO = '1' WHERE CONCEPTO = '001'"); },
     "group-without-payroll", Severity::Error,
     "RetSemBas names the concept group SALA (001), but table ACU holds no payroll row of its "
     "concepts from 2026-01-01 to 2026-06-30: nobody has income"},
    {"PensionGroupWithoutPayroll", [](Fixture& fx) { fx.sql("DELETE FROM ACU WHERE CONCEPTO = 'PEN'"); },
     "group-without-payroll", Severity::Error, "RetDed_STP names the concept group AFPS (PEN)"},
    {"OptionalGroupWithoutPayroll",
     [](Fixture& fx) {
       // No payroll row uses concept 104, so the group exists and RetSemPen reads it, but it
       // brings no amounts. For the pension group just above the same lack is an error; here it is
       // a note.
       fx.group("VOLU", "104");
       fx.param("RetSemPen", "VOLU");
     },
     "group-without-payroll", Severity::Note, "the step it feeds adds nothing"},
    // 20 M of commissions in no group beside 60 M of salary: a quarter of all income.
    {"LargeIncomeInNoGroup", [](Fixture& fx) { fx.acu("1001", "003", "2026-03-15", 20000000); },
     "concept-in-no-group-large", Severity::Warning,
     "payroll concept \"003\" belongs to no concept group of AGR and pays 20,000,000 in the "
     "period, 25.0 % of all income"},
    {"PayrollKeyTwice", [](Fixture& fx) { fx.acu("1001", "001", "2026-01-15", 100000); },
     "payroll-key-shared", Severity::Error, "\"1001, 001, 2026-01-15 (2)\""},
    // NaN or an infinity stored by another program (in SQLite's column a text).
    {"PayrollAmountNotANumber",
     [](Fixture& fx) {
       // Changes the February salary of both employees. The expected text names the row of 1001
       // and stops before the amount, so it does not depend on how the amount is written.
       fx.sql("UPDATE ACU SET VALOR = 'Infinity' WHERE CONCEPTO = '001' AND FECHA = '2026-02-15'");
     },
     "payroll-amount-not-a-number", Severity::Error, "\"1001, 001, 2026-02-15: "},
    {"PayrollAmountBeyondTheExactRange",
     [](Fixture& fx) {
       // A finite amount can be refused too: 1e31 is a valid double, but it gives the same finding
       // and severity as the infinity above.
       fx.sql("UPDATE ACU SET VALOR = 1e31 WHERE CONCEPTO = '001' AND FECHA = '2026-02-15'");
     },
     "payroll-amount-not-a-number", Severity::Error, "\"1001, 001, 2026-02-15: "},
};

// A role that may use dblink can write from a filter outside its read-only
// selection: the check warns; without the extension it says nothing of it.
TEST(SetupCheckPostgres, WarnsWhenTheRoleCanWriteAroundAFilter) {
  SRFS4_NEED_BACKEND(testing::Backend::Postgres);
  Fixture fx(testing::Backend::Postgres);
  soundCompany(fx);
  // Runs the whole check anew at each call, since the answer has to change once the extension
  // exists. True only for a warning whose text names dblink in quotes.
  auto has = [&] {
    CheckResult r = check(fx);
    EXPECT_EQ(r.failure, "");
    for (const Finding& f : r.findings)
      if (f.id == "role-writes-around-filters") return f.severity == Severity::Warning &&
                                                       f.problem.find("\"dblink\"") != std::string::npos;
    return false;
  };
  EXPECT_FALSE(has());
  fx.sql("CREATE EXTENSION IF NOT EXISTS dblink");
  EXPECT_TRUE(has());
}

class SetupCheckBrokenRun : public ::testing::TestWithParam<BrokenCase> {};

// Builds the sound company, breaks one thing, checks the case's period and looks for the expected
// id. Other findings may stand beside it, as one break can have several effects; only the expected
// one is compared in severity and text.
TEST_P(SetupCheckBrokenRun, NamesTheCauseAndItsFix) {
  const BrokenCase& c = GetParam();
  Fixture fx;
  soundCompany(fx);
  // Has to follow soundCompany: many breaks delete or update rows that must be there first.
  c.breakIt(fx);
  CheckResult r = check(fx, c.from, c.to);
  ASSERT_EQ(r.failure, "");
  const Finding* found = nullptr;
  for (const Finding& f : r.findings)
    if (f.id == c.id) found = &f;
  // ASSERT ends the test here, because the lines below read through the pointer.
  ASSERT_NE(found, nullptr) << "no finding " << c.id;
  EXPECT_EQ(found->severity, c.severity) << found->problem;
  EXPECT_NE(found->problem.find(c.says), std::string::npos) << found->problem;
  EXPECT_FALSE(found->fix.empty());
  // hasErrors() has to agree with the list itself. A case that expects a warning can have an error
  // beside it, so the expected severity alone does not settle the answer.
  EXPECT_EQ(r.hasErrors(),
            c.severity == Severity::Error ||
                std::any_of(r.findings.begin(), r.findings.end(),
                            [](const Finding& f) { return f.severity == Severity::Error; }));
  // Errors come first, then warnings, then notes.
  for (std::size_t i = 1; i < r.findings.size(); ++i)
    EXPECT_LE(static_cast<int>(r.findings[i - 1].severity),
              static_cast<int>(r.findings[i].severity));
}

// Makes one test of each row of kBroken. The lambda names it after the row instead of its index,
// so a failure says which break went unnoticed.
INSTANTIATE_TEST_SUITE_P(Cases, SetupCheckBrokenRun, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// The opposite of the sound company: with empty tables the check must go on past each missing
// thing and report the next, not stop at the first with a failure.
TEST(SetupCheckRun, EverythingMissingIsSaidWithoutFailing) {
  Fixture fx;  // the tables exist, and nothing is in them
  CheckResult r = check(fx);
  EXPECT_EQ(r.failure, "");
  EXPECT_TRUE(r.hasErrors());
  // These seven ids must be present. Others may be too, so a further finding does not break the
  // test.
  for (const char* id : {"concept-unknown", "prf-missing", "uvt-missing", "income-group-missing",
                         "denominator-missing", "no-employees", "months-without-payroll"})
    EXPECT_TRUE(std::any_of(r.findings.begin(), r.findings.end(), [&](const Finding& f) {
      return f.id == id;
    })) << id;
}

// Returns the first finding with that id, or nullptr when there is none. The pointer leads into
// r.findings, so the CheckResult must stay alive and unchanged while it is used; the tests keep
// each result in a variable for that.
const Finding* findingOf(const CheckResult& r, const std::string& id) {
  for (const Finding& f : r.findings)
    if (f.id == id) return &f;
  return nullptr;
}

// The fix of an unset or empty group never offers a group another parameter
// reads (pension as income): one free group is proposed, several are listed
// and asked about; an error and the warning under it propose the same.
TEST(SetupCheckRun, TheGroupProposedIsOneNoOtherParameterReads) {
  Fixture fx;
  soundCompany(fx);
  // Leaves SALA read by no parameter, while RetDed_STP still reads AFPS and PrfAgrup_Cpt_Sl still
  // reads SALU. SALA is then the only free group, and the fix can propose it.
  fx.sql("DELETE FROM PAR WHERE NOMBRE = 'RetSemBas'");
  CheckResult one = check(fx);
  const Finding* missing = findingOf(one, "income-group-missing");
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(missing->fix.find("if SALA (001) holds its concepts"), std::string::npos)
      << missing->fix;
  EXPECT_NE(missing->fix.find("\"RT01,RetSemBas,SALA\""), std::string::npos) << missing->fix;
  EXPECT_EQ(missing->fix.find("AFPS"), std::string::npos) << missing->fix;

  // A second group that nothing reads makes the choice open: the fix now has to list SALA and VOLU
  // and ask.
  fx.group("VOLU", "104");
  CheckResult several = check(fx);
  const Finding* asked = findingOf(several, "income-group-missing");
  ASSERT_NE(asked, nullptr);
  EXPECT_NE(asked->fix.find("which group holds its concepts? "
                            "AGR has SALA (001); VOLU (104), which no other parameter reads"),
            std::string::npos)
      << asked->fix;
  EXPECT_EQ(asked->fix.find("AFPS"), std::string::npos) << asked->fix;

  // A group cut by its width: the error and the warning propose one group.
  fx.sql("DELETE FROM AGR WHERE AGRUPACION = 'VOLU'");
  // RetSemBas is four characters wide, so BASICO is read as BASI, a group AGR does not have. One
  // value thus gives two findings: an empty income group and a text that was cut.
  fx.param("RetSemBas", "BASICO");
  CheckResult cut = check(fx);
  const Finding* empty = findingOf(cut, "income-group-empty");
  const Finding* width = findingOf(cut, "parameter-value");
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(width, nullptr);
  EXPECT_NE(empty->fix.find("\"RT01,RetSemBas,SALA\""), std::string::npos) << empty->fix;
  EXPECT_NE(width->fix.find("\"RT01,RetSemBas,SALA\""), std::string::npos) << width->fix;
}

// A policy concept not in CPT: the nearest one (or the only one) is named,
// and the groups of another concept's parameters are listed, not picked.
TEST(SetupCheckRun, AMisspeltConceptNamesTheOneMeant) {
  Fixture fx;
  soundCompany(fx);
  for (const char* code : {"RT02", "RTX9"}) {
    CheckRequest rq;
    rq.conceptCode = code;
    rq.from = *parseIsoDate("2026-01-01");
    rq.to = *parseIsoDate("2026-06-30");
    for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
      CheckResult r = checkConfiguration(fx.db(), rq, lang);
      const Finding* unknown = findingOf(r, "concept-unknown");
      ASSERT_NE(unknown, nullptr) << code;
      EXPECT_NE(unknown->problem.find(lang.code() == "es" ? "¿quiso decir RT01?" : "did you mean RT01?"),
                std::string::npos)
          << unknown->problem;
      // The parameters are stored for RT01, so under another concept the income group counts as
      // missing as well.
      const Finding* missing = findingOf(r, "income-group-missing");
      ASSERT_NE(missing, nullptr);
      // AFPS and SALU are offered here, though the test above leaves them out: the parameters that
      // read them belong to RT01, not to the concept being checked.
      EXPECT_NE(missing->fix.find("AFPS (PEN); SALA (001); SALU (SAL)"), std::string::npos)
          << missing->fix;
    }
  }
}

// One employee is "del empleado" in Spanish, not "de el empleado".
TEST(SetupCheckRun, PayrollOfOneUnknownEmployeeReadsRightInSpanish) {
  Fixture fx;
  soundCompany(fx);
  fx.acu("9999", "001", "2026-01-15", 100);
  CheckRequest rq;
  rq.conceptCode = "RT01";
  rq.from = *parseIsoDate("2026-01-01");
  rq.to = *parseIsoDate("2026-06-30");
  CheckResult r = checkConfiguration(fx.db(), rq, Lang::spanish());
  const Finding* f = findingOf(r, "payroll-employee-unknown");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->problem,
            "la tabla ACU tiene 1 pago de nómina del empleado \"9999\", que no está en la tabla "
            "EMP: nunca se calcula.");
}

// The dates of the findings are the reader's: dd/mm/aaaa and months mm/aaaa
// in Spanish, ISO in English.
TEST(SetupCheckRun, FindingsWriteDatesInTheReadersForm) {
  Fixture fx;
  soundCompany(fx);
  fx.acu("1001", "001", "2026-01-15", 100000);  // a second row of a key
  fx.sql("UPDATE ACU SET VALOR = 'Infinity' WHERE CONCEPTO = '001' AND FECHA = '2026-02-15'");
  struct Case {
    const char* id;
    const char* from;
    const char* to;
    const char* english;
    const char* spanish;
  } cases[] = {
      {"period-reversed", "2026-06-30", "2026-01-01", "starts (2026-06-30) after it ends (2026-01-01)",
       "empieza (30/06/2026) después de terminar (01/01/2026)"},
      {"period-length", "2026-03-01", "2026-06-30", "2026-03-01 to 2026-06-30",
       "del 01/03/2026 al 30/06/2026"},
      {"months-without-payroll", "2025-07-01", "2026-06-30", "(2025-07, 2025-08,",
       "(07/2025, 08/2025,"},
      {"months-without-payroll", "2025-07-01", "2026-06-30", "are of 2026-06-15.",
       "son del 15/06/2026."},
      {"payroll-key-shared", "2026-01-01", "2026-06-30", "\"1001, 001, 2026-01-15 (2)\"",
       "\"1001, 001, 15/01/2026 (2)\""},
      {"payroll-amount-not-a-number", "2026-01-01", "2026-06-30", "\"1001, 001, 2026-02-15: ",
       "\"1001, 001, 15/02/2026: "},
  };
  // Six cases in two languages over one fixture; only the period and the language change.
  // months-without-payroll stands twice to test two parts of one message: the list of empty months
  // and the latest payroll date.
  for (const Case& c : cases) {
    CheckRequest rq;
    rq.conceptCode = "RT01";
    rq.from = *parseIsoDate(c.from);
    rq.to = *parseIsoDate(c.to);
    for (const Lang& lang : {Lang::english(), Lang::spanish()}) {
      CheckResult r = checkConfiguration(fx.db(), rq, lang);
      const Finding* f = findingOf(r, c.id);
      ASSERT_NE(f, nullptr) << c.id;
      const char* want = lang.code() == "es" ? c.spanish : c.english;
      EXPECT_NE(f->problem.find(want), std::string::npos) << c.id << ": " << f->problem;
    }
  }
}

// A missing UVT is fixed with the preset only for a year whose UVT the
// program knows; for any other year the fix is the published value imported
// (the preset would refuse it).
TEST(SetupCheckRun, TheUvtFixNamesThePresetOnlyForAYearItKnows) {
  // The id is the label shown on a failure, the rule is the finding looked for. The year is the
  // text of --year, where empty means the year the period ends.
  const struct {
    const char* id;
    const char* from;
    const char* to;
    const char* year;
    const char* rule;
    bool preset;
  } cases[] = {
      {"a known year not loaded", "2026-01-01", "2026-06-30", "", "uvt-missing", true},
      {"a year not published yet", "2026-01-01", "2026-06-30", "2031", "uvt-missing", false},
      {"a known year before the period", "2026-01-01", "2026-06-30", "", "uvt-year-before-missing",
       true},
      {"a year before the program's tables", "2016-01-01", "2016-06-30", "",
       "uvt-year-before-missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    soundCompany(fx);
    // Removes the UVT of every year, so one break serves both rules: for a period in 2026 both
    // 2026 and 2025 are missing, and for one in 2016 the year before is 2015.
    fx.sql("DELETE FROM ESSO WHERE TABLA = 'UVT'");
    CheckRequest rq;
    rq.conceptCode = "RT01";
    rq.from = *parseIsoDate(c.from);
    rq.to = *parseIsoDate(c.to);
    rq.year = c.year;
    const CheckResult r = checkConfiguration(fx.db(), rq, Lang::english());
    const auto f = std::find_if(r.findings.begin(), r.findings.end(),
                                [&](const Finding& x) { return x.id == c.rule; });
    ASSERT_NE(f, r.findings.end());
    // The two fixes exclude each other: with preset true the text must hold " --year " and not
    // "published for", with false the reverse.
    EXPECT_EQ(f->fix.find(" --year ") != std::string::npos, c.preset) << f->fix;
    EXPECT_EQ(f->fix.find("published for") != std::string::npos, !c.preset) << f->fix;
  }
}

// Letter case and a blank at the end do not count, and one wrong letter is near enough. A name
// close to none of the known ones gives "", so nothing far-fetched is proposed.
TEST(NearestName, OnlyForSlips) {
  const std::vector<std::string> known = {"RetSemBas", "RetSemDenB", "TopDed"};
  EXPECT_EQ(nearestName("RetSemBaz", known), "RetSemBas");
  EXPECT_EQ(nearestName("retsemdenb ", known), "RetSemDenB");
  EXPECT_EQ(nearestName("Topded", known), "TopDed");
  EXPECT_EQ(nearestName("Salario", known), "");
}

TEST(ParameterValues, ReadAsTheRunReadsThem) {
  struct Case {
    const char* name;
    const char* value;
    ValueProblem::Kind kind;
  } cases[] = {
      {"RetSemDenB", "13", ValueProblem::None},
      {"RetSemDenB", " 13 ", ValueProblem::None},
      {"RetSemDenB", "trece", ValueProblem::NotOfType},
      {"RetSemDenB", "12.5", ValueProblem::Suspicious},
      {"TopDed", "3800.5", ValueProblem::None},
      {"TopDed", "1e3", ValueProblem::NotOfType},
      {"RetFechaCorte", "2026-03-31", ValueProblem::None},
      {"RetFechaCorte", "0", ValueProblem::None},
      {"RetFechaCorte", "31/03/2026", ValueProblem::NotOfType},
      {"RetDebug", "300", ValueProblem::Suspicious},
      {"RetSemBas", "", ValueProblem::None},
      {"RetSemPm1Ps1", "Integral", ValueProblem::None},  // a one-letter switch reads "I"
      {"RetSemBas", "SALARIO", ValueProblem::Suspicious},
  };
  // findParameter gives nullptr for an unknown name and the result is dereferenced at once, so the
  // cases may use only names in the table.
  for (const Case& c : cases)
    EXPECT_EQ(checkParameterValue(*findParameter(c.name), c.value, Lang::english()).kind, c.kind)
        << c.name << " = " << c.value;
}

}  // namespace
}  // namespace srfs4
