// srfs4 explain: reading the trace lines, the explanation run's connection,
// and explanation runs on a fixture company: the same figures as a normal
// run's export line, nothing updated, and the reason of every skip rule.
#include "explain/explain.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "company/presets.h"
#include "core/daynum.h"
#include "core/text.h"
#include "explain/explain_capture.h"
#include "host/host.h"
#include "tests/explanation_check.h"
#include "tests/support_check.h"
#include "tests/fixture.h"
#include "tests/reliability_support.h"

namespace srfs4::app {
namespace {

using testing::Fixture;

// Two kinds of miss are kept apart here: a label absent from the line gives nullopt, while a label
// with nothing after it gives an empty string. Callers can then tell a step that was not logged
// from a value that was logged blank.
TEST(ExplainTrace, FiguresByTheirLabels) {
  const std::string l =
      " Base de Tabla 242.48 wBaseconvertir$  12699518.4615385 w_TImp#  1 PRF:Clase_TImp 2020";
  EXPECT_EQ(wordAfter(l, " Base de Tabla "), "242.48");
  EXPECT_EQ(wordAfter(l, " wBaseconvertir$ "),
            "12699518.4615385");  // blanks before a value skipped
  EXPECT_EQ(wordAfter(l, " PRF:Clase_TImp "), "2020");
  EXPECT_EQ(wordAfter(l, " Denom_1$ "), std::nullopt);
  // The label ends the line, so it is found but has no word behind it; an empty string is
  // expected, not nullopt.
  EXPECT_EQ(wordAfter(" PrfFechaCorteE", "PrfFechaCorteE"), "");
  const std::string t = " Total Deducciones     173,580,893 Deducciones sin tope   60,000,000";
  // With a closing label, the value is what lies between the two, with the padding blanks trimmed
  // off. Without one, as in the next check, it runs to the end of the line.
  EXPECT_EQ(between(t, "Total Deducciones ", " Deducciones sin tope "), "173,580,893");
  EXPECT_EQ(between(t, " Deducciones sin tope "), "60,000,000");
  // Thousands commas and a leading blank are accepted. Text that is not wholly a number is
  // refused, so "1.2.3" gives nullopt and not its readable start 1.2.
  const struct {
    const char* text;
    std::optional<double> value;
  } numbers[] = {{"173,580,893", 173580893}, {" 14.80", 14.8},    {"-3", -3},
                 {"", std::nullopt},         {"N", std::nullopt}, {"1.2.3", std::nullopt}};
  for (const auto& n : numbers) EXPECT_EQ(logNumber(n.text), n.value) << "'" << n.text << "'";
}

TEST(ExplainTrace, LinesAreCutIntoTheSteps) {
  // Nine lines go in and eight are kept, in five steps. The "Fin" line stays in the step that its
  // "Inicia" line opened, and the tax table step starts at wBaseconvertir$ without any "Inicia"
  // line.
  TraceLog log(
      {" RetVlrUVT 52374 SYF:ANO 2026",
       " ------------------------------------INICIA CALCULO EMPLEADO E1---",
       "                                   ", " Inicia calculaDenominadores PrfDenomina_1 6",
       " Fin calculaDenominadores DENOM_1$ 6", " Inicia TopeLegDeducciones",
       " Inicia TopeLegDeducciones 0 TopDed 3800 valor uvt 52374", " Deducciones final 100",
       " wBaseconvertir$  1000 Rpt:Base_grav          6,000 Denom_1$ 6"});
  std::vector<TraceStep> steps = traceSteps(log);
  // An assertion that stops the test, because the checks below index the steps directly.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].kind, kSetUp);
  EXPECT_EQ(steps[1].kind, kEmployee);
  EXPECT_EQ(steps[1].lines.size(), 1u);  // the blank line is dropped
  EXPECT_EQ(steps[2].kind, kDenominators);
  EXPECT_EQ(steps[3].kind, kVoluntaryCap);  // its two opening lines make one step
  // Both "Inicia TopeLegDeducciones" lines and the "Deducciones final" line that follows them.
  EXPECT_EQ(steps[3].lines.size(), 3u);
  EXPECT_EQ(steps[4].kind, kTaxTable);
}

TEST(ExplainCapture, KeepsLogLinesRefusesOtherWritesAndTracesTheEmployee) {
  Fixture fx;
  fx.policyConcept("RT01");
  fx.param("RetDebugEmp", "OTHER");
  ExplainConnection cx(fx.db());
  // An insert into the log table is let through and also remembered in rru, where trailing blanks
  // are cut but the leading one stays.
  EXPECT_TRUE(cx.execute("INSERT INTO RRU (LINEA) VALUES (?)", {Param::of(" una linea  ")}).ok());
  // A refused write still answers ok, with one changed row reported, so run code that checks the
  // outcome of its update carries on as in a normal run.
  EXPECT_TRUE(cx.execute("UPDATE EMP SET PORC_RET = ?", {Param::of(1.0)}).ok());
  EXPECT_EQ(cx.changes(), 1);
  // Lower case and a double blank: a write has to be recognised however the statement is spelled.
  EXPECT_TRUE(cx.execute("insert  into EMV (EMPLEADO) values (?)", {Param::of("E7")}).ok());
  EXPECT_EQ(cx.rru, std::vector<std::string>{" una linea"});
  // The update of EMP and the insert into EMV. The log insert is not counted, and the two table
  // counts below show that it alone reached the database.
  EXPECT_EQ(cx.blocked.size(), 2u);
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM RRU"), "1");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMV"), "0");

  // The employee is traced through the run's parameter cache: the concept's
  // "RetDebugEmp" answers its code in front of PAR's own row, which the
  // list of the concept's parameters holds once; nothing is written to PAR.
  srfs4::Run r;
  // The run works through the explanation connection, not the fixture's own. The connection is
  // declared before the run, so it also outlives it.
  r.db = &cx;
  attachHost(r);
  setRunParameter(r, "RT01", "RetDebugEmp", "E7");
  EXPECT_EQ(VARCPTGEN(r, "RetDebugEmp", "No", "No", "RT01", 0, 1), "E7");
  // The lookup ignores case and trailing blanks, so another spelling of the name cannot slip past
  // the cached value to the stored "OTHER".
  EXPECT_EQ(VARCPTGEN(r, "retdebugemp  ", "No", "No", "RT01", 0, 1), "E7");
  // The cached value belongs to RT01 alone; asking for another concept must not return the traced
  // employee.
  EXPECT_EQ(VARCPTGEN(r, "RetDebugEmp", "No", "No", "XX01", 0, 1), "");
  EXPECT_EQ(storedParameter(r, "RT01", "RetDebugEmp"), "E7");
  O_CARGARCVR(r, "%RT01", 0);
  EXPECT_EQ(std::count(r.GLO.QCVR.begin(), r.GLO.QCVR.end(), "RetDebugEmp"), 1);
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE NOMBRE = 'RetDebugEmp'"), "OTHER");

  // The table name is compared as a whole: RRUI counts as a log table, while RRUX, which merely
  // starts with RRU, gives an empty name and so is not one.
  EXPECT_EQ(logTableOf("INSERT INTO RRUI (LINEA) VALUES (?)"), "RRUI");
  EXPECT_EQ(logTableOf("INSERT INTO RRUX (LINEA) VALUES (?)"), "");
}

// A company of one concept with salary, pension, health (stored as an
// employee variable) and prepaid health, on the 2020 table.
void company(Fixture& fx) {
  fx.basicPolicy();
  // Deductions are wired in two steps: a parameter names a group, and the group lists concept
  // codes. Here that makes code 101, booked by paid(), the pension contribution. Health goes the
  // same way through SALU and code 103, with a variable name added to store it under.
  fx.param("RetDed_STP", "AFPS");
  fx.group("AFPS", "101");
  fx.param("PrfAgr_Ded_Sl", "SALU");
  fx.param("PrfAgrup_Cpt_Sl", "SALU");
  fx.param("Prf:VaribSldObl", "SALUD_OBLIGATORIA");
  fx.group("SALU", "103");
  fx.param("RetSemPm1Ps4", "A");
  fx.policy("T1", 1, 0, 30, 25);
}

// Books six months, January to June 2026: the salary under 001 and 4 % of it each for pension
// (101) and health (103). A salary of 25,000,000 gives 1,000,000 under each. The months match the
// window of request(), so the period's income is six salaries.
void paid(Fixture& fx, const std::string& code, double salary) {
  for (int m = 1; m <= 6; ++m) {
    // The zero is part of the literal, which is right only for months of one digit. Day 28 exists
    // in every month, February included.
    std::string date = "2026-0" + std::to_string(m) + "-28";
    fx.acu(code, "001", date, salary);
    fx.acu(code, "101", date, salary * 0.04);
    fx.acu(code, "103", date, salary * 0.04);
  }
}

// The window is the first half of 2026, the months that paid() fills. Tests that need another
// window, concept or level of detail change the returned request.
ExplainRequest request(const std::string& employee) {
  ExplainRequest q;
  q.conceptCode = "RT01";
  q.from = dayNumber(2026, 1, 1);
  q.to = dayNumber(2026, 6, 30);
  q.employee = employee;
  q.technical = true;
  return q;
}

// Returns the employee's line without its line ends, or an empty string if there is none. The line
// break before the code and the bar after it keep "E1" from matching inside another field or at
// the start of "E10".
std::string exportLineOf(const std::string& exportText, const std::string& code) {
  std::size_t at = exportText.find("\r\n" + code + "|");
  if (at == std::string::npos) return {};
  // If no line break follows, find gives npos; the length computed from it is then larger than
  // what is left, and substr stops at the end of the text.
  std::size_t end = exportText.find("\r\n", at + 2);
  return exportText.substr(at + 2, end - at - 2);
}

TEST(ExplainRun, SameFiguresAsTheExportLineOfANormalRunAndNothingUpdated) {
  Fixture fx;
  company(fx);
  Fixture::Employee e;
  e.code = "E1";
  e.percent = 3.25;
  fx.employee(e);
  // At a UVT of 52,374, 16 UVT are 837,984 a month, so 900,000 is over the cap. The explanation
  // shows the uncapped sum for the period, 6 x 900,000 = 5,400,000.
  fx.workerVariable("E1", 1, 900000);  // prepaid health a month: above the 16 UVT cap
  paid(fx, "E1", 25000000);
  // The second employee keeps the other settings of the first. With two of them in the normal run,
  // the export line compared below has to be picked by its code.
  e.code = "E2";
  fx.employee(e);
  paid(fx, "E2", 9000000);

  // A health deduction stored by an earlier run: a normal run replaces it.
  fx.sql(
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) VALUES ('E1', 'SALUD_OBLIGATORIA', "
      "'1', '')");

  // The explanation has to come before the normal run further down, which overwrites the
  // percentage and the health variable that the checks in between expect unchanged.
  Explanation x = explainEmployeeRun(fx.db(), request("E1"));
  ASSERT_TRUE(x.status.ok()) << x.status.text;
  ASSERT_TRUE(x.calculated) << x.text;
  EXPECT_EQ(x.skip, SkipReason::None);
  EXPECT_TRUE(x.blockedWrites.empty());
  EXPECT_TRUE(x.wouldStore);
  // Nothing updated: employee record, employee variable, no export file.
  EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 3.25);
  EXPECT_EQ(fx.procedureOf("E1"), "2");
  // Still the value planted above. The last check of this test expects the normal run to have
  // replaced it, which shows that the explanation left out a write that really takes place.
  EXPECT_EQ(fx.variableOf("E1", "SALUD_OBLIGATORIA"), "1");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMV"), "1");
  // The log names the path of a temporary file; no file may be left there after an explanation.
  for (const std::string& l : x.lines) {
    if (auto path = between(l, "syf:tmpfile ")) {
      EXPECT_FALSE(std::filesystem::exists(*path)) << *path;
    }
  }
  // The log keeps the run's lines between the two marks.
  EXPECT_NE(
      fx.scalar(
          "SELECT COUNT(*) FROM RRU WHERE LINEA LIKE ' EXPLICACION srfs4 explain Empleado E1%'"),
      "0");
  // Both patterns are fixed at the start of the line, so the closing mark cannot be counted as the
  // opening one and each is proved by itself.
  EXPECT_NE(fx.scalar("SELECT COUNT(*) FROM RRU WHERE LINEA LIKE ' FIN EXPLICACION srfs4 explain "
                      "Empleado E1%'"),
            "0");

  // The explanation names the steps and their figures as the log shows them.
  for (const char* part :
       {"Denominators (calculaDenominadores)", "not proportional", "Denom_1$ 6",
        "Exempt income (CalculaSalExc)", "Total deductions and the overall cap (TOPE_DEDUCC)",
        "prepaid health (variable 1, value 900,000): 5,400,000 for the period", "(the cap bound)",
        "(previous 3.25 %); a normal run stores it.",
        "housing-loan interest: no worker variable (number 0)",
        "the overall cap did not bind: the total stays", "table class T1, row: rate",
        "new percentage: ", "a normal run stores"})
    EXPECT_NE(x.text.find(part), std::string::npos) << part << "\n" << x.text;
  EXPECT_EQ(x.text.find("log lines of this step"), std::string::npos);  // only with --raw

  // A normal run writes the same export line, to the cent.
  Fixture::Result normal = fx.run();
  std::string line = exportLineOf(normal.exportText, "E1");
  ASSERT_FALSE(line.empty()) << normal.exportText;
  EXPECT_EQ(x.exportLine, line);
  EXPECT_NEAR(fx.percentOf("E1"), x.newPercent, 1e-9);
  EXPECT_GT(x.newPercent, 0);
  EXPECT_NE(fx.variableOf("E1", "SALUD_OBLIGATORIA"), "1");
}

TEST(ExplainRun, ProportionalDenominatorsAndRawLines) {
  Fixture fx;
  company(fx);
  Fixture::Employee e;
  e.code = "E3";
  e.hired = "2026-04-01";
  fx.employee(e);
  // Income is booked for all six months, also those before the hiring date, so it is the
  // denominator that the hiring date is expected to change.
  paid(fx, "E3", 12000000);
  ExplainRequest q = request("E3");
  q.raw = true;
  Explanation x = explainEmployeeRun(fx.db(), q);
  ASSERT_TRUE(x.calculated) << x.text;
  EXPECT_NE(x.text.find("proportional: hired 2026-04-01, after the period start 2026-01-01"),
            std::string::npos)
      << x.text;
  EXPECT_NE(x.text.find("Denom_1$ 3"), std::string::npos) << x.text;  // 90 days / 30
  // The raw line shows the 6 months the step starts from, while the result above is 3. The log
  // line's own leading blank is kept behind the bar.
  EXPECT_NE(x.text.find("    |  Inicia calculaDenominadores PrfDenomina_1 6"), std::string::npos)
      << x.text;
}

// The cut-off date: the halves of a split window, or why the window is not
// split (the cut-off on its last day; Denom22$ of 0 or less).
TEST(ExplainRun, SaysWhetherTheCutOffSplitsTheWindow) {
  // The first employee is hired after the cut-off, so none of the service falls before it: 0
  // months on one side and April to June, 3 months, on the other. The other two cut-offs lie on
  // the window's last day and before its first day.
  const struct {
    const char* cutOff;
    const char* hired;
    const char* words;
  } cases[] = {
      {"2026-02-28", "2026-04-01", "cut-off date RetFechaCorte 2026-02-28: Denom11$ 0 before it, "
                                   "Denom12$ 3 after it"},
      {"2026-06-30", "2020-01-01", "cut-off date RetFechaCorte 2026-06-30: on or after the "
                                   "window's last day, the window is not split"},
      {"2025-06-30", "2020-01-01", "cut-off date RetFechaCorte 2025-06-30: the window is not "
                                   "split (Denom22$ 0;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cutOff);
    // A new company for each case, so that no cut-off date or employee carries over to the next.
    Fixture fx;
    company(fx);
    fx.param("RetFechaCorte", c.cutOff);
    Fixture::Employee e;
    e.code = "E4";
    e.hired = c.hired;
    fx.employee(e);
    paid(fx, "E4", 12000000);
    Explanation x = explainEmployeeRun(fx.db(), request("E4"));
    ASSERT_TRUE(x.calculated) << x.text;
    EXPECT_NE(x.text.find(c.words), std::string::npos) << x.text;
  }
}

// Each skip rule: the employee is not calculated, the reason is named.
TEST(ExplainRun, NamesTheReasonOfEachSkipRule) {
  // Each case changes one working company just enough to trigger its rule. The lambdas capture
  // nothing, which is what lets them be stored as plain function pointers; all they need comes in
  // through the two parameters.
  const struct {
    const char* name;
    void (*setUp)(Fixture&, Fixture::Employee&);
    SkipReason reason;
    const char* words;
  } cases[] = {
      {"hired on the last day", [](Fixture&, Fixture::Employee& e) { e.hired = "2026-06-30"; },
       SkipReason::HiredAfter,
       "hired on 2026-06-30, on or after the last day of the period 2026-06-30"},
      {"PRf:NPAG", [](Fixture& fx, Fixture::Employee&) { fx.param("PRf:NPAG", "S"); },
       SkipReason::NotPaidHere, "the parameter \"PRf:NPAG\" is S"},
      {"procedure 1",
       [](Fixture& fx, Fixture::Employee& e) {
         fx.param("RetSemPm1Ps4", "S");
         e.procedure = "1";
       },
       SkipReason::Procedure1, "procedure 1 and \"RetSemPm1Ps4\" is S"},
      {"too few days",
       [](Fixture& fx, Fixture::Employee& e) {
         // Hired on 1 May, the employee has two months of 30 days in the window: 60 days, below
         // the 180 required here.
         fx.param("RteTopDias", "180");
         e.hired = "2026-05-01";
       },
       SkipReason::TooFewDays, "only 60 days of service in the period"},
      {"no income", [](Fixture& fx, Fixture::Employee&) { fx.sql("DELETE FROM ACU"); },
       SkipReason::NoIncome, "no income in the period"},
      {"no months", [](Fixture& fx, Fixture::Employee&) { fx.param("RetSemDenB", "-6"); },
       SkipReason::NoMonths, "no months to divide the income of 48,000,000 by: Denom_1$ is -6"},
      {"inactive", [](Fixture&, Fixture::Employee& e) { e.state = "R"; }, SkipReason::NotSelected,
       "its state ESTADO is 'R'"},
      {"excluded", [](Fixture&, Fixture::Employee& e) { e.indPLiq = "0"; }, SkipReason::NotSelected,
       "excluded from settlements (IND_P_LIQ 0)"},
      {"no UVT", [](Fixture& fx, Fixture::Employee&) { fx.sql("DELETE FROM ESSO"); },
       SkipReason::PeriodError, "no UVT for the year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx;
    company(fx);
    Fixture::Employee e;
    e.code = "E9";
    paid(fx, "E9", 8000000);
    // The place of this call matters. It comes after the company and its income exist, so that a
    // case can replace a parameter or delete rows, and before the employee is stored, so that
    // changes to the record take effect.
    c.setUp(fx, e);
    fx.employee(e);
    Explanation x = explainEmployeeRun(fx.db(), request("E9"));
    // A skipped employee is a valid answer, not a failure: the status stays ok even for the
    // missing UVT, and the reason is carried by the skip field and the text.
    ASSERT_TRUE(x.status.ok()) << x.status.text;
    EXPECT_FALSE(x.calculated);
    EXPECT_EQ(x.skip, c.reason) << x.text;
    EXPECT_NE(x.text.find(c.words), std::string::npos) << x.text;
    // An employee with income but no months is not told as one without income.
    if (c.reason == SkipReason::NoMonths) {
      EXPECT_EQ(x.text.find("no positive income"), std::string::npos) << x.text;
      EXPECT_NE(x.text.find("months to divide by not positive: Denom_1$ is -6"), std::string::npos)
          << x.text;
    }
    EXPECT_TRUE(x.exportLine.empty());
    EXPECT_DOUBLE_EQ(fx.percentOf("E9"), 0);
  }
}

// The caps a preset writes are the caps the run applies: the rules of 2024
// at the 2026 UVT over a year's window.
TEST(ExplainRun, PresetCapsReachTheRun) {
  Fixture fx;
  company(fx);
  // Twelve months to divide by, to match the year's window; the caps below are worked out over
  // these 12.
  fx.param("RetSemDenB", "12");
  fx.param("RetSemPen", "VOLU");
  fx.group("VOLU", "104");
  PresetRequest rules;
  // The law and the year are set apart on purpose: the limits in UVT come from the rules of 2024,
  // their value in pesos from the UVT of 2026.
  rules.conceptCode = "RT01";
  rules.law = 2024;
  rules.year = 2026;
  rules.force = true;  // the fixture's own table class T1 becomes 2020
  ASSERT_TRUE(applyPreset(fx.db(), rules).written);
  Fixture::Employee e;
  e.code = "E5";
  fx.employee(e);
  for (int m = 0; m < 12; ++m) {
    // The twelve months run from June 2025 to May 2026. For m = 6 this gives December 2025, for m
    // = 7 (5 + 7) % 12 + 1 = 1, January 2026.
    int year = m < 7 ? 2025 : 2026, month = (5 + m) % 12 + 1;
    std::string date =
        std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + "-28";
    fx.acu("E5", "001", date, 30000000);
    fx.acu("E5", "101", date, 1200000);
    fx.acu("E5", "103", date, 1200000);
    fx.acu("E5", "104", date, 5000000);  // voluntary pension
  }
  ExplainRequest q = request("E5");
  q.from = dayNumber(2025, 6, 1);
  q.to = dayNumber(2026, 5, 31);
  Explanation x = explainEmployeeRun(fx.db(), q);
  ASSERT_TRUE(x.calculated) << x.text;
  // With the UVT at 52,374, the exempt cap is 790 x 52,374 = 41,375,460, or 3,447,955 a month over
  // 12 months, and the overall cap is 1,340 x 52,374 = 70,181,160. Voluntary pension of 12 x
  // 5,000,000 = 60,000,000 on top of the capped exempt income passes the overall cap, so both caps
  // bind.
  for (const char* part :
       {"cap: 3,447,955 a month x Denom_4$ 12 = 41,375,460",
        "exempt income allowed (SalExcento$): 41,375,460 (the cap bound)",
        "cap TopDedF 1,340 UVT: 70,181,160",
        "overall cap TOPDED$: 70,181,160 (the UVT cap is the lower)",
        "the overall cap bound: the total becomes 70,181,160", "table class 2020, row: rate"})
    EXPECT_NE(x.text.find(part), std::string::npos) << part << "\n" << x.text;
}

TEST(ExplainRun, RefusesAnUnknownEmployeeOrConcept) {
  Fixture fx;
  company(fx);
  Explanation x = explainEmployeeRun(fx.db(), request("NOBODY"));
  EXPECT_EQ(x.status.text, "no employee 'NOBODY' in the table EMP");
  Fixture::Employee e;
  // The employee now exists, so the second refusal can only be about the concept.
  e.code = "E1";
  fx.employee(e);
  ExplainRequest q = request("E1");
  q.conceptCode = "ZZ99";
  EXPECT_NE(explainEmployeeRun(fx.db(), q).status.text.find("unknown policy concept"),
            std::string::npos);
  // A code with a quote reaches the selection as a literal, never as SQL.
  e.code = "O'NEIL";
  fx.employee(e);
  paid(fx, "O'NEIL", 5000000);
  Explanation quoted = explainEmployeeRun(fx.db(), request("O'NEIL"));
  ASSERT_TRUE(quoted.status.ok()) << quoted.status.text;
  EXPECT_TRUE(quoted.calculated) << quoted.text;
}

// The check of the table test below catches the faults of an explanation
// that read figures out of log text, and passes a blank value.
TEST(ExplanationCheck, CatchesLabelsAndPlaceholdersReadAsFigures) {
  // The bad lines have a word or another label where a figure belongs, or a bare "-" or "?" as the
  // value. The good ones show what must not be mistaken for that: a blank value, a minus sign
  // inside a calculation (49.97 x 0.19 = 9.4943), and a "-" within a quoted export line.
  const struct {
    const char* line;
    bool bad;
  } cases[] = {
      {"  new percentage Procedimiento", true},
      {"  a normal run does not update the employee record (RetSinActEMP -, RetSinActEMPOrg -)",
       true},
      {"  salary group entre (RetSemBas)", true},
      {"  per-employee rules: PRf:NPAG CPT:Concepto, RetSemPm1Ps4 A", true},
      {"  income of the period: -", true},
      {"  cap: ? a month", true},
      {"  salary group RetSemBas  from 01.01.2026 to 30.06.2026", false},
      {"  policy months: RetSemDenB 6, RetDen1Prop , calendar Prf:TipCld ", false},
      {"  tax in UVT (Impuesto$): 9.4943 = (144.97 - 95) x 0.19 + 0", false},
      {"  the line: E1|PEREZ|2|2| -|", false},
  };
  // The checker returns the problems it found, so a line counts as bad when that list is not
  // empty.
  for (const auto& c : cases)
    EXPECT_EQ(!testing::explanationProblems(c.line).empty(), c.bad) << c.line;
}

TEST(ExplainRun, EveryEmployeeOfTheDemoCompanyReadsAsFigures) {
  Fixture fx;
  Fixture::Options o = testing::sampleRun(fx);
  // The normal run with the demo's own options must get through its setup first; otherwise the
  // test stops here and does not report a failure for each employee.
  ASSERT_TRUE(fx.run(o).setup.ok());
  testing::expectEveryEmployeeExplained(fx, "the demo company");
}

}  // namespace
}  // namespace srfs4::app

namespace srfs4::app {
namespace {

// The legal basis follows the rules in force in the run's year: the exempt
// share's cap and the 40 % limit of 2018 are not those of 2024.
TEST(ExplainSupport, CitesTheRulesOfTheRunsYear) {
  // Each case lists wording that must appear and wording of other years that must not. The second
  // list is what catches a text that cites the limits of several years at once.
  const struct {
    int year;
    std::vector<const char*> cited;
    std::vector<const char*> notCited;
  } cases[] = {
      {2018,
       {"art. 206 num. 10 (Ley 1819 de 2016): 25 % of labour payments is exempt, at most 240 UVT "
        "a month",
        "art. 336 num. 3 (Ley 1819 de 2016)", "and at most 5,040 UVT a year",
        "art. 383 (Ley 1819 de 2016)"},
       {"790 UVT", "1,340 UVT"}},
      {2023,
       {"at most 790 UVT a year", "art. 336 num. 3 (Ley 2277 de 2022)",
        "art. 383 (Ley 2010 de 2019)"},
       {"240 UVT a month", "5,040 UVT", "1,340 UVT"}},
      {2026, {"at most 790 UVT a year", "and at most 1,340 UVT a year"}, {"240 UVT a month"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    Fixture fx;
    company(fx);
    PresetRequest rules;
    rules.conceptCode = "RT01";
    // Here the rules and the UVT are of the same year, and the 6 months match the January to June
    // window set below.
    rules.law = c.year;
    rules.year = c.year;
    rules.months = 6;
    rules.force = true;
    ASSERT_TRUE(applyPreset(fx.db(), rules).written);
    Fixture::Employee e;
    e.code = "E1";
    // Earlier than the first window, which starts in 2018, so no case has its months cut by the
    // hiring date.
    e.hired = "2015-01-01";
    fx.employee(e);
    const std::string y = std::to_string(c.year);
    for (int m = 1; m <= 6; ++m) fx.acu("E1", "001", y + "-0" + std::to_string(m) + "-28", 9000000);
    ExplainRequest q = request("E1");
    // The plain support text is tested here, not the technical one that request() asks for by
    // default.
    q.technical = false;
    q.from = dayNumber(c.year, 1, 1);
    q.to = dayNumber(c.year, 6, 30);
    Explanation x = explainEmployeeRun(fx.db(), q);
    ASSERT_TRUE(x.calculated) << x.text;
    for (const char* words : c.cited) EXPECT_NE(x.text.find(words), std::string::npos) << words << "\n" << x.text;
    for (const char* words : c.notCited) EXPECT_EQ(x.text.find(words), std::string::npos) << words;
    testing::expectPlainSupport(x, y);
  }
}

}  // namespace
}  // namespace srfs4::app
