// The employee pass over a real database: the period and UVT checks, the
// policy guards, parameter conversions, the trace-flag rules, the selection
// and its filter, the skip rules and the outcomes of the result step.
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/result_sink.h"
#include "core/text.h"
#include "tests/export_text.h"
#include "tests/fixture.h"

namespace srfs4::testing {
namespace {

// ---------------------------------------------------------------------------
// Reading the export file back.

std::string trim(const std::string& s) {
  // Removes blanks and no other white space. The early return covers an empty or all-blank field,
  // where substr() would be given npos and throw.
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// The export line of an employee, split into its fields.
std::optional<std::vector<std::string>> exportRow(const Fixture::Result& res,
                                                  const std::string& code) {
  // The tests read an empty optional as "this employee was not exported".
  return testing::exportRowOf(res.exportText, code);
}

// Matches anywhere in a line, for trace text whose beginning is of no interest to the test.
bool hasLineContaining(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

int countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  // The cast lets the count be compared with plain int literals without a signed/unsigned
  // mismatch.
  return static_cast<int>(linesStarting(lines, prefix).size());
}

// ---------------------------------------------------------------------------
// A company with income enough for a positive withholding percentage.

constexpr double kMonthlySalary = 40'000'000;

// A salary paid on the 15th of every month from June 2025 to November 2026,
// so that a period of January to June, June to May or December to November
// finds six to twelve months of income.
void paySalary(Fixture& fx, const std::string& code) {
  // Month arithmetic from June 2025: i = 0 gives 5 / 12 = 0 and month 6 of 2025, i = 7 gives 12 /
  // 12 = 1 and January 2026, i = 17 gives November 2026.
  for (int i = 0; i < 18; ++i) {
    int year = 2025 + (5 + i) / 12;
    int month = (5 + i) % 12 + 1;
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-15", year, month);
    fx.acu(code, "001", date, kMonthlySalary);
  }
}

// Record and income together. A test that needs an employee without income calls fx.employee()
// alone.
void addEmployee(Fixture& fx, Fixture::Employee e) {
  fx.employee(e);
  paySalary(fx, e.code);
}

// The stored percentage 7.77 is a marker: a test that still finds it after the run knows that the
// record was not updated. The default hire date lies well before the periods used here, and the
// code in the surname tells employees apart in the trace.
Fixture::Employee employee(const std::string& code, const std::string& procedure = "2",
                           const std::string& hired = "2020-01-01") {
  Fixture::Employee e;
  e.code = code;
  e.procedure = procedure;
  e.hired = hired;
  e.percent = 7.77;
  e.surnames = "APELLIDO " + code;
  e.names = "NOMBRE";
  return e;
}

// The fixture's defaults are a web run. The skip and result tables below rely on its period ending
// on 2026-06-30, which their hire dates are chosen around.
Fixture::Options webRun() { return Fixture::Options{}; }

// The options hold just the address of the scripted window, so it must outlive the run.
Fixture::Options interactiveRun(ScriptedUi& ui) {
  Fixture::Options o;
  o.web = false;
  o.ui = &ui;
  return o;
}

// A twelve-month window that starts in June. Rule "E" looks at the month of the start date, so
// here it sets RetSinActEMP to "S".
Fixture::Options juneRun() {
  Fixture::Options o;
  o.from = "2025-06-01";
  o.to = "2026-05-31";
  return o;
}

// The window that starts in December, the one month for which rule "E" sets RetSinActEMP to "N",
// provided it was not already "S".
Fixture::Options decemberRun() {
  Fixture::Options o;
  o.from = "2025-12-01";
  o.to = "2026-11-30";
  return o;
}

// Written by employeeLoop when the selection has been gone through and nobody was calculated. The
// selection statement follows it, which is why tests append that text.
const std::string kNoCalc = "Calculos no realizados - Revise filtrado ";
// Beginning of the timing line; its presence shows that the run reached its normal close even when
// no employee was processed.
const std::string kTiming = " Concepto ";

// ---------------------------------------------------------------------------
// Period and UVT checks.

TEST(EmployeePassRun, UnusablePeriodOrUvtStopsTheRun) {
  // The two flags are independent: a missing date gives no UVT line, while a year without a UVT
  // gives that line and then the same stop as a missing date.
  struct Case {
    const char* id;
    std::string from, to, year;
    bool web;
    bool uvtLine;  // "Tabla ESSO ..." expected
  };
  const Case cases[] = {
      {"web, no start date", "", "2026-06-30", "2026", true, false},
      {"web, no end date", "2026-01-01", "", "2026", true, false},
      {"web, no UVT for the year", "2026-01-01", "2026-06-30", "2031", true, true},
      {"interactive, no start date", "", "2026-06-30", "2026", false, false},
      {"interactive, no UVT for the year", "2026-01-01", "2026-06-30", "2031", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    fx.basicPolicy();
    addEmployee(fx, employee("E1"));
    // Built for all rows but attached in the interactive ones alone; a web row reports through the
    // log.
    ScriptedUi ui;
    Fixture::Options o = c.web ? webRun() : interactiveRun(ui);
    o.from = c.from;
    o.to = c.to;
    o.year = c.year;
    auto res = fx.run(o);
    // An unusable period is not a set-up failure: the run opens well and then stops by itself.
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;

    EXPECT_EQ(hasLineStarting(res.rru, "Tabla ESSO ValorUVT No encontrado , para el AÑO " + c.year),
              c.uvtLine);
    const std::string zarn =
        " ZARN : Fechas para el recalculo MAL DEFINIDAS, ATENCION proceso no continuado";
    // The reason reaches its reader one way or the other: a log line in a web run, a message box
    // in an interactive one, not both.
    EXPECT_EQ(hasLineStarting(res.rru, zarn), c.web);
    if (!c.web) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0],
                "ATENCION proceso no continuado: Fechas para el recalculo MAL DEFINIDAS ");
    }
    // Nobody is selected, so the closing line of the loop is not written;
    // the timing line still is.
    EXPECT_FALSE(hasLineStarting(res.rru, kNoCalc));
    EXPECT_TRUE(hasLineStarting(res.rru, kTiming));
    EXPECT_FALSE(exportRow(res, "E1").has_value());
    EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 7.77);
  }
}

// ---------------------------------------------------------------------------
// Policy guards: without a policy record, or with a tax class that has no
// rows, nobody is processed and the log says why.

TEST(EmployeePassRun, PolicyWithoutTaxRowsStoresNothingAndSaysWhy) {
  // Three ways to have no usable policy. A missing row and an unreadable table end with the same
  // log line; a record whose class has no tax rows gets its own.
  enum Policy { ClassWithoutRows, NoRow, Unreadable };
  const std::string noRows =
      "Tabla de retencion TIM sin filas para la clase PRF:Clase_TImp 'ZZ', ATENCION proceso no "
      "continuado";
  const std::string noRecord =
      "Politica PRF sin registro (SELECT * FROM PRF), ATENCION proceso no continuado";
  struct Case {
    const char* id;
    bool web;
    Policy policy;
    std::string line;
  };
  const Case cases[] = {
      {"web, class without rows", true, ClassWithoutRows, noRows},
      {"interactive, class without rows", false, ClassWithoutRows, noRows},
      {"web, no policy record", true, NoRow, noRecord},
      {"web, policy table unreadable", true, Unreadable, noRecord},
      {"interactive, policy table unreadable", false, Unreadable, noRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    fx.basicPolicy();
    // basicPolicy() has already stored a record, so it goes first. ClassWithoutRows then adds one
    // with class "ZZ", NoRow leaves the table empty and Unreadable drops it.
    fx.sql("DELETE FROM PRF");
    if (c.policy == ClassWithoutRows) fx.policy("ZZ");
    if (c.policy == Unreadable) fx.sql("DROP TABLE PRF");
    addEmployee(fx, employee("E1"));
    ScriptedUi ui;
    auto res = fx.run(c.web ? webRun() : interactiveRun(ui));
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;

    EXPECT_TRUE(hasLineStarting(res.rru, c.line));
    // An unreadable table is reported twice, first as the refused statement and then as the
    // missing record checked above.
    if (c.policy == Unreadable) {
      // The rejected statement: a log line in a web run, a stop message otherwise.
      if (c.web) {
        EXPECT_TRUE(hasLineContaining(res.rru, " prf"));  // the log keeps no trailing blank
      } else {
        // The scripted window lets the run go on here, so the stop about the statement is followed
        // by the message about the policy. The next test answers the other way.
        ASSERT_EQ(ui.stops.size(), 1u);
        EXPECT_NE(ui.stops[0].find(" prf "), std::string::npos);
      }
    }
    if (!c.web) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0], "ATENCION proceso no continuado: " + c.line);
    }
    // This line is written by the pipeline whatever the trace flag, so its absence shows that no
    // employee got as far as the calculation.
    EXPECT_FALSE(hasLineStarting(res.rru, "DEVENGADOS AL FINAL "));
    EXPECT_FALSE(hasLineStarting(res.rru, kNoCalc));
    EXPECT_TRUE(hasLineStarting(res.rru, kTiming));
    EXPECT_FALSE(exportRow(res, "E1").has_value());
    EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 7.77);
    EXPECT_EQ(fx.procedureOf("E1"), "2");
  }
}

TEST(EmployeePassRun, EndingAtThePolicyStopMessageEndsTheRun) {
  Fixture fx;
  fx.basicPolicy();
  fx.sql("DROP TABLE PRF");
  addEmployee(fx, employee("E1"));
  ScriptedUi ui;
  // Answering "end" at the stop closes the run on the spot: no message box, no line about the
  // missing record and not even the timing line.
  ui.stopAnswers = {false};
  auto res = fx.run(interactiveRun(ui));
  EXPECT_EQ(ui.stops.size(), 1u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(hasLineStarting(res.rru, "Politica PRF sin registro"));
  EXPECT_FALSE(hasLineStarting(res.rru, kTiming));
  EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 7.77);
}

// ---------------------------------------------------------------------------
// Parameter conversions, seen through the trace lines that print them.

TEST(EmployeePassRun, ParameterConversions) {
  // One run covers all the conversions, since the values are read back from trace lines and do not
  // disturb one another. RteTopDias, for one, becomes 0, which switches off the minimum-days rule.
  Fixture fx;
  fx.basicPolicy();
  addEmployee(fx, employee("E1"));
  // Without the trace most of the expected lines would not be written.
  fx.param("RetDebug", "1");
  const std::map<std::string, std::string> params = {
      {"PRF:Vrb_Icetex", "12"},          // SHORT, form B
      {"RetVlrUVTDiv", "12.50"},         // REAL, form B
      {"PRF:Vrb_Invest", "x9"},          // not numeric: 0
      {"RetSemPm1Ps4", "Si"},            // 1 character: "S"
      {"RetSinActEMP", "No"},            // 1 character: "N"
      {"RettopProc1", "-5"},             // not positive: 360
      {"PRf:NPAG", "No"},                // 4 characters, padded
      {"RteTopDias", "12abc"},           // not numeric: 0
      {"PrfFechaCorteE", "2026-03-31"},  // a date as its day number
      {"Prf:TipCld", "Comercial"},       // 1 character: "C"
      {"PRF:Vrb_Sld_A", "5"},            // replaces PRF:Vrb_Sld
  };
  for (const auto& [name, value] : params) fx.param(name, value);
  auto res = fx.run();
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;

  // Padding shows in the spacing. "No" for RetSinActEMP is cut to "N" and then widened to four
  // characters in RetSinActEMPOrg, so four blanks stand before RettopProc1. PRf:NPAG keeps "No"
  // plus two blanks.
  const char* expected[] = {
      " PRF:Vrb_Icetex 12 RetVlrUVTDiv 12.5 PRF:Vrb_Invest 0",
      " RetSemPm1Ps4 S EMP:Procedimto 2 RetSinActEMP N RetSinActEMPOrg N    RettopProc1 360",
      " EMP:EMPLEADO E1                   PRf:NPAG No   CPT:Concepto RT01",
      " RteTopDias 0 Prf:TipCld C PrfFechaCorteE 31.03.2026",
      (" PRF:Vrb_Sld 5 PRFVrb_Sld_A 5 PRFVrb_Sld_O 0 PRF:N_Var_Trab 0 PRFN_Var_Trab_A 0 "
       "PRFN_Var_Trab_O 0"),
  };
  // Each text is a stretch of a longer line, hence the search inside the line and not at its
  // beginning.
  for (const char* part : expected) EXPECT_TRUE(hasLineContaining(res.rru, part)) << part;
}

// ---------------------------------------------------------------------------
// Trace-flag rules.

TEST(EmployeePassRun, RetDebugSwitchesTheTrace) {
  struct Case {
    const char* value;
    bool on;
  };
  // The value is read as a number: "1.0" switches the trace on like "1", while "No" does not count
  // as a number and leaves it off.
  const Case cases[] = {{"1", true}, {"No", false}, {"", false}, {"0", false}, {"1.0", true}};
  const std::string header =
      " ------------------INICIA CALCULO SEMESTRAL DE LA RETENCION EN LA FUENTE VERSION 2017 ";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("RetDebug '") + c.value + "'");
    Fixture fx;
    fx.basicPolicy();
    addEmployee(fx, employee("E1"));
    // For the empty value no parameter is stored at all, so that row tests a missing parameter.
    if (*c.value) fx.param("RetDebug", c.value);
    auto res = fx.run();
    // Three lines from three places, the header, the selection and the start of an employee, must
    // follow the same flag.
    EXPECT_EQ(hasLineStarting(res.rru, header), c.on);
    EXPECT_EQ(hasLineStarting(res.rru, " --FILTRADO "), c.on);
    EXPECT_EQ(
        hasLineStarting(res.rru, " ------------------------------------INICIA CALCULO EMPLEADO E1"),
        c.on);
    // The always-written line of the pipeline appears in both cases.
    EXPECT_TRUE(hasLineStarting(res.rru, "DEVENGADOS AL FINAL "));
  }
}

// processEmployee writes its opening line before it clears the flag and sets it again for the
// chosen employee, so that line is one employee late. Moving the flag decision up would change
// which opening lines appear.
TEST(EmployeePassRun, RetDebugEmpTracesOneEmployee) {
  Fixture fx;
  fx.basicPolicy();
  for (const char* code : {"E1", "E2", "E3"}) addEmployee(fx, employee(code));
  fx.param("RetDebugEmp", "E2");
  auto res = fx.run();

  // Set-up lines: the flag is on after the header lines.
  EXPECT_FALSE(hasLineStarting(res.rru, " ------------------INICIA CALCULO SEMESTRAL"));
  EXPECT_TRUE(hasLineStarting(res.rru, " --FILTRADO "));
  // The first lines of an employee follow the flag the previous one left.
  const std::string start = " ------------------------------------INICIA CALCULO EMPLEADO ";
  EXPECT_TRUE(hasLineStarting(res.rru, start + "E1"));   // as the set-up left it
  EXPECT_FALSE(hasLineStarting(res.rru, start + "E2"));  // E1 switched it off
  EXPECT_TRUE(hasLineStarting(res.rru, start + "E3"));   // E2 left it on
  // The employee's own lines: only for E2.
  auto own = linesStarting(res.rru, " ****************Para la Politica SRFS4  Inicia Debug para ");
  // This line comes after the flag is decided, so it is written for the chosen employee alone.
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NE(own[0].find("APELLIDO E2 NOMBRE"), std::string::npos);
}

TEST(EmployeePassRun, SigueMostrandoAnsweredNoEndsTracing) {
  struct Case {
    const char* id;
    std::vector<Ui::Answer> answers;
    // After "No" no further box may appear, so one answer is scripted for two employees; with "OK"
    // there is one box per employee.
    int questions;  // "Sigue Mostrando?" boxes shown
    bool secondTraced;
  };
  const Case cases[] = {
      {"No after the first", {Ui::Answer::No}, 1, false},
      {"OK keeps tracing", {Ui::Answer::Ok, Ui::Answer::Ok}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    fx.basicPolicy();
    addEmployee(fx, employee("E1"));
    addEmployee(fx, employee("E2"));
    fx.param("RetDebug", "1");
    ScriptedUi ui;
    // Set before the run, as the window gives these answers in place of a user.
    ui.messageAnswers = c.answers;
    auto res = fx.run(interactiveRun(ui));
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;

    int questions = 0;
    for (const auto& m : ui.messages)
      if (m.rfind("Sigue Mostrando?: ", 0) == 0) ++questions;
    EXPECT_EQ(questions, c.questions);
    ASSERT_FALSE(ui.messages.empty());
    // The first box is about E1 and already shows a percentage, so the question comes after the
    // calculation.
    EXPECT_EQ(ui.messages[0].rfind("Sigue Mostrando?: E1", 0), 0u) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find(" % "), std::string::npos);
    // The answer ends the trace, not the work: E2 loses its opening line but is exported and
    // updated like E1, as checked below.
    EXPECT_EQ(
        hasLineStarting(res.rru, " ------------------------------------INICIA CALCULO EMPLEADO E2"),
        c.secondTraced);
    // Both employees are still calculated and updated.
    EXPECT_TRUE(exportRow(res, "E2").has_value());
    EXPECT_EQ(fx.procedureOf("E2"), "2");
  }
}

TEST(EmployeePassRun, WebRunWithTracingAsksNothing) {
  Fixture fx;
  fx.basicPolicy();
  addEmployee(fx, employee("E1"));
  fx.param("RetDebug", "1");
  ScriptedUi ui;
  Fixture::Options o = webRun();
  // A window is attached on purpose: the run must stay silent because it is a web run, not because
  // there is nobody to ask.
  o.ui = &ui;
  auto res = fx.run(o);
  EXPECT_TRUE(ui.messages.empty());
  // Proves that tracing was on and the update was reached, so the absence of questions means
  // something.
  EXPECT_TRUE(hasLineStarting(res.rru, " ACTUALIZANDO EMP RetSinActEMP "));
}

// ---------------------------------------------------------------------------
// The selection and its filter.

TEST(EmployeePassRun, SelectionTakesActiveEmployeesAndTheFilter) {
  // E1 meets all the conditions; E2 fails the state, E3 fails IND_P_LIQ, and E4 is active but
  // outside the filter.
  Fixture fx;
  fx.basicPolicy();
  addEmployee(fx, employee("E1"));
  auto inactive = employee("E2");
  inactive.state = "R";
  addEmployee(fx, inactive);
  auto excluded = employee("E3");
  excluded.indPLiq = "0";
  addEmployee(fx, excluded);
  addEmployee(fx, employee("E4"));
  fx.param("RetDebug", "1");
  Fixture::Options o;
  // A filter with OR stays inside the conditions of the selection.
  o.filter = "EMP.EMPLEADO = 'E1' OR EMP.EMPLEADO = 'E2' OR EMP.EMPLEADO = 'E3'";
  auto res = fx.run(o);

  // The parentheses round the filter matter because AND binds tighter than OR: without them the
  // last two alternatives would stand alone and bring in E2 and E3.
  EXPECT_TRUE(hasLineStarting(res.rru,
                              " --FILTRADO SELECT EMP.EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND "
                              "EMP.IND_P_LIQ <> '0' AND (" +
                                  o.filter + ")"));
  EXPECT_TRUE(exportRow(res, "E1").has_value());
  EXPECT_FALSE(exportRow(res, "E2").has_value());
  EXPECT_FALSE(exportRow(res, "E3").has_value());
  EXPECT_FALSE(exportRow(res, "E4").has_value());
  EXPECT_EQ(fx.procedureOf("E1"), "2");
  EXPECT_DOUBLE_EQ(fx.percentOf("E2"), 7.77);
  EXPECT_DOUBLE_EQ(fx.percentOf("E4"), 7.77);
  // The progress line is written for each employee taken from the selection, so a count of 1 shows
  // that the others were not even read and skipped.
  EXPECT_EQ(countStarting(res.rrui, " Procesando el Empleado "), 1);
}

TEST(EmployeePassRun, EmployeeCodeWithAQuote) {
  Fixture fx;
  fx.basicPolicy();
  addEmployee(fx, employee("D'ANGELO"));
  addEmployee(fx, employee("E2"));
  Fixture::Options o;
  // The quote is doubled for SQL here, while the stored code, the progress line and the export
  // carry it once.
  o.filter = "EMP.EMPLEADO = 'D''ANGELO'";
  auto res = fx.run(o);

  EXPECT_TRUE(hasLineStarting(res.rrui, " Procesando el Empleado D'ANGELO"));
  EXPECT_EQ(countStarting(res.rrui, " Procesando el Empleado "), 1);
  auto row = exportRow(res, "D'ANGELO");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(fx.procedureOf("D'ANGELO"), "2");
  // Reading, exporting and updating must all find the same record, so the stored percentage is
  // compared with the exported one.
  EXPECT_DOUBLE_EQ(fx.percentOf("D'ANGELO"), std::stod(trim((*row)[exportColumn("PORC ACTUAL")])));
  EXPECT_DOUBLE_EQ(fx.percentOf("E2"), 7.77);
}

TEST(EmployeePassRun, FilterWithASecondStatementIsRefused) {
  const std::string filter = "1=1; DELETE FROM EMP";
  // The statement as selectionText joins it, with the filter inside its parentheses. The log and
  // the stop message quote it even though it is not run.
  const std::string selection =
      "SELECT EMP.EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0' AND (" +
      filter + ")";
  struct Case {
    const char* id;
    bool web;
    // A web run asks nothing and goes on after the error, so its row carries true.
    bool goOn;  // interactive: answer of the stop message
  };
  const Case cases[] = {
      {"web", true, true},
      {"interactive, continue", false, true},
      {"interactive, end", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    fx.basicPolicy();
    addEmployee(fx, employee("E1"));
    ScriptedUi ui;
    ui.stopAnswers = {c.goOn};
    Fixture::Options o = c.web ? webRun() : interactiveRun(ui);
    o.filter = filter;
    auto res = fx.run(o);

    // The second statement must not have run: the one employee is still in the table.
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP"), "1");
    EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 7.77);
    EXPECT_FALSE(exportRow(res, "E1").has_value());
    if (c.web) {
      // The error line ends with the statement.
      bool found = false;
      // Looks for the error line by its end. The closing line ends with the same statement, so it
      // is ruled out by its beginning; otherwise it would satisfy the test without any error
      // having been logged.
      for (const auto& l : res.rru)
        if (l.size() >= selection.size() &&
            l.compare(l.size() - selection.size(), selection.size(), selection) == 0 &&
            l.rfind(kNoCalc, 0) != 0)
          found = true;
      EXPECT_TRUE(found);
    } else {
      ASSERT_EQ(ui.stops.size(), 1u);
      EXPECT_NE(ui.stops[0].find(selection), std::string::npos);
    }
    // After a refusal that is let through, employeeLoop finds nobody calculated and still writes
    // the closing line. Choosing to end returns before it.
    EXPECT_EQ(hasLineStarting(res.rru, kNoCalc + selection), c.goOn);
  }
}

// A filter that closes the selection's parentheses and opens its own would
// reach retired and excluded employees: it must be a condition by itself.
TEST(EmployeePassRun, FilterThatLeavesItsParenthesesIsRefused) {
  // Each text closes a parenthesis it did not open. Joined to the selection, "0) OR (1" would read
  // "AND (0) OR (1)", balanced and true for any row, so the filter has to be judged alone, before
  // it is joined.
  const char* filters[] = {
      "0) OR (1",
      "0) OR EMP.ESTADO <> ' ' OR (1",
      "0) UNION SELECT EMP.EMPLEADO FROM EMP WHERE (1",
      "0) UNION SELECT EMPLEADO FROM EMP --",
  };
  for (const char* filter : filters) {
    SCOPED_TRACE(filter);
    Fixture fx;
    fx.basicPolicy();
    addEmployee(fx, employee("E1"));
    auto retired = employee("E2");
    retired.state = "R";
    addEmployee(fx, retired);
    auto excluded = employee("E3");
    excluded.indPLiq = "0";
    addEmployee(fx, excluded);
    Fixture::Options o;
    o.filter = filter;
    auto res = fx.run(o);
    EXPECT_EQ(res.calculated, 0);
    // E1 is checked too: a refused filter selects nobody, including those the plain selection
    // would take.
    for (const char* code : {"E1", "E2", "E3"}) EXPECT_DOUBLE_EQ(fx.percentOf(code), 7.77) << code;
    // The reason must be in the log, so that an empty run is not mistaken for a filter that
    // matched nobody.
    bool said = false;
    for (const auto& l : res.rru)
      said = said || l.find("the filter is not one condition on EMP") != std::string::npos;
    EXPECT_TRUE(said);
  }
  // A condition that is whole by itself still selects.
  Fixture fx;
  // This filter also starts and ends with a parenthesis and has an OR between, so the refusal
  // cannot rest on those signs. E2 does not exist here, which leaves one employee calculated.
  fx.basicPolicy();
  addEmployee(fx, employee("E1"));
  Fixture::Options o;
  o.filter = "(EMP.EMPLEADO = 'E1') OR (EMP.EMPLEADO = 'E2')";
  EXPECT_EQ(fx.run(o).calculated, 1);
}

TEST(EmployeePassRun, NobodySelectedWritesTheClosingLineOnce) {
  Fixture fx;
  fx.basicPolicy();
  addEmployee(fx, employee("E1"));
  Fixture::Options o;
  // A valid filter without matches: the loop body never runs, the counter stays at 0 and the
  // closing line is written once, after the loop.
  o.filter = "EMP.EMPLEADO = 'NOBODY'";
  auto res = fx.run(o);
  EXPECT_EQ(countStarting(res.rru, kNoCalc), 1);
  EXPECT_TRUE(hasLineStarting(res.rru, kNoCalc + "SELECT EMP.EMPLEADO FROM EMP WHERE"));
}

// The name printed and exported: surnames, a blank and given names, cut at
// 30 characters (never inside a character) and left-aligned.
TEST(EmployeePassRun, NameIsCutAtThirtyCharacters) {
  struct Case {
    const char* code;
    std::string surnames, names, exported;
  };
  // In the first row the surnames take 24 characters, the blank makes 25 and JOSÉ 29, so the cut
  // at 30 falls on the blank before ÁNGEL. Counted in UTF-8 bytes it would fall inside JOSÉ. The
  // second row has no surnames, and the joining blank must not stay in front of ANA.
  const Case cases[] = {
      {"E1", "MUÑOZ CASTAÑEDA PEÑALOSA", "JOSÉ ÁNGEL", "MUÑOZ CASTAÑEDA PEÑALOSA JOSÉ"},
      {"E2", "", "ANA", "ANA"},
      {"E3", "PEREZ", "ANA", "PEREZ ANA"},
  };
  Fixture fx;
  fx.basicPolicy();
  for (const Case& c : cases) {
    auto e = employee(c.code);
    e.surnames = c.surnames;
    e.names = c.names;
    addEmployee(fx, e);
  }
  auto res = fx.run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto row = exportRow(res, c.code);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ((*row)[exportColumn("NOMBRE")], c.exported);
  }
}

// ---------------------------------------------------------------------------
// Skip rules: a skipped employee is neither exported nor updated.

TEST(EmployeePassRun, SkipRules) {
  // An earlier employment period, used when Ret:VerEMR is "S". One that reaches the current hire
  // date lifts the rule about being hired on the last day; one that ended before does not.
  struct History {
    std::string hired, retired;
  };
  struct Case {
    const char* id;
    Fixture::Employee e;
    std::map<std::string, std::string> params;
    Fixture::Options options;
    std::vector<History> history;
    bool calculated;
    std::vector<std::string> lines;  // expected line beginnings (trace on)
  };
  // Days are counted in months of 30: 1 April to 30 June gives 90, below the minimum of 180, and 1
  // January to 30 June gives exactly 180, which is enough because the rule asks for fewer.
  std::vector<Case> cases = {
      {"hired on the last day", employee("E1", "2", "2026-06-30"), {}, webRun(), {}, false, {}},
      {"hired on the last day, earlier period reaching the hire date",
       employee("E1", "2", "2026-06-30"),
       {{"Ret:VerEMR", "S"}},
       webRun(),
       {{"2025-01-01", "2026-06-30"}},
       true,
       {}},
      {"hired on the last day, earlier period ended before",
       employee("E1", "2", "2026-06-30"),
       {{"Ret:VerEMR", "S"}},
       webRun(),
       {{"2024-01-01", "2025-12-31"}},
       false,
       {}},
      {"procedure 1 with S",
       employee("E1", "1"),
       {{"RetSemPm1Ps4", "S"}},
       webRun(),
       {},
       false,
       {" VAKIDACION Empleado E1 EMP:Procedimto 1 RetSinActEMP N el emp esta en procedimiento 1 "
        "Y RetSemPm1Ps4 S dice que es solo para dos"}},
      {"calculated elsewhere (PRf:NPAG S)",
       employee("E1"),
       {{"PRf:NPAG", "S"}},
       webRun(),
       {},
       false,
       {" EMP:EMPLEADO E1                   PRf:NPAG S    CPT:Concepto RT01",
        " Calculo lo realizado por Npag S"}},
      {"RteTopDias 180, hired three months before the end",
       employee("E1", "2", "2026-04-01"),
       {{"RteTopDias", "180"}},
       webRun(),
       {},
       false,
       {" Dias Laborados 90 Tope en dias 180 EMP:F_ANTIGUEDAD 01.04.2026 F_I$ 01.04.2026"}},
      {"RteTopDias 180, hired at the start",
       employee("E1", "2", "2026-01-01"),
       {{"RteTopDias", "180"}},
       webRun(),
       {},
       true,
       {" Dias Laborados 180 Tope en dias 180"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    fx.basicPolicy();
    addEmployee(fx, c.e);
    // Stored for all rows that list a period, but read by the run only with Ret:VerEMR set to "S".
    for (const auto& h : c.history) fx.history(c.e.code, h.hired, h.retired);
    fx.param("RetDebug", "1");
    // Fixed for all rows: "S" or "V" would hold back the update of the calculated rows, and the
    // procedure-1 trace line is compared with this value in it.
    fx.param("RetSinActEMP", "N");
    for (const auto& [name, value] : c.params) fx.param(name, value);
    auto res = fx.run(c.options);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;

    EXPECT_EQ(exportRow(res, c.e.code).has_value(), c.calculated);
    // With a single employee in the company, a skip and the closing line go together.
    EXPECT_EQ(hasLineStarting(res.rru, kNoCalc), !c.calculated);
    if (c.calculated) {
      EXPECT_EQ(fx.procedureOf(c.e.code), "2");
    } else {
      EXPECT_DOUBLE_EQ(fx.percentOf(c.e.code), 7.77);
      EXPECT_EQ(fx.procedureOf(c.e.code), c.e.procedure);
      // All these skips happen before the pipeline, so its always-written line must be missing as
      // well.
      EXPECT_FALSE(hasLineStarting(res.rru, "DEVENGADOS AL FINAL "));
    }
    for (const auto& l : c.lines) EXPECT_TRUE(hasLineStarting(res.rru, l)) << l;
  }
}

// ---------------------------------------------------------------------------
// The outcomes of the result step, one run per row. Each run also holds a
// control employee in procedure 2 with the same income, whose shown
// percentage is the "computed" one.

TEST(EmployeePassRun, ResultOutcomes) {
  // What the export shows is tested apart from what is stored: a percentage can be shown and yet
  // not written to the record.
  enum Shown { Computed, Zero };
  struct Case {
    const char* id;
    std::string procedure;
    std::string rule;    // RetSemPm1Ps4 ("" = the default text "No")
    std::string sinAct;  // RetSinActEMP
    std::string hired;
    Fixture::Options options;
    Shown shown;
    std::string procShown;
    bool updated;
  };
  // The rules act by changing RetSinActEMP. "C" makes it "V" (shown, not stored), "N" makes it "S"
  // (shown as 0), "X" leaves "N", so the record is updated. For "A", hired on 2025-07-02 is 359
  // days, under the default limit of 360, and gives "S"; one day earlier gives "N". An "S" given
  // as the parameter still holds back the update after "A" turns it to "N"; the value as read
  // stays in RetSinActEMPOrg.
  const Case cases[] = {
      {"procedure 2", "2", "A", "N", "2020-01-01", webRun(), Computed, "2", true},
      {"procedure 2, RetSinActEMP S", "2", "A", "S", "2020-01-01", webRun(), Computed, "2", false},
      {"procedure 2, RetSinActEMP V", "2", "A", "V", "2020-01-01", webRun(), Computed, "2", false},
      {"procedure 1, C", "1", "C", "N", "2020-01-01", webRun(), Computed, "1", false},
      {"procedure 1, N", "1", "N", "N", "2020-01-01", webRun(), Zero, "1", false},
      {"procedure 1, default No", "1", "", "N", "2020-01-01", webRun(), Zero, "1", false},
      {"procedure 1, A, 359 days", "1", "A", "N", "2025-07-02", webRun(), Zero, "1", false},
      {"procedure 1, A, 360 days", "1", "A", "N", "2025-07-01", webRun(), Computed, "2", true},
      {"procedure 1, A, 360 days, RetSinActEMP S", "1", "A", "S", "2025-07-01", webRun(), Computed,
       "2", false},
      {"procedure 1, E, December", "1", "E", "N", "2020-01-01", decemberRun(), Computed, "2", true},
      {"procedure 1, E, December, RetSinActEMP S", "1", "E", "S", "2020-01-01", decemberRun(),
       Computed, "2", false},
      {"procedure 1, E, June", "1", "E", "N", "2020-01-01", juneRun(), Computed, "1", false},
      {"procedure 1, other rule", "1", "X", "N", "2020-01-01", webRun(), Computed, "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    fx.basicPolicy();
    // The parameters apply to the whole run, but the procedure-1 rules pass over this employee, so
    // its percentage is the plain result for the same income.
    addEmployee(fx, employee("C0"));
    addEmployee(fx, employee("E1", c.procedure, c.hired));
    // The default text "No" is cut to its first character and so acts as rule "N".
    fx.param("RetSemPm1Ps4", c.rule.empty() ? "No" : c.rule);
    fx.param("RetSinActEMP", c.sinAct);
    auto res = fx.run(c.options);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;

    auto control = exportRow(res, "C0");
    auto row = exportRow(res, "E1");
    ASSERT_TRUE(control.has_value());
    ASSERT_TRUE(row.has_value());
    double computed = std::stod(trim((*control)[exportColumn("PORC ACTUAL")]));
    // A computed percentage of 0 would make the Computed and Zero rows impossible to tell apart.
    ASSERT_GT(computed, 0);
    double shown = std::stod(trim((*row)[exportColumn("PORC ACTUAL")]));
    EXPECT_DOUBLE_EQ(shown, c.shown == Computed ? computed : 0.0);
    EXPECT_EQ(trim((*row)[exportColumn("PRO ACTUAL")]), c.procShown);
    if (c.updated) {
      EXPECT_DOUBLE_EQ(fx.percentOf("E1"), shown);
      // An update writes procedure 2 whatever the export shows: under rule "X" procedure 1 is
      // shown and 2 is stored.
      EXPECT_EQ(fx.procedureOf("E1"), "2");
    } else {
      EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 7.77);
      EXPECT_EQ(fx.procedureOf("E1"), c.procedure);
    }
  }
}

// ---------------------------------------------------------------------------
// What the pass hands to the run's sinks: each calculated employee as shown
// (before its record is updated), then every employee read with how it ended.

TEST(EmployeePassRun, SinksAreToldEveryEmployeeRead) {
  struct Recording : ResultSink {
    // Both callbacks write to one list, so the comparison also checks the order in which they
    // arrive.
    std::vector<std::string> told;
    // Called while the employee is being worked on. If it came after the update, " already
    // updated" would appear and the comparison would fail.
    void calculated(const srfs4::Run& r) override {
      told.push_back("calculated " + clip(r.EMP.EMPLEADO) + " shown procedure " +
                     r.LOC.PROCEDIMTO2 + (r.decisions.updated ? " already updated" : ""));
    }
    // Called once the employee is over, skipped or not. A skip rule other than the two expected
    // here turns into " another rule" and fails the comparison.
    void finished(const EmployeeOutcome& o) override {
      std::string skip = o.skip == SkipRule::HiredAfter ? " hired after"
                         : o.skip == SkipRule::NoIncome ? " no income"
                         : o.skip == SkipRule::None     ? ""
                                                        : " another rule";
      told.push_back("finished " + clip(o.run.EMP.EMPLEADO) +
                     (o.calculated ? " calculated" : " not calculated") + skip +
                     (o.updated ? " updated" : ""));
    }
  } sink;
  Fixture fx;
  fx.basicPolicy();
  addEmployee(fx, employee("E1"));                     // calculated and updated
  addEmployee(fx, employee("E2", "1"));                // procedure 1, rule C: not updated
  addEmployee(fx, employee("E3", "2", "2026-06-30"));  // hired on the last day
  // Stored without addEmployee, so there are no payments and the employee stops for lack of
  // income.
  fx.employee(employee("E4"));                         // no income
  // Set for the run, but it touches E2 alone, the one in procedure 1: RetSinActEMP becomes "V",
  // and E2 is calculated without being updated.
  fx.param("RetSemPm1Ps4", "C");
  fx.param("RetSinActEMP", "N");
  Fixture::Options o;
  o.sink = &sink;
  auto res = fx.run(o);
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  // Skipped employees have a "finished" entry and no "calculated" one, so a sink cannot count on
  // the calls coming in pairs.
  EXPECT_EQ(sink.told, (std::vector<std::string>{
                           "calculated E1 shown procedure 2",
                           "finished E1 calculated updated",
                           "calculated E2 shown procedure 1",
                           "finished E2 calculated",
                           "finished E3 not calculated hired after",
                           "finished E4 not calculated no income",
                       }));
}

TEST(EmployeePassRun, ExplanationRunUpdatesNobody) {
  Fixture fx;
  fx.basicPolicy();
  addEmployee(fx, employee("E1", "1"));
  fx.param("RetDebug", "1");
  // Rule "X" with RetSinActEMP "N" is a combination that does update in ResultOutcomes, so the
  // unchanged record here is due to the explain option.
  fx.param("RetSemPm1Ps4", "X");
  fx.param("RetSinActEMP", "N");
  Fixture::Options o;
  o.explain = true;
  auto res = fx.run(o);
  // The run goes as far as the update, which is not written.
  EXPECT_TRUE(hasLineStarting(res.rru, " ACTUALIZANDO EMP RetSinActEMP "));
  EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 7.77);
  EXPECT_EQ(fx.procedureOf("E1"), "1");
}

}  // namespace
}  // namespace srfs4::testing
