// Golden end-to-end cases: a small company is written into the host tables, a
// whole run of SRFS4 goes over it, and the export file is compared byte
// for byte with the text worked out by hand in the comments, together with
// the stored percentages, procedures and the health variable.
//
// Each case is a function over a Fixture, so that the same case can run over
// any database the fixture opens; nothing here depends on the SQL dialect.
//
// Figures common to every case (basicPolicy): UVT 2026 = 52,374; table of
// art. 383 from 2020 on in class T1; exempt share 25 % (PRF.EXN_SEM);
// voluntary cap 30 % (PRF.PRC_OBL); every other parameter undefined, so its
// default applies: overall cap 40 % and 5,040 UVT, voluntary 3,800 UVT,
// exempt 240 UVT a month times Denom_4$.
//
// Pictures: "n15"/"n12"/"n13" round to whole units, "n13.2"/"n7.2" to cents,
// half away from zero; the export re-formats each text with its own output
// picture (right-aligned, commas), so a column holds the rounded figure.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "core/text.h"
#include "setup/config_check.h"
#include "tests/explanation_check.h"
#include "tests/export_text.h"
#include "tests/fixture.h"

namespace srfs4::testing {
namespace {

constexpr const char* kHeader =
    "EMPLEADO|NOMBRE|PRO ANTERIOR|PRO ACTUAL|PORC ANTERIOR|PORC ACTUAL|BASE TOTAL DEV|"
    "DED. SIN TOPE|DED. CON TOPE|SALUD OBLIGATORIA|DED INVESTIGACION|DED. VIVIENDA|DED. SALUD|"
    "DED. DEPENDIENTE|DED. ICETEX|BASE |SAL EXCENTO|TOTAL DEDUCCIONES|TOPE DEDUCCIONES|"
    "TOTAL DED. FINAL|BASE GRAVABLE|BASE MES|BASE UVT|F. ANTIGUEDAD|DIV DEV|\r\n";

// One expected export line. The figures are written as the pictures show
// them (commas, decimals); `right` only places them in their column width.
struct Line {
  std::string employee, name, procBefore, procAfter;
  std::string pctBefore, pctAfter;                                                   // n5.2
  std::string income, mandatory, voluntary, health;                                  // n15
  std::string research, housing, prepaid, dependents, icetex;                        // n13
  std::string baseBefore, exempt, totalDed, cap, totalFinal, taxable, monthly, uvt;  // n15
  std::string hired;                                                                 // d6.
  std::string months;                                                                // n5.2
};

std::string right(std::size_t width, const std::string& text) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The Line's figures under the titles of the export's columns, with the
// width each is right-aligned in (0: a text, written as it is).
struct Field {
  const char* title;
  std::string Line::*value;
  std::size_t width;
};
constexpr Field kFields[] = {
    {"EMPLEADO", &Line::employee, 0},
    {"NOMBRE", &Line::name, 0},
    {"PRO ANTERIOR", &Line::procBefore, 0},
    {"PRO ACTUAL", &Line::procAfter, 0},
    {"PORC ANTERIOR", &Line::pctBefore, 5},
    {"PORC ACTUAL", &Line::pctAfter, 5},
    {"BASE TOTAL DEV", &Line::income, 15},
    {"DED. SIN TOPE", &Line::mandatory, 15},
    {"DED. CON TOPE", &Line::voluntary, 15},
    {"SALUD OBLIGATORIA", &Line::health, 15},
    {"DED INVESTIGACION", &Line::research, 13},
    {"DED. VIVIENDA", &Line::housing, 13},
    {"DED. SALUD", &Line::prepaid, 13},
    {"DED. DEPENDIENTE", &Line::dependents, 13},
    {"DED. ICETEX", &Line::icetex, 13},
    {"BASE", &Line::baseBefore, 15},
    {"SAL EXCENTO", &Line::exempt, 15},
    {"TOTAL DEDUCCIONES", &Line::totalDed, 15},
    {"TOPE DEDUCCIONES", &Line::cap, 15},
    {"TOTAL DED. FINAL", &Line::totalFinal, 15},
    {"BASE GRAVABLE", &Line::taxable, 15},
    {"BASE MES", &Line::monthly, 15},
    {"BASE UVT", &Line::uvt, 15},
    {"F. ANTIGUEDAD", &Line::hired, 0},
    {"DIV DEV", &Line::months, 5},
};

// The expected line, its fields in the order of the export's columns, each
// found by the column's title.
std::string exportLine(const Line& l) {
  std::string s;
  for (const ExportColumn& column : exportColumns()) {
    const Field* f = nullptr;
    for (const Field& candidate : kFields)
      if (columnOf(candidate.title) == columnOf(column.title)) f = &candidate;
    if (f == nullptr) {
      ADD_FAILURE() << "no expected figure for the export column " << column.title;
      s += "|";
      continue;
    }
    s += right(f->width, l.*(f->value)) + "|";
  }
  return s + "\r\n";
}

std::string exportText(const std::vector<Line>& lines) {
  std::string s = kHeader;
  for (const Line& l : lines) s += exportLine(l);
  return s;
}

// Salary (or any concept) paid on the same day of each month of a list.
void monthly(Fixture& fx, const std::string& employee, const std::string& conceptCode,
             const std::vector<std::string>& dates, double amount) {
  for (const std::string& d : dates) fx.acu(employee, conceptCode, d, amount);
}

const std::vector<std::string> kJanToJun = {"2026-01-15", "2026-02-15", "2026-03-15",
                                            "2026-04-15", "2026-05-15", "2026-06-15"};

// Every golden company is a sound set-up: the configuration check that a run
// makes first finds no error in it.
void expectNoSetupError(Fixture& fx, const Fixture::Options& o) {
  CheckRequest rq;
  rq.conceptCode = o.conceptCode;
  rq.from = parseIsoDate(o.from).value_or(0);
  rq.to = parseIsoDate(o.to).value_or(0);
  rq.year = o.year;
  const CheckResult check = checkConfiguration(fx.db(), rq, Lang::english());
  EXPECT_EQ(check.failure, "");
  for (const Finding& f : check.findings) EXPECT_NE(f.severity, Severity::Error) << f.problem;
}

Fixture::Result runOk(Fixture& fx, const Fixture::Options& o = {}) {
  expectNoSetupError(fx, o);
  Fixture::Result res = fx.run(o);
  EXPECT_TRUE(res.setup.ok()) << res.setup.text;
  return res;
}

// ---------------------------------------------------------------------------
// Case 1a: salary only, six months (RetSemDenB 6), period 01.01.2026 to
// 30.06.2026.
//
// E001, hired 2020 (Denom_1$ = Denom_2$ = Denom_4$ = 6), 10,123,456.78 a
// month, current percentage 5.50:
//   LOC:BASEVLR = 6 x 10,123,456.78 = 60,740,740.68; no bonus, no pension.
//   Rpt:BaseExc (n15) = 60,740,741; SalExcento$ = 25 % = 15,185,185.25;
//   cap 240 x 52,374 x 6 = 75,418,560 does not bind.
//   RPT:SALARIO 60,740,740.68; RPT:SLR_EXN 15,185,185.25.
//   BASE (RPT:BASE_GRAVA) = 60,740,740.68 -> n15 60,740,741.
//   RPT:TOTALDEDUC = 15,185,185.25 -> n15 15,185,185 (= DEDTOTAL).
//   TOPDED$ = 40 % x 60,740,740.68 = 24,296,296.272 (5,040 UVT =
//   263,964,960 does not bind) -> 24,296,296; the total stays.
//   RPT:BASE_GRAV = 60,740,740.68 - 15,185,185 = 45,555,555.68 -> 45,555,556.
//   BASE MES = 45,555,556 / 6 = 7,592,592.67 -> 7,592,593.
//   Base in UVT = 7,592,592.666.. / 52,374 = 144.9687 -> 144.97 (row 95-150,
//   19 %): tax = (144.97 - 95) x 0.19 = 9.4943 UVT; 9.4943 / 144.97 x 100 =
//   6.549 -> 6.55. BASE UVT column: 144.97 -> n15 145.
//
// E002, hired 2020, 25,000,000 a month: the income of the period passes
// 99,999,999.99 and must come out whole. Name of 35 characters, cut at 30.
//   LOC:BASEVLR = 150,000,000; exempt 37,500,000 (cap 75,418,560 does not
//   bind); total 37,500,000; TOPDED$ = 60,000,000; base 112,500,000;
//   month 18,750,000; UVT 18,750,000 / 52,374 = 358.0020 -> 358.00 (row
//   150-360, 28 % over 150 plus 10): tax = 208 x 0.28 + 10 = 68.24;
//   68.24 / 358 x 100 = 19.0615 -> 19.06.
//
// E003, hired 01.04.2026 (inside the period), 3,000,000 a month, current
// percentage 3.50:
//   360-day count 01.04.2026 to 30.06.2026 = 2 x 30 + 29 + 1 = 90 days;
//   blank RetDen1Prop: every denominator = 90 / 30 = 3; DIV DEV 3.00.
//   Window from the hire date: 3 x 3,000,000 = 9,000,000 (the March payment
//   lies before the hire date and is not counted).
//   Exempt 2,250,000 (cap 240 x 52,374 x 3 = 37,709,280); TOPDED$ 3,600,000;
//   base 6,750,000; month 2,250,000; UVT 42.9602 -> 42.96, row 0-95, 0 %:
//   the new percentage is 0.00 and it is stored.
void caseSalaryOnlySixMonths(Fixture& fx, bool web) {
  fx.basicPolicy();
  Fixture::Employee e1;
  e1.code = "E001";
  e1.percent = 5.5;
  fx.employee(e1);
  monthly(fx, "E001", "001", kJanToJun, 10123456.78);

  Fixture::Employee e2;
  e2.code = "E002";
  e2.surnames = "RODRIGUEZ VILLANUEVA";
  e2.names = "MARIA FERNANDA";
  fx.employee(e2);
  monthly(fx, "E002", "001", kJanToJun, 25000000);

  Fixture::Employee e3;
  e3.code = "E003";
  e3.surnames = "DIAZ";
  e3.names = "LUIS";
  e3.hired = "2026-04-01";
  e3.percent = 3.5;
  fx.employee(e3);
  monthly(fx, "E003", "001", {"2026-03-15", "2026-04-15", "2026-05-15", "2026-06-15"}, 3000000);

  Fixture::Options o;
  o.web = web;  // an interactive run to "Archivo" writes the same file
  Fixture::Result res = runOk(fx, o);

  const std::vector<Line> expected = {
      {"E001",       "PEREZ GOMEZ ANA",
       "2",          "2",
       "5.50",       "6.55",
       "60,740,741", "0",
       "0",          "0",
       "0",          "0",
       "0",          "0",
       "0",          "60,740,741",
       "15,185,185", "15,185,185",
       "24,296,296", "15,185,185",
       "45,555,556", "7,592,593",
       "145",        "01.01.2020",
       "6.00"},
      {"E002",        "RODRIGUEZ VILLANUEVA MARIA FER",
       "2",           "2",
       "0.00",        "19.06",
       "150,000,000", "0",
       "0",           "0",
       "0",           "0",
       "0",           "0",
       "0",           "150,000,000",
       "37,500,000",  "37,500,000",
       "60,000,000",  "37,500,000",
       "112,500,000", "18,750,000",
       "358",         "01.01.2020",
       "6.00"},
      {"E003",      "DIAZ LUIS", "2",          "2",         "3.50",      "0.00",      "9,000,000",
       "0",         "0",         "0",          "0",         "0",         "0",         "0",
       "0",         "9,000,000", "2,250,000",  "2,250,000", "3,600,000", "2,250,000", "6,750,000",
       "2,250,000", "43",        "01.04.2026", "3.00"},
  };
  expectSameExport(res.exportText, exportText(expected));

  // The income after the bonus deduction, one always-written line each.
  EXPECT_EQ(
      linesStarting(res.rru, "DEVENGADOS AL FINAL "),
      (std::vector<std::string>{"DEVENGADOS AL FINAL 60740740.68", "DEVENGADOS AL FINAL 150000000",
                                "DEVENGADOS AL FINAL 9000000"}));

  EXPECT_DOUBLE_EQ(fx.percentOf("E001"), 6.55);
  EXPECT_DOUBLE_EQ(fx.percentOf("E002"), 19.06);
  EXPECT_DOUBLE_EQ(fx.percentOf("E003"), 0.0);
  for (const char* code : {"E001", "E002", "E003"}) EXPECT_EQ(fx.procedureOf(code), "2") << code;
}

// ---------------------------------------------------------------------------
// Case 1b: a thirteen-month policy (RetSemDenB 13) over twelve months of pay,
// 01.06.2025 to 31.05.2026 (UVT of 2026).
//
// E030, hired 2020, 8,000,000 a month for 12 months plus two service bonuses
// (prima) of 4,000,000 in the salary group: 104,000,000.
//   Denom_1$ = Denom_2$ = Denom_4$ = 13; DIV DEV 13.00.
//   Exempt 25 % = 26,000,000 (cap 240 x 52,374 x 13 = 163,406,880);
//   TOPDED$ = 40 % = 41,600,000; base 104,000,000 - 26,000,000 = 78,000,000;
//   month 78,000,000 / 13 = 6,000,000; UVT 6,000,000 / 52,374 = 114.5606 ->
//   114.56 (19 % row): tax = 19.56 x 0.19 = 3.7164; 3.7164 / 114.56 x 100 =
//   3.2441 -> 3.24. BASE UVT 115.
void caseThirteenMonthPolicy(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetSemDenB", "13");
  fx.group("SALA", "002");  // prima
  Fixture::Employee e;
  e.code = "E030";
  e.surnames = "CASTRO";
  e.names = "PEDRO";
  fx.employee(e);
  monthly(fx, "E030", "001",
          {"2025-06-28", "2025-07-28", "2025-08-28", "2025-09-28", "2025-10-28", "2025-11-28",
           "2025-12-28", "2026-01-28", "2026-02-28", "2026-03-28", "2026-04-28", "2026-05-28"},
          8000000);
  monthly(fx, "E030", "002", {"2025-06-28", "2025-12-20"}, 4000000);

  Fixture::Options o;
  o.from = "2025-06-01";
  o.to = "2026-05-31";
  Fixture::Result res = runOk(fx, o);

  expectSameExport(res.exportText, exportText({{"E030",        "CASTRO PEDRO",
                                                "2",           "2",
                                                "0.00",        "3.24",
                                                "104,000,000", "0",
                                                "0",           "0",
                                                "0",           "0",
                                                "0",           "0",
                                                "0",           "104,000,000",
                                                "26,000,000",  "26,000,000",
                                                "41,600,000",  "26,000,000",
                                                "78,000,000",  "6,000,000",
                                                "115",         "01.01.2020",
                                                "13.00"}}));
  EXPECT_DOUBLE_EQ(fx.percentOf("E030"), 3.24);
  EXPECT_EQ(fx.procedureOf("E030"), "2");
}

// ---------------------------------------------------------------------------
// Case 2: contributions, caps, exempt income and a food bonus, run first
// without and then with the exempt cut date PrfFechaCorteE.
//
// E010, hired 2020, six months (Denom 6) of 12,000,000 salary (concept 001)
// and 2,500,000 food bonus (concept 050); both in the salary group SALA.
//   Bonus (RetAgTik TIKE = 050; base group BTIK = 001): bonus 15,000,000;
//   wBaseTIK$ = 72,000,000 (not integral); DivisorTiket$ = Denom_1$ = 6;
//   base cap 310 x 6 x 52,374 = 97,415,640, not passed; bonus cap
//   41 x 6 x 52,374 = 12,884,004 -> wDedTIK$ = 12,884,004.
//   LOC:BASEVLR = 72,000,000 + 15,000,000 - 12,884,004 = 74,115,996.
//   Mandatory pension (RetDed_STP APOB = 101), 600,000 paid on the 15th of
//   each month from December 2025 to June 2026, window Prf:FechainiST
//   01.12.2025 to Prf:FechafinST 31.05.2026: six payments = 3,600,000.
//   Voluntary pension (RetSemPen APVO = 201), 4,000,000 a month:
//   24,000,000; 30 % cap = 0.30 x 74,115,996 = 22,234,798.8 binds.
//   Exempt parameter RetTopeExn 15,000 (x 100 = 1,500,000 a month).
//
// Run A, no cut date (current percentage 4.00):
//   3,800 UVT = 199,021,200 does not bind: wDedObl$ = 22,234,798.8 -> DED.
//   CON TOPE 22,234,799.
//   Rpt:BaseExc = 74,115,996 - 22,234,798.8 - 3,600,000 = 48,281,197.2 ->
//   48,281,197; 25 % = 12,070,299.25; cap 1,500,000 x 6 = 9,000,000 binds.
//   BASE = 74,115,996 - 22,234,799 - 3,600,000 = 48,281,197.
//   Total = 22,234,799 + 9,000,000 = 31,234,799.
//   w_Base_Vorg$ = 74,115,996 - 3,600,000 = 70,515,996; TOPDED$ = 40 % =
//   28,206,398.4 (5,040 UVT does not bind) -> the total falls to 28,206,398.
//   Base 70,515,996 - 28,206,398 = 42,309,598; month 7,051,599.67 ->
//   7,051,600; UVT 134.6393 -> 134.64 (19 %): 39.64 x 0.19 = 7.5316;
//   7.5316 / 134.64 x 100 = 5.5939 -> 5.59.
//
// Run B, PrfFechaCorteE 31.03.2026, Ret:TopDed 20,000,000, Ret:TopDedF
// 25,000,000 (the caps in money replace the UVT caps); the previous
// percentage is now run A's 5.59:
//   wDedObl$ = 22,234,798.8 lowered to 20,000,000.
//   Rpt:BaseExc = 74,115,996 - 20,000,000 - 3,600,000 = 50,515,996;
//   25 % = 12,628,999. Split cap (RetTopeExn is not used on this path):
//   days 01.01.2026 to 31.03.2026 = 2 x 30 + 30 + 1 = 91; months 3.0333..;
//   DenomExc1$ = 3.0333.. x 6 / 12 = 1.51666..; DenomExc2$ = 4.48333..;
//   cap = 49,799 x 240 x 1.51666.. + 52,374 x 240 x 4.48333.. =
//   18,126,836 + 56,354,424 = 74,481,260: does not bind.
//   BASE = 74,115,996 - 20,000,000 - 3,600,000 = 50,515,996.
//   Total = 20,000,000 + 12,628,999 = 32,628,999.
//   TOPDED$ = min(28,206,398.4, 25,000,000) = 25,000,000 -> total 25,000,000.
//   Base 70,515,996 - 25,000,000 = 45,515,996; month 7,585,999.33 ->
//   7,585,999; UVT 144.8428 -> 144.84: 49.84 x 0.19 = 9.4696;
//   9.4696 / 144.84 x 100 = 6.538 -> 6.54.
void caseContributionsCapsAndBonus(Fixture& fx) {
  fx.basicPolicy();
  fx.uvt(2025, 49799);
  fx.group("SALA", "050");
  fx.group("TIKE", "050");
  fx.group("BTIK", "001");
  fx.group("APOB", "101");
  fx.group("APVO", "201");
  fx.param("RetAgTik", "TIKE");
  fx.param("RetAgBaseTik", "BTIK");
  fx.param("RetDed_STP", "APOB");
  fx.param("Prf:FechainiST", "2025-12-01");
  fx.param("Prf:FechafinST", "2026-05-31");
  fx.param("RetSemPen", "APVO");
  fx.param("RetTopeExn", "15000");

  Fixture::Employee e;
  e.code = "E010";
  e.surnames = "MARTINEZ";
  e.names = "SOFIA";
  e.percent = 4;
  fx.employee(e);
  monthly(fx, "E010", "001", kJanToJun, 12000000);
  monthly(fx, "E010", "050", kJanToJun, 2500000);
  monthly(fx, "E010", "101",
          {"2025-12-15", "2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15", "2026-05-15",
           "2026-06-15"},
          600000);
  monthly(fx, "E010", "201", kJanToJun, 4000000);

  Fixture::Result a = runOk(fx);
  expectSameExport(a.exportText, exportText({{"E010",       "MARTINEZ SOFIA",
                                              "2",          "2",
                                              "4.00",       "5.59",
                                              "74,115,996", "3,600,000",
                                              "22,234,799", "0",
                                              "0",          "0",
                                              "0",          "0",
                                              "0",          "48,281,197",
                                              "9,000,000",  "31,234,799",
                                              "28,206,398", "28,206,398",
                                              "42,309,598", "7,051,600",
                                              "135",        "01.01.2020",
                                              "6.00"}}));
  EXPECT_EQ(linesStarting(a.rru, "DEVENGADOS AL FINAL "),
            std::vector<std::string>{"DEVENGADOS AL FINAL 74115996"});
  EXPECT_DOUBLE_EQ(fx.percentOf("E010"), 5.59);
  EXPECT_EQ(fx.procedureOf("E010"), "2");

  fx.param("PrfFechaCorteE", "2026-03-31");
  fx.param("Ret:TopDed", "20000000");
  fx.param("Ret:TopDedF", "25000000");
  Fixture::Result b = runOk(fx);
  expectSameExport(b.exportText, exportText({{"E010",       "MARTINEZ SOFIA",
                                              "2",          "2",
                                              "5.59",       "6.54",
                                              "74,115,996", "3,600,000",
                                              "20,000,000", "0",
                                              "0",          "0",
                                              "0",          "0",
                                              "0",          "50,515,996",
                                              "12,628,999", "32,628,999",
                                              "25,000,000", "25,000,000",
                                              "45,515,996", "7,585,999",
                                              "145",        "01.01.2020",
                                              "6.00"}}));
  EXPECT_FALSE(hasLineStarting(b.rru, "Tabla ESSO RetVlrUVT1 No encontrado"))
      << "the UVT of 2025 is there";
  EXPECT_DOUBLE_EQ(fx.percentOf("E010"), 6.54);
}

// ---------------------------------------------------------------------------
// Case 3: worker-declared deductions and the payroll health deduction.
//
// Policy: PRF.VRB_SLD 1 (prepaid health), PRF.N_VAR_TRAB 2 (housing),
// PRF:Vrb_Dep 3, PRF:Vrb_Icetex 4, PRF:Vrb_Invest 5; PRF:VarAnual blank (the
// variables hold monthly amounts, research a period amount); no groups for
// the variables, caps at their UVT defaults. Health group SALU = 102,
// window Prf:Fechaini 01.12.2025 to Prf:Fechafin 31.05.2026, RetTopeSalud
// 550,000 a month, variable SALUD_OBL.
//
// E020, hired 2020 (Denom 6), 15,000,000 a month = 90,000,000; health 600,000
// on the 15th from December 2025 to June 2026.
//   Health: window Dec..May = 3,600,000; Denom_3$ = RetSemDenB 6 (not
//   proportional); cap 550,000 x 6 = 3,300,000 binds -> SALUD OBLIGATORIA
//   3,300,000.00; variable 3,300,000 / 6 = 550000.
//   Prepaid 900,000 x 6 = 5,400,000; cap 16 x 6 x 52,374 = 5,027,904 binds.
//   Housing 1,200,000 x 6 = 7,200,000 (cap 100 x 6 UVT = 31,424,400).
//   Dependents (variable 1): 10 % of 90,000,000 = 9,000,000 (cap 32 x 6 UVT
//   = 10,055,808). ICETEX 200,000 x 6 = 1,200,000 (cap 31,424,400).
//   Research 2,000,000 (as declared).
//   Rpt:BaseExc = 90,000,000 - 7,200,000 - 5,027,904 - 9,000,000 - 1,200,000
//   - 3,300,000 - 2,000,000 = 62,272,096; 25 % = 15,568,024 (cap 75,418,560).
//   BASE = 90,000,000 - 7,200,000 - 5,027,904 - 9,000,000 - 3,300,000 -
//   2,000,000 = 63,472,096 (ICETEX lowers only the exempt base).
//   Total = 7,200,000 + 5,027,904 + 9,000,000 + 15,568,024 = 36,795,928.
//   w_Base_Vorg$ = 90,000,000 - 3,300,000 - 2,000,000 = 84,700,000;
//   TOPDED$ = 33,880,000 -> total 33,880,000.
//   Base 84,700,000 - 33,880,000 = 50,820,000; month 8,470,000; UVT 161.7215
//   -> 161.72 (28 % row): 11.72 x 0.28 + 10 = 13.2816; 13.2816 / 161.72 x 100
//   = 8.2127 -> 8.21.
//
// E021, hired 16.03.2026, no declared variables; 6,000,000 for the half of
// March (paid 31.03) and 12,000,000 at the end of April, May and June;
// health 4 %: 240,000, 480,000, 480,000, 480,000.
//   Denominators: 360-day count 16.03.2026 to 30.06.2026 = 3 x 30 + 14 + 1 =
//   105 days, 105 / 30 = 3.5 (DIV DEV 3.50). Income 42,000,000.
//   Health window: the hire date lies after Prf:Fechaini, so it starts on
//   16.03.2026 and ends 31.05.2026: 240,000 + 480,000 + 480,000 = 1,200,000.
//   Denom_3$: the denominators were proportional, so PROPDENO over 16.03 to
//   31.05 (31 counts as 30): 2 x 30 + 14 + 1 = 75 days -> 2.5 months.
//   Cap 550,000 x 2.5 = 1,375,000 does not bind; variable 1,200,000 / 2.5 =
//   480000.
//   Rpt:BaseExc = 42,000,000 - 1,200,000 = 40,800,000; 25 % = 10,200,000
//   (cap 240 x 52,374 x 3.5 = 43,994,160). BASE 40,800,000; total
//   10,200,000; TOPDED$ 16,320,000 does not bind.
//   Base 30,600,000; month 30,600,000 / 3.5 = 8,742,857.14 -> 8,742,857;
//   UVT 166.9312 -> 166.93: 16.93 x 0.28 + 10 = 14.7404; / 166.93 x 100 =
//   8.8303 -> 8.83.
void caseWorkerDeductionsAndHealth(Fixture& fx) {
  fx.basicPolicy();
  fx.policy("T1", 1, 2);
  fx.param("PRF:Vrb_Dep", "3");
  fx.param("PRF:Vrb_Icetex", "4");
  fx.param("PRF:Vrb_Invest", "5");
  fx.group("SALU", "102");
  fx.param("PrfAgrup_Cpt_Sl", "SALU");
  fx.param("Prf:VaribSldObl", "SALUD_OBL");
  fx.param("Prf:Fechaini", "2025-12-01");
  fx.param("Prf:Fechafin", "2026-05-31");
  fx.param("RetTopeSalud", "550000");

  Fixture::Employee e20;
  e20.code = "E020";
  e20.surnames = "LOPEZ";
  e20.names = "CARLOS";
  fx.employee(e20);
  monthly(fx, "E020", "001", kJanToJun, 15000000);
  monthly(fx, "E020", "102",
          {"2025-12-15", "2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15", "2026-05-15",
           "2026-06-15"},
          600000);
  fx.workerVariable("E020", 1, 900000);
  fx.workerVariable("E020", 2, 1200000);
  fx.workerVariable("E020", 3, 1);
  fx.workerVariable("E020", 4, 200000);
  fx.workerVariable("E020", 5, 2000000);

  // E020's variable exists already: its value is replaced, COD_AUX kept.
  fx.sql(
      "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, COD_AUX) "
      "VALUES ('E020', 'SALUD_OBL', '1', 'OLD20')");

  Fixture::Employee e21;
  e21.code = "E021";
  e21.surnames = "GARCIA";
  e21.names = "ELENA";
  e21.hired = "2026-03-16";
  e21.codAux = "AUX21";  // copied into the new variable
  fx.employee(e21);
  fx.acu("E021", "001", "2026-03-31", 6000000);
  monthly(fx, "E021", "001", {"2026-04-30", "2026-05-31", "2026-06-30"}, 12000000);
  fx.acu("E021", "102", "2026-03-31", 240000);
  monthly(fx, "E021", "102", {"2026-04-30", "2026-05-31", "2026-06-30"}, 480000);

  Fixture::Result res = runOk(fx);

  const std::vector<Line> expected = {
      {"E020",       "LOPEZ CARLOS", "2",          "2",          "0.00",
       "8.21",       "90,000,000",   "0",          "0",          "3,300,000",
       "2,000,000",  "7,200,000",    "5,027,904",  "9,000,000",  "1,200,000",
       "63,472,096", "15,568,024",   "36,795,928", "33,880,000", "33,880,000",
       "50,820,000", "8,470,000",    "162",        "01.01.2020", "6.00"},
      {"E021",       "GARCIA ELENA",
       "2",          "2",
       "0.00",       "8.83",
       "42,000,000", "0",
       "0",          "1,200,000",
       "0",          "0",
       "0",          "0",
       "0",          "40,800,000",
       "10,200,000", "10,200,000",
       "16,320,000", "10,200,000",
       "30,600,000", "8,742,857",
       "167",        "16.03.2026",
       "3.50"},
  };
  expectSameExport(res.exportText, exportText(expected));

  EXPECT_EQ(fx.variableOf("E020", "SALUD_OBL"), std::optional<std::string>("550000"));
  EXPECT_EQ(fx.variableOf("E021", "SALUD_OBL"), std::optional<std::string>("480000"));
  EXPECT_EQ(clip(fx.scalar("SELECT COD_AUX FROM EMV WHERE EMPLEADO = 'E020'")), "OLD20");
  EXPECT_EQ(clip(fx.scalar("SELECT COD_AUX FROM EMV WHERE EMPLEADO = 'E021'")), "AUX21");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMV"), "2");
  EXPECT_DOUBLE_EQ(fx.percentOf("E020"), 8.21);
  EXPECT_DOUBLE_EQ(fx.percentOf("E021"), 8.83);
  EXPECT_EQ(fx.procedureOf("E020"), "2");
  EXPECT_EQ(fx.procedureOf("E021"), "2");
}

// ---------------------------------------------------------------------------
// Case 4: the period split at the cut-off date RetFechaCorte 31.03.2026, with
// an integral salary and voluntary contributions capped per half.
//
// Split months (calculaDenominadores): for an employee hired before the
// period, 01.01 to 31.03 = 2 x 30 + 30 + 1 = 91 days, Denom11$ = 91 / 30 x 6
// / 12 = 1.5166..; 01.04 to 30.06 = 90 days, Denom21$ = 3 x 6 / 12 = 1.5,
// Denom22$ = 4.5: both halves are accumulated.
//
// E040, integral salary (REL_LABORAL 2 = VSY.REL_SALIN, RetSemPm1Ps1 "I",
// 30 % benefit share), 20,000,000 a month:
//   LOC:BASEVLR = 120,000,000 x 0.7 = 84,000,000; W_VLR11$ = W_VLR12$ =
//   60,000,000 x 0.7 = 42,000,000.
//   Mandatory pension 700,000 a month = 4,200,000.
//   Voluntary 1,000,000 a month January to March (3,000,000) and 5,000,000
//   April to June (15,000,000): whole 18,000,000 under 30 % of 84,000,000 =
//   25,200,000; first half 3,000,000 under 12,600,000; second half
//   15,000,000 over 12,600,000 -> wDedObl$ = 3,000,000 + 12,600,000 =
//   15,600,000.
//   Rpt:BaseExc = 84,000,000 - 15,600,000 - 4,200,000 = 64,200,000; exempt
//   16,050,000 (cap 75,418,560). BASE 64,200,000. Total 15,600,000 +
//   16,050,000 = 31,650,000; w_Base_Vorg$ 79,800,000, TOPDED$ 31,920,000
//   does not bind. Base 48,150,000; month 8,025,000; UVT 153.2249 -> 153.22:
//   3.22 x 0.28 + 10 = 10.9016; / 153.22 x 100 = 7.1149 -> 7.11.
//
// E041, hired 16.04.2026, after the cut-off date, 10,000,000 a month (half
// of it for April):
//   360-day count 16.04 to 30.06 = 2 x 30 + 14 + 1 = 75 days: every
//   denominator 2.5. Split: 16.04 to 31.03 gives -14 days, Denom11$ = 0 (no
//   first half); 01.04 to 30.06 = 90 days, Denom21$ = 3 x 2.5 / 12 = 0.625,
//   Denom22$ = 1.875.
//   Income 5,000,000 + 10,000,000 + 10,000,000 = 25,000,000 = W_VLR12$.
//   Mandatory 200,000 + 400,000 + 400,000 = 1,000,000 (window from the hire
//   date). Voluntary 2,000,000 x 3 = 6,000,000, all in the second half,
//   under 30 % of 25,000,000 = 7,500,000: wDedObl$ = 0 + 6,000,000.
//   Rpt:BaseExc = 25,000,000 - 6,000,000 - 1,000,000 = 18,000,000; exempt
//   4,500,000 (cap 240 x 52,374 x 2.5 = 31,424,400). BASE 18,000,000.
//   Total 6,000,000 + 4,500,000 = 10,500,000; w_Base_Vorg$ 24,000,000;
//   TOPDED$ 9,600,000 binds. Base 24,000,000 - 9,600,000 = 14,400,000;
//   month 14,400,000 / 2.5 = 5,760,000; UVT 109.9782 -> 109.98: 14.98 x 0.19
//   = 2.8462; / 109.98 x 100 = 2.5879 -> 2.59.
void caseCutOffSplitAndIntegralSalary(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetFechaCorte", "2026-03-31");
  fx.param("RetSemPm1Ps1", "I");
  fx.group("APOB", "101");
  fx.group("APVO", "201");
  fx.param("RetDed_STP", "APOB");
  fx.param("RetSemPen", "APVO");

  Fixture::Employee e40;
  e40.code = "E040";
  e40.surnames = "RAMIREZ";
  e40.names = "JORGE";
  e40.relation = "2";
  fx.employee(e40);
  monthly(fx, "E040", "001", kJanToJun, 20000000);
  monthly(fx, "E040", "101", kJanToJun, 700000);
  monthly(fx, "E040", "201", {"2026-01-15", "2026-02-15", "2026-03-15"}, 1000000);
  monthly(fx, "E040", "201", {"2026-04-15", "2026-05-15", "2026-06-15"}, 5000000);

  Fixture::Employee e41;
  e41.code = "E041";
  e41.surnames = "TORRES";
  e41.names = "ANDREA";
  e41.hired = "2026-04-16";
  fx.employee(e41);
  fx.acu("E041", "001", "2026-04-30", 5000000);
  monthly(fx, "E041", "001", {"2026-05-31", "2026-06-30"}, 10000000);
  fx.acu("E041", "101", "2026-04-30", 200000);
  monthly(fx, "E041", "101", {"2026-05-31", "2026-06-30"}, 400000);
  monthly(fx, "E041", "201", {"2026-04-30", "2026-05-31", "2026-06-30"}, 2000000);

  Fixture::Result res = runOk(fx);
  const std::vector<Line> expected = {
      {"E040",       "RAMIREZ JORGE",
       "2",          "2",
       "0.00",       "7.11",
       "84,000,000", "4,200,000",
       "15,600,000", "0",
       "0",          "0",
       "0",          "0",
       "0",          "64,200,000",
       "16,050,000", "31,650,000",
       "31,920,000", "31,650,000",
       "48,150,000", "8,025,000",
       "153",        "01.01.2020",
       "6.00"},
      {"E041",       "TORRES ANDREA",
       "2",          "2",
       "0.00",       "2.59",
       "25,000,000", "1,000,000",
       "6,000,000",  "0",
       "0",          "0",
       "0",          "0",
       "0",          "18,000,000",
       "4,500,000",  "10,500,000",
       "9,600,000",  "9,600,000",
       "14,400,000", "5,760,000",
       "110",        "16.04.2026",
       "2.50"},
  };
  expectSameExport(res.exportText, exportText(expected));
  EXPECT_DOUBLE_EQ(fx.percentOf("E040"), 7.11);
  EXPECT_DOUBLE_EQ(fx.percentOf("E041"), 2.59);
}

// ---------------------------------------------------------------------------
// Case 5: procedure-1 employees (RetSemPm1Ps4 "A", RettopProc1 undefined =
// 360 days), absences (RetSemPm1Ps3 "A", group AUSE = 900) and an earlier
// employment period (Ret:VerEMR "S").
//
// Every employee earns 9,000,000 a month, except E053. With Denom_1$ = 6:
// income 54,000,000, exempt 13,500,000, TOPDED$ 21,600,000 (does not bind),
// base 40,500,000, month 6,750,000, UVT 128.8807 -> 128.88: 33.88 x 0.19 =
// 6.4372; / 128.88 x 100 = 4.9947 -> 4.99.
//
// E050, procedure 1, hired 01.01.2025: 540 days of service (360 x 1 + 5 x 30
// + 29 + 1), at least 360: computed, shown and stored, moved to procedure 2.
// E051, procedure 1, hired 01.09.2025: 360 - 3 x 30 + 29 + 1 = 300 days, less
// than 360: the percentage is shown as 0.00 with procedure 1 and the record
// keeps 7.25 and procedure 1. The other figures are those above.
// E052, procedure 2, 30 days of absence in March: Denom_1$ = Denom_2$ =
// Denom_4$ = (360 - 30) x 6 / 360 = 5.5 (DIV DEV 5.50); exempt cap 240 x
// 52,374 x 5.5 = 69,133,680; month 40,500,000 / 5.5 = 7,363,636.36 ->
// 7,363,636; UVT 140.5972 -> 140.60: 45.6 x 0.19 = 8.664; / 140.6 x 100 =
// 6.1622 -> 6.16.
// E053, hired 01.04.2026, with an earlier period 01.10.2025 to 31.01.2026:
// 31 days of it (01.01 to 31.01, actual days) fall in the period, so
// DIAS$ = 90 + 31 = 121 and every denominator is 121 / 30 = 4.0333 (DIV DEV
// 4.03); the income window goes back to 01.01.2026: 8,000,000 in January
// and in April, May, June = 32,000,000. Exempt 8,000,000 (cap 240 x 52,374
// x 4.0333 = 50,698,032); TOPDED$ 12,800,000; base 24,000,000; month
// 24,000,000 / 4.0333 = 5,950,413.22 -> 5,950,413; UVT 113.6139 -> 113.61:
// 18.61 x 0.19 = 3.5359; / 113.61 x 100 = 3.1123 -> 3.11.
void caseProcedureOneAbsencesAndHistory(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetSemPm1Ps4", "A");
  fx.param("RetSemPm1Ps3", "A");
  fx.param("RteAgrup_Cpt_Au", "AUSE");
  fx.group("AUSE", "900");
  fx.param("Ret:VerEMR", "S");

  Fixture::Employee e50;
  e50.code = "E050";
  e50.surnames = "MORA";
  e50.names = "LUCIA";
  e50.hired = "2025-01-01";
  e50.procedure = "1";
  e50.percent = 6;
  fx.employee(e50);
  monthly(fx, "E050", "001", kJanToJun, 9000000);

  Fixture::Employee e51;
  e51.code = "E051";
  e51.surnames = "ROJAS";
  e51.names = "DAVID";
  e51.hired = "2025-09-01";
  e51.procedure = "1";
  e51.percent = 7.25;
  fx.employee(e51);
  monthly(fx, "E051", "001", kJanToJun, 9000000);

  Fixture::Employee e52;
  e52.code = "E052";
  e52.surnames = "VARGAS";
  e52.names = "NORA";
  fx.employee(e52);
  monthly(fx, "E052", "001", kJanToJun, 9000000);
  fx.absence("E052", "900", "2026-03-01", "2026-03-30", 30);

  Fixture::Employee e53;
  e53.code = "E053";
  e53.surnames = "SUAREZ";
  e53.names = "IVAN";
  e53.hired = "2026-04-01";
  fx.employee(e53);
  fx.history("E053", "2025-10-01", "2026-01-31");
  fx.history("E053", "2026-04-01", "");
  monthly(fx, "E053", "001", {"2026-01-30", "2026-04-30", "2026-05-30", "2026-06-30"}, 8000000);

  Fixture::Result res = runOk(fx);
  const std::vector<Line> expected = {
      {"E050",       "MORA LUCIA", "1",          "2",          "6.00",
       "4.99",       "54,000,000", "0",          "0",          "0",
       "0",          "0",          "0",          "0",          "0",
       "54,000,000", "13,500,000", "13,500,000", "21,600,000", "13,500,000",
       "40,500,000", "6,750,000",  "129",        "01.01.2025", "6.00"},
      {"E051",       "ROJAS DAVID", "1",          "1",          "7.25",
       "0.00",       "54,000,000",  "0",          "0",          "0",
       "0",          "0",           "0",          "0",          "0",
       "54,000,000", "13,500,000",  "13,500,000", "21,600,000", "13,500,000",
       "40,500,000", "6,750,000",   "129",        "01.09.2025", "6.00"},
      {"E052",       "VARGAS NORA", "2",          "2",          "0.00",
       "6.16",       "54,000,000",  "0",          "0",          "0",
       "0",          "0",           "0",          "0",          "0",
       "54,000,000", "13,500,000",  "13,500,000", "21,600,000", "13,500,000",
       "40,500,000", "7,363,636",   "141",        "01.01.2020", "5.50"},
      {"E053",       "SUAREZ IVAN", "2",         "2",          "0.00",
       "3.11",       "32,000,000",  "0",         "0",          "0",
       "0",          "0",           "0",         "0",          "0",
       "32,000,000", "8,000,000",   "8,000,000", "12,800,000", "8,000,000",
       "24,000,000", "5,950,413",   "114",       "01.04.2026", "4.03"},
  };
  expectSameExport(res.exportText, exportText(expected));

  EXPECT_DOUBLE_EQ(fx.percentOf("E050"), 4.99);
  EXPECT_EQ(fx.procedureOf("E050"), "2");
  EXPECT_DOUBLE_EQ(fx.percentOf("E051"), 7.25) << "not updated: less than 360 days";
  EXPECT_EQ(fx.procedureOf("E051"), "1");
  EXPECT_DOUBLE_EQ(fx.percentOf("E052"), 6.16);
  EXPECT_DOUBLE_EQ(fx.percentOf("E053"), 3.11);
}

// ---------------------------------------------------------------------------
// Case 6: declared variables with PRF:VarAnual "S" and a dependents group,
// under the split-cap rule of the exempt cut date PrfFechaCorteE 31.03.2026
// (caps in money from Ret:TopSalud, Ret:TopViv, RetTopIcetex,
// Ret:TopDepend, Ret:TopDed, Ret:TopDedF); RetSinActEMP "S" (nothing is
// stored); an employee without income first.
//
// E061 has no payments: "Empleado sin acumulado", not exported, not counted.
// E060, hired 2020, 10,000,000 a month = 60,000,000; current percentage 2.00.
//   Health (SALU = 102, no cap): 400,000 x 6 = 2,400,000; the variable
//   SALUD_OBL is not written (RetSinActEMP "S").
//   Prepaid: variable 4,500,000 held as the period amount ("S"); money cap
//   4,000,000 binds.
//   Housing: variable 500,000 x Denom_2$ 6 = 3,000,000; money cap 2,400,000.
//   Dependents: group DEPE (300) accumulates 6,600,000, "S" divides it by
//   Denom_2$: 1,100,000; money cap 3,000,000 does not bind.
//   ICETEX: 150,000 x 6 = 900,000; RetTopIcetex read again as money:
//   500,000.
//   Research: 1,200,000 / Denom_2$ ("S") = 200,000.
//   Rpt:BaseExc = 60,000,000 - 2,400,000 - 4,000,000 - 1,100,000 - 500,000
//   - 2,400,000 - 200,000 = 49,400,000; exempt 12,350,000 (split cap
//   74,481,260 as in case 2).
//   BASE = 60,000,000 - 2,400,000 - 4,000,000 - 1,100,000 - 2,400,000 -
//   200,000 = 49,900,000. Total 2,400,000 + 4,000,000 + 1,100,000 +
//   12,350,000 = 19,850,000; w_Base_Vorg$ = 57,400,000; TOPDED$ 22,960,000
//   (Ret:TopDedF 100,000,000) does not bind.
//   Base 37,550,000; month 6,258,333.33 -> 6,258,333; UVT 119.4935 ->
//   119.49: 24.49 x 0.19 = 4.6531; / 119.49 x 100 = 3.8941 -> 3.89, shown
//   but not stored: the record keeps 2.00.
void caseDeclaredVariablesUnderTheSplitCap(Fixture& fx) {
  fx.basicPolicy();
  fx.uvt(2025, 49799);
  fx.policy("T1", 1, 2);
  fx.param("PRF:Vrb_Dep", "3");
  fx.param("PRF:Vrb_Icetex", "4");
  fx.param("PRF:Vrb_Invest", "5");
  fx.param("PRF:VarAnual", "S");
  fx.group("DEPE", "300");
  fx.param("RetAgrupBaseDep", "DEPE");
  fx.group("SALU", "102");
  fx.param("PrfAgrup_Cpt_Sl", "SALU");
  fx.param("Prf:VaribSldObl", "SALUD_OBL");
  fx.param("RetSinActEMP", "S");
  fx.param("PrfFechaCorteE", "2026-03-31");
  fx.param("Ret:TopSalud", "4000000");
  fx.param("Ret:TopViv", "2400000");
  fx.param("RetTopIcetex", "500000");
  fx.param("Ret:TopDepend", "3000000");
  fx.param("Ret:TopDed", "100000000");
  fx.param("Ret:TopDedF", "100000000");

  Fixture::Employee e61;
  e61.code = "E061";
  e61.surnames = "SIN INGRESOS";
  fx.employee(e61);

  Fixture::Employee e60;
  e60.code = "E060";
  e60.surnames = "HERRERA";
  e60.names = "PAULA";
  e60.percent = 2;
  fx.employee(e60);
  monthly(fx, "E060", "001", kJanToJun, 10000000);
  monthly(fx, "E060", "102", kJanToJun, 400000);
  monthly(fx, "E060", "300", kJanToJun, 1100000);
  fx.workerVariable("E060", 1, 4500000);
  fx.workerVariable("E060", 2, 500000);
  fx.workerVariable("E060", 3, 1);
  fx.workerVariable("E060", 4, 150000);
  fx.workerVariable("E060", 5, 1200000);

  Fixture::Result res = runOk(fx);
  expectSameExport(
      res.exportText,
      exportText({{"E060",       "HERRERA PAULA", "2",          "2",          "2.00",
                   "3.89",       "60,000,000",    "0",          "0",          "2,400,000",
                   "200,000",    "2,400,000",     "4,000,000",  "1,100,000",  "500,000",
                   "49,900,000", "12,350,000",    "19,850,000", "22,960,000", "19,850,000",
                   "37,550,000", "6,258,333",     "119",        "01.01.2020", "6.00"}}));
  EXPECT_TRUE(hasLineStarting(res.rru, "Empleado sin acumulado E061"));
  EXPECT_DOUBLE_EQ(fx.percentOf("E060"), 2.0) << "RetSinActEMP S: not stored";
  EXPECT_EQ(fx.variableOf("E060", "SALUD_OBL"), std::nullopt);
  EXPECT_EQ(fx.procedureOf("E061"), "2");
}

// ---------------------------------------------------------------------------
// Case 7: the further income groups, the exempt group and no overall cap
// (Prf:ProcDed 100).
//
// E070, hired 2020, six months of 12,000,000 salary (SALA = 001) = 72,000,000.
//   RetAgrupa_2 BAS2 (010), commissions 3,000,000 in the period, added as a
//   monthly average: 3,000,000 / 6 = 500,000 -> LOC:BASEVLR = 72,500,000.
//   RetSemDev DEVE (001, 010, 020; 020 = 2,000,000 of other earnings):
//   W_VLRAGDEV$ = 72,000,000 + 3,000,000 + 2,000,000 = 77,000,000.
//   RetAgrupa_Int INTE (030) interest 1,000,000: the pipeline resets
//   LOC:ING_BRUT to LOC:BASEVLR, so the interest does not count.
//   Voluntary APVO (201) 3,750,000 x 6 = 22,500,000, under 30 % of
//   W_VLRAGDEV$ = 23,100,000 (30 % of LOC:BASEVLR would be 21,750,000).
//   Dependents (variable 3 = 1): 10 % of LOC:ING_BRUT 72,500,000 = 7,250,000
//   (cap 32 x 6 x 52,374 = 10,055,808).
//   Rpt:BaseExc = 72,500,000 - 22,500,000 - 7,250,000 = 42,750,000; 25 %
//   would be 10,687,500, but the exempt group EXEN (040) holds 5,000,000,
//   which replaces it (cap 75,418,560).
//   BASE = 42,750,000. Total 22,500,000 + 7,250,000 + 5,000,000 =
//   34,750,000; Prf:ProcDed 100: no overall cap, TOPDED$ never computed in
//   this run: TOPE DEDUCCIONES 0 (40 % would have been 29,000,000).
//   Base 72,500,000 - 34,750,000 = 37,750,000; month 6,291,666.67 ->
//   6,291,667; UVT 120.1303 -> 120.13: 25.13 x 0.19 = 4.7747; / 120.13 x 100
//   = 3.9746 -> 3.97.
void caseFurtherIncomeGroupsAndNoOverallCap(Fixture& fx) {
  fx.basicPolicy();
  fx.group("BAS2", "010");
  fx.param("RetAgrupa_2", "BAS2");
  for (const char* c : {"001", "010", "020"}) fx.group("DEVE", c);
  fx.param("RetSemDev", "DEVE");
  fx.group("INTE", "030");
  fx.param("RetAgrupa_Int", "INTE");
  fx.group("APVO", "201");
  fx.param("RetSemPen", "APVO");
  fx.param("PRF:Vrb_Dep", "3");
  fx.group("EXEN", "040");
  fx.param("RetAgrupaExenta", "EXEN");
  fx.param("Prf:ProcDed", "100");

  Fixture::Employee e;
  e.code = "E070";
  e.surnames = "NAVARRO";
  e.names = "ROSA";
  fx.employee(e);
  monthly(fx, "E070", "001", kJanToJun, 12000000);
  fx.acu("E070", "010", "2026-03-31", 1000000);
  fx.acu("E070", "010", "2026-06-30", 2000000);
  fx.acu("E070", "020", "2026-05-31", 2000000);
  fx.acu("E070", "030", "2026-06-30", 1000000);
  monthly(fx, "E070", "201", kJanToJun, 3750000);
  fx.acu("E070", "040", "2026-06-30", 5000000);
  fx.workerVariable("E070", 3, 1);

  Fixture::Result res = runOk(fx);
  expectSameExport(res.exportText, exportText({{"E070",       "NAVARRO ROSA",
                                                "2",          "2",
                                                "0.00",       "3.97",
                                                "72,500,000", "0",
                                                "22,500,000", "0",
                                                "0",          "0",
                                                "0",          "7,250,000",
                                                "0",          "42,750,000",
                                                "5,000,000",  "34,750,000",
                                                "0",          "34,750,000",
                                                "37,750,000", "6,291,667",
                                                "120",        "01.01.2020",
                                                "6.00"}}));
  EXPECT_DOUBLE_EQ(fx.percentOf("E070"), 3.97);
}

// ---------------------------------------------------------------------------
// Case 8: the bonus base of an integral salary, a negative health
// accumulation and an exempt amount ending in half a unit.
//
// Policy: bonus group TIKE (050) inside SALA, bonus base BTIK (001),
// RetSemPm1Ps1 "I" (VSY share 30 %), health group SALU (102).
//
// E080, integral (REL_LABORAL 2), own factor FACT_PREST 25, 22,000,000 a
// month salary and 1,000,000 bonus:
//   LOC:BASEVLR = 138,000,000 x 0.7 = 96,600,000 (the income steps take the
//   system share: RetSemPm1Ps2 is not "E").
//   Bonus: wBaseTIK$ = 132,000,000 x (1 - 0.25) = 99,000,000 (the bonus step
//   takes the employee's own factor) is over 310 x 6 x 52,374 = 97,415,640:
//   no bonus deduction. (With 30 % it would be 92,400,000 and 6,000,000
//   would be deducted.)
//   Exempt 24,150,000; TOPDED$ 38,640,000; base 72,450,000; month
//   12,075,000; UVT 230.5533 -> 230.55: 80.55 x 0.28 + 10 = 32.554;
//   / 230.55 x 100 = 14.1201 -> 14.12.
// E081, 9,000,000 a month = 54,000,000; health 200,000 in five months and a
// reversal of -1,150,000: -150,000. RPT:BASESAL holds -150,000.00 (shown
// as -150,000), no health deduction and no variable; the negative amount
// raises the bases:
//   Rpt:BaseExc = 54,000,000 + 150,000 = 54,150,000; exempt 13,537,500.
//   BASE 54,150,000; w_Base_Vorg$ 54,150,000; TOPDED$ 21,660,000.
//   Base 54,150,000 - 13,537,500 = 40,612,500; month 6,768,750; UVT
//   129.2383 -> 129.24: 34.24 x 0.19 = 6.5056; / 129.24 x 100 = 5.0337 ->
//   5.03.
// E082, 8,230,452 for five months and 8,230,454 in June = 49,382,714:
//   exempt 25 % = 12,345,678.50; the total (exact decimal) 12,345,678.50 ->
//   n15 12,345,679 (half away from zero); TOPDED$ 19,753,085.6 ->
//   19,753,086. Base 49,382,714 - 12,345,679 = 37,037,035; month
//   6,172,839.17 -> 6,172,839; UVT 117.8615 -> 117.86: 22.86 x 0.19 =
//   4.3434; / 117.86 x 100 = 3.6852 -> 3.69.
void caseIntegralBonusNegativeHealthHalfUnit(Fixture& fx) {
  fx.basicPolicy();
  fx.group("SALA", "050");
  fx.group("TIKE", "050");
  fx.group("BTIK", "001");
  fx.param("RetAgTik", "TIKE");
  fx.param("RetAgBaseTik", "BTIK");
  fx.param("RetSemPm1Ps1", "I");
  fx.group("SALU", "102");
  fx.param("PrfAgrup_Cpt_Sl", "SALU");
  fx.param("Prf:VaribSldObl", "SALUD_OBL");

  Fixture::Employee e80;
  e80.code = "E080";
  e80.surnames = "OSPINA";
  e80.names = "TERESA";
  e80.relation = "2";
  e80.benefitFactor = 25;
  fx.employee(e80);
  monthly(fx, "E080", "001", kJanToJun, 22000000);
  monthly(fx, "E080", "050", kJanToJun, 1000000);

  Fixture::Employee e81;
  e81.code = "E081";
  e81.surnames = "PINEDA";
  e81.names = "HUGO";
  fx.employee(e81);
  monthly(fx, "E081", "001", kJanToJun, 9000000);
  monthly(fx, "E081", "102", {"2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15", "2026-05-15"},
          200000);
  fx.acu("E081", "102", "2026-06-15", -1150000);

  Fixture::Employee e82;
  e82.code = "E082";
  e82.surnames = "QUINTERO";
  e82.names = "MARTA";
  fx.employee(e82);
  monthly(fx, "E082", "001", {"2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15", "2026-05-15"},
          8230452);
  fx.acu("E082", "001", "2026-06-15", 8230454);

  Fixture::Result res = runOk(fx);
  const std::vector<Line> expected = {
      {"E080",       "OSPINA TERESA",
       "2",          "2",
       "0.00",       "14.12",
       "96,600,000", "0",
       "0",          "0",
       "0",          "0",
       "0",          "0",
       "0",          "96,600,000",
       "24,150,000", "24,150,000",
       "38,640,000", "24,150,000",
       "72,450,000", "12,075,000",
       "231",        "01.01.2020",
       "6.00"},
      {"E081",       "PINEDA HUGO", "2",          "2",          "0.00",
       "5.03",       "54,000,000",  "0",          "0",          "-150,000",
       "0",          "0",           "0",          "0",          "0",
       "54,150,000", "13,537,500",  "13,537,500", "21,660,000", "13,537,500",
       "40,612,500", "6,768,750",   "129",        "01.01.2020", "6.00"},
      {"E082",       "QUINTERO MARTA",
       "2",          "2",
       "0.00",       "3.69",
       "49,382,714", "0",
       "0",          "0",
       "0",          "0",
       "0",          "0",
       "0",          "49,382,714",
       "12,345,679", "12,345,679",
       "19,753,086", "12,345,679",
       "37,037,035", "6,172,839",
       "118",        "01.01.2020",
       "6.00"},
  };
  expectSameExport(res.exportText, exportText(expected));
  EXPECT_EQ(
      linesStarting(res.rru, "DEVENGADOS AL FINAL "),
      (std::vector<std::string>{"DEVENGADOS AL FINAL 96600000", "DEVENGADOS AL FINAL 54000000",
                                "DEVENGADOS AL FINAL 49382714"}));
  EXPECT_EQ(fx.variableOf("E081", "SALUD_OBL"), std::nullopt);
  EXPECT_DOUBLE_EQ(fx.percentOf("E080"), 14.12);
  EXPECT_DOUBLE_EQ(fx.percentOf("E081"), 5.03);
  EXPECT_DOUBLE_EQ(fx.percentOf("E082"), 3.69);
}

// ---------------------------------------------------------------------------
// Case 9: the 365-day calendar (Prf:TipCld "J") with a twelve-month policy
// (RetSemDenB 12) over 01.07.2025 to 30.06.2026.
//
// E090, hired 01.01.2026, 7,000,000 a month from January = 42,000,000:
//   actual days 01.01.2026 to 30.06.2026 = 181; blank RetDen1Prop on this
//   calendar scales: Denom_1$ = Denom_2$ = 181 x 12 / 365 = 5.9506849..
//   (DIV DEV 5.95); Denom_4$ = 181 x 0 / 365 = 0, replaced by Denom_1$.
//   Exempt 10,500,000 (cap 240 x 52,374 x 5.95068.. = 74,798,681.42);
//   TOPDED$ 16,800,000; base 31,500,000; month 31,500,000 / 5.95068.. =
//   5,293,508.29 -> 5,293,508; UVT 101.0713 -> 101.07: 6.07 x 0.19 =
//   1.1533; / 101.07 x 100 = 1.1411 -> 1.14.
// E091, hired 2020, 7,000,000 a month for twelve months = 84,000,000:
//   Denom 12; exempt 21,000,000; TOPDED$ 33,600,000; base 63,000,000; month
//   5,250,000; UVT 100.2406 -> 100.24: 5.24 x 0.19 = 0.9956; / 100.24 x 100
//   = 0.9932 -> 0.99.
void caseCalendarOf365Days(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetSemDenB", "12");
  fx.param("Prf:TipCld", "J");

  Fixture::Employee e90;
  e90.code = "E090";
  e90.surnames = "LEON";
  e90.names = "MARCO";
  e90.hired = "2026-01-01";
  fx.employee(e90);
  monthly(fx, "E090", "001", kJanToJun, 7000000);

  Fixture::Employee e91;
  e91.code = "E091";
  e91.surnames = "SILVA";
  e91.names = "NELLY";
  fx.employee(e91);
  monthly(fx, "E091", "001",
          {"2025-07-15", "2025-08-15", "2025-09-15", "2025-10-15", "2025-11-15", "2025-12-15"},
          7000000);
  monthly(fx, "E091", "001", kJanToJun, 7000000);

  Fixture::Options o;
  o.from = "2025-07-01";
  o.to = "2026-06-30";
  Fixture::Result res = runOk(fx, o);
  const std::vector<Line> expected = {
      {"E090",       "LEON MARCO", "2",          "2",          "0.00",
       "1.14",       "42,000,000", "0",          "0",          "0",
       "0",          "0",          "0",          "0",          "0",
       "42,000,000", "10,500,000", "10,500,000", "16,800,000", "10,500,000",
       "31,500,000", "5,293,508",  "101",        "01.01.2026", "5.95"},
      {"E091",       "SILVA NELLY", "2",          "2",          "0.00",
       "0.99",       "84,000,000",  "0",          "0",          "0",
       "0",          "0",           "0",          "0",          "0",
       "84,000,000", "21,000,000",  "21,000,000", "33,600,000", "21,000,000",
       "63,000,000", "5,250,000",   "100",        "01.01.2020", "12.00"},
  };
  expectSameExport(res.exportText, exportText(expected));
  EXPECT_DOUBLE_EQ(fx.percentOf("E090"), 1.14);
  EXPECT_DOUBLE_EQ(fx.percentOf("E091"), 0.99);
}

// ---------------------------------------------------------------------------
// Case 10: a thirteen-month policy with the proportional rule "P"
// (RetDen1Prop), absences of a proportional employee, and the health window
// moved to a hire date inside it under Prf:NoVerAnt "S"; period 01.07.2025
// to 30.06.2026; health window 01.07.2025 to 30.06.2026 with no cap.
//
// E100, hired 01.01.2026, 9,000,000 a month from January = 54,000,000;
// 18 days of absence; health 360,000 a month = 2,160,000.
//   360-day count 01.01 to 30.06 = 5 x 30 + 29 + 1 = 180 days; "P" scales:
//   Denom_1$ = Denom_2$ = 180 x 13 / 360 = 6.5; Denom_4$ = 180 x 0 / 360 = 0,
//   replaced by 6.5; the day counts behind them are 180.
//   Absences: every denominator (180 - 18) x 6.5 / 180 = 5.85 (DIV DEV 5.85).
//   Health: the hire date lies inside the window, so it starts there;
//   Denom_3$ = PROPDENO over 01.01 to 30.06 = 180 x 13 / 360 = 6.5 (not
//   reduced for absences); variable 2,160,000 / 6.5 = 332,307.6923..
//   (written with 15 significant digits).
//   Rpt:BaseExc = 54,000,000 - 2,160,000 = 51,840,000; exempt 12,960,000
//   (cap 240 x 52,374 x 5.85 = 73,533,096); BASE 51,840,000; TOPDED$
//   20,736,000. Base 38,880,000; month 38,880,000 / 5.85 = 6,646,153.85 ->
//   6,646,154; UVT 126.8980 -> 126.90: 31.9 x 0.19 = 6.061; / 126.9 x 100 =
//   4.7762 -> 4.78.
// E101, hired 2020, 5,000,000 a month for twelve months = 60,000,000, health
// 200,000 a month = 2,400,000 (window not moved: Denom_3$ = 13, variable
// 2,400,000 / 13 = 184,615.3846..); current percentage 1.50.
//   Exempt (60,000,000 - 2,400,000) x 0.25 = 14,400,000; TOPDED$ 23,040,000;
//   base 57,600,000 - 14,400,000 = 43,200,000; month 3,323,076.92 ->
//   3,323,077; UVT 63.4490 -> 63.45, row 0 %: 0.00 is stored.
void caseProportionalRuleAbsencesAndHealthWindow(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetSemDenB", "13");
  fx.param("RetDen1Prop", "P");
  fx.param("RetSemPm1Ps3", "A");
  fx.param("RteAgrup_Cpt_Au", "AUSE");
  fx.group("AUSE", "900");
  fx.group("SALU", "102");
  fx.param("PrfAgrup_Cpt_Sl", "SALU");
  fx.param("Prf:VaribSldObl", "SALUD_OBL");
  fx.param("Prf:Fechaini", "2025-07-01");
  fx.param("Prf:Fechafin", "2026-06-30");
  fx.param("Prf:NoVerAnt", "S");

  const std::vector<std::string> julToDec = {"2025-07-15", "2025-08-15", "2025-09-15",
                                             "2025-10-15", "2025-11-15", "2025-12-15"};
  Fixture::Employee e100;
  e100.code = "E100";
  e100.surnames = "CORTES";
  e100.names = "RAUL";
  e100.hired = "2026-01-01";
  fx.employee(e100);
  monthly(fx, "E100", "001", kJanToJun, 9000000);
  monthly(fx, "E100", "102", kJanToJun, 360000);
  fx.absence("E100", "900", "2026-02-02", "2026-02-19", 18);

  Fixture::Employee e101;
  e101.code = "E101";
  e101.surnames = "ACOSTA";
  e101.names = "BEATRIZ";
  e101.percent = 1.5;
  fx.employee(e101);
  monthly(fx, "E101", "001", julToDec, 5000000);
  monthly(fx, "E101", "001", kJanToJun, 5000000);
  monthly(fx, "E101", "102", julToDec, 200000);
  monthly(fx, "E101", "102", kJanToJun, 200000);

  Fixture::Options o;
  o.from = "2025-07-01";
  o.to = "2026-06-30";
  Fixture::Result res = runOk(fx, o);
  const std::vector<Line> expected = {
      {"E100",       "CORTES RAUL", "2",          "2",          "0.00",
       "4.78",       "54,000,000",  "0",          "0",          "2,160,000",
       "0",          "0",           "0",          "0",          "0",
       "51,840,000", "12,960,000",  "12,960,000", "20,736,000", "12,960,000",
       "38,880,000", "6,646,154",   "127",        "01.01.2026", "5.85"},
      {"E101",       "ACOSTA BEATRIZ",
       "2",          "2",
       "1.50",       "0.00",
       "60,000,000", "0",
       "0",          "2,400,000",
       "0",          "0",
       "0",          "0",
       "0",          "57,600,000",
       "14,400,000", "14,400,000",
       "23,040,000", "14,400,000",
       "43,200,000", "3,323,077",
       "63",         "01.01.2020",
       "13.00"},
  };
  expectSameExport(res.exportText, exportText(expected));
  EXPECT_EQ(fx.variableOf("E100", "SALUD_OBL"), std::optional<std::string>("332307.692307692"));
  EXPECT_EQ(fx.variableOf("E101", "SALUD_OBL"), std::optional<std::string>("184615.384615385"));
  EXPECT_DOUBLE_EQ(fx.percentOf("E100"), 4.78);
  EXPECT_DOUBLE_EQ(fx.percentOf("E101"), 0.0);
}

// ---------------------------------------------------------------------------
// Case 11: the UVT divisor RetVlrUVTDiv and the edge of a table row; then
// the same company with a tax class whose rows do not cover the base.
//
// E110, hired 2020, 10,000,000 a month = 60,000,000: exempt 15,000,000,
// TOPDED$ 24,000,000, base 45,000,000, month 7,500,000.
//   Run A, RetVlrUVTDiv 50,000: 7,500,000 / 50,000 = 150.00, the upper bound
//   of the 19 % row (a row covers its upper bound): (150 - 95) x 0.19 =
//   10.45; 10.45 / 150 x 100 = 6.9667 -> 6.97.
//   Run B, policy class T2 whose rows stop at 140 UVT: no row covers 150,
//   the percentage is 0.00 and it is stored; the base in UVT is still shown
//   (150); the previous percentage is run A's 6.97.
void caseUvtDivisorAndUncoveredBase(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetVlrUVTDiv", "50000");
  Fixture::Employee e;
  e.code = "E110";
  e.surnames = "BELTRAN";
  e.names = "OSCAR";
  fx.employee(e);
  monthly(fx, "E110", "001", kJanToJun, 10000000);

  Line line{"E110",       "BELTRAN OSCAR",
            "2",          "2",
            "0.00",       "6.97",
            "60,000,000", "0",
            "0",          "0",
            "0",          "0",
            "0",          "0",
            "0",          "60,000,000",
            "15,000,000", "15,000,000",
            "24,000,000", "15,000,000",
            "45,000,000", "7,500,000",
            "150",        "01.01.2020",
            "6.00"};
  Fixture::Result a = runOk(fx);
  expectSameExport(a.exportText, exportText({line}));
  EXPECT_DOUBLE_EQ(fx.percentOf("E110"), 6.97);

  fx.taxRow("T2", 0, 95, 0, 0, 0);
  fx.taxRow("T2", 95, 140, 19, 95, 0);
  fx.policy("T2");
  Fixture::Result b = runOk(fx);
  line.pctBefore = "6.97";
  line.pctAfter = "0.00";
  expectSameExport(b.exportText, exportText({line}));
  EXPECT_DOUBLE_EQ(fx.percentOf("E110"), 0.0);
}

// ---------------------------------------------------------------------------
// Case 12: the rounding points. Amounts with fractions where the order of
// rounding shows: the exempt base is taken from the unrounded deductions,
// the base and the total from their rounded texts, and the monthly base
// ends in exactly half a unit.
//
// E120, hired 2020, salary 10,000,000 for five months and 10,000,004 in June
// = 60,000,004; voluntary 500,000 for five months and 500,000.40 in June =
// 3,000,000.40 (under 30 % = 18,000,001.2); dependents (variable 3 = 1)
// 10 % of 60,000,004 = 6,000,000.40.
//   DED. CON TOPE 3,000,000.40 -> 3,000,000; DED. DEPENDIENTE 6,000,000.
//   Rpt:BaseExc = 60,000,004 - 3,000,000.40 - 6,000,000.40 = 51,000,003.20
//   -> 51,000,003; exempt 25 % = 12,750,000.75 (SAL EXCENTO shows
//   12,750,001).
//   BASE = 60,000,004.00 - 3,000,000 - 6,000,000 = 51,000,004 (one more than
//   the exempt base).
//   Total = 3,000,000 + 6,000,000 + 12,750,000.75 = 21,750,000.75 ->
//   21,750,001 (from the unrounded deductions it would be 21,750,002).
//   TOPDED$ = 40 % = 24,000,001.6 -> 24,000,002, does not bind.
//   Base 60,000,004 - 21,750,001 = 38,250,003; month 6,375,000.5 -> half
//   away from zero 6,375,001; UVT 6,375,000.5 / 52,374 = 121.7207 -> 121.72:
//   26.72 x 0.19 = 5.0768; / 121.72 x 100 = 4.1709 -> 4.17.
void caseRoundingPoints(Fixture& fx) {
  fx.basicPolicy();
  fx.group("APVO", "201");
  fx.param("RetSemPen", "APVO");
  fx.param("PRF:Vrb_Dep", "3");

  Fixture::Employee e;
  e.code = "E120";
  e.surnames = "MEJIA";
  e.names = "SARA";
  fx.employee(e);
  const std::vector<std::string> janToMay = {"2026-01-15", "2026-02-15", "2026-03-15", "2026-04-15",
                                             "2026-05-15"};
  monthly(fx, "E120", "001", janToMay, 10000000);
  fx.acu("E120", "001", "2026-06-15", 10000004);
  monthly(fx, "E120", "201", janToMay, 500000);
  fx.acu("E120", "201", "2026-06-15", 500000.40);
  fx.workerVariable("E120", 3, 1);

  Fixture::Result res = runOk(fx);
  expectSameExport(
      res.exportText,
      exportText({{"E120",       "MEJIA SARA", "2",          "2",          "0.00",
                   "4.17",       "60,000,004", "0",          "3,000,000",  "0",
                   "0",          "0",          "0",          "6,000,000",  "0",
                   "51,000,004", "12,750,001", "21,750,001", "24,000,002", "21,750,001",
                   "38,250,003", "6,375,001",  "122",        "01.01.2020", "6.00"}}));
  EXPECT_DOUBLE_EQ(fx.percentOf("E120"), 4.17);
}

// ---------------------------------------------------------------------------
// Case 13: the procedure-1 rules (RetSemPm1Ps4) over one employee in
// procedure 1, current percentage 3.00, 10,000,000 a month for six months.
//
// Computed as in every six-month case: income 60,000,000, exempt
// 15,000,000, TOPDED$ 24,000,000, base 45,000,000, month 7,500,000, UVT
// 143.2008 -> 143.20: 48.2 x 0.19 = 9.158; / 143.2 x 100 = 6.3953 -> 6.40.
// The period is January to June, or December to May for the rows marked
// December (the rule "E" looks at the month of the period's first day).
struct ProcedureOneRow {
  const char* rule;        // RetSemPm1Ps4
  bool december;           // period 01.12.2025 to 31.05.2026
  bool exported;           // false: skipped before the calculation
  const char* shownPct;    // PORC ACTUAL
  const char* shownProc;   // PRO ACTUAL
  double storedPct;        // EMP.PORC_RET afterwards
  const char* storedProc;  // EMP.PROCEDIMTO afterwards
};

void caseProcedureOneRule(Fixture& fx, const ProcedureOneRow& row) {
  SCOPED_TRACE(std::string("RetSemPm1Ps4 '") + row.rule + (row.december ? "' December" : "'"));
  fx.basicPolicy();
  fx.param("RetSemPm1Ps4", row.rule);
  Fixture::Employee e;
  e.code = "E130";
  e.surnames = "GIL";
  e.names = "TOMAS";
  e.procedure = "1";
  e.percent = 3;
  fx.employee(e);
  const std::vector<std::string> decToMay = {"2025-12-15", "2026-01-15", "2026-02-15",
                                             "2026-03-15", "2026-04-15", "2026-05-15"};
  monthly(fx, "E130", "001", row.december ? decToMay : kJanToJun, 10000000);

  Fixture::Options o;
  if (row.december) {
    o.from = "2025-12-01";
    o.to = "2026-05-31";
  }
  Fixture::Result res = runOk(fx, o);
  std::vector<Line> lines;
  if (row.exported)
    lines.push_back({"E130",       "GIL TOMAS",  "1",          row.shownProc, "3.00",
                     row.shownPct, "60,000,000", "0",          "0",           "0",
                     "0",          "0",          "0",          "0",           "0",
                     "60,000,000", "15,000,000", "15,000,000", "24,000,000",  "15,000,000",
                     "45,000,000", "7,500,000",  "143",        "01.01.2020",  "6.00"});
  expectSameExport(res.exportText, exportText(lines));
  EXPECT_DOUBLE_EQ(fx.percentOf("E130"), row.storedPct);
  EXPECT_EQ(fx.procedureOf("E130"), row.storedProc);
}

const ProcedureOneRow kProcedureOneRows[] = {
    // rule, December, exported, shown %, shown proc, stored %, stored proc
    {"S", false, false, "", "", 3, "1"},        // the run is for procedure 2 only
    {"C", false, true, "6.40", "1", 3, "1"},    // computed, not stored ("V")
    {"N", false, true, "0.00", "1", 3, "1"},    // withheld, not stored
    {"No", false, true, "0.00", "1", 3, "1"},   // "No" is held as "N"
    {"E", false, true, "6.40", "1", 3, "1"},    // June: not stored
    {"E", true, true, "6.40", "2", 6.40, "2"},  // December: stored, procedure 2
    {"", false, true, "6.40", "1", 6.40, "2"},  // no rule: stored, moved to 2
};

// ---------------------------------------------------------------------------
// Case 14: the cut-off date RetFechaCorte at the edges of the window. Policy
// of case 1a with voluntary savings APVO (201) capped at 30 % and no overall
// cap (Prf:ProcDed 100), so that the savings reach the percentage; trace on.
// One company per row, each run over its own cut-off date.
//
// a. Cut-off 28.02.2026 before the hire date of E140 (hired 01.04.2026,
//    salary 20,000,000 a month January to June: the months before the hire
//    date are of an earlier contract; savings 7,200,000 a month April to
//    June). Denom_1$ = Denom_2$ = 3. 01.04 to 28.02 gives -32 days: Denom11$
//    0, Denom12$ 3; 01.03 to 30.06 = 120 days: Denom21$ = 4 x 3 / 12 = 1,
//    Denom22$ 2. The window is split as the rules say: W_VLR11$ stays 0
//    (no first half), W_VLR12$ = 01.03 to 30.06 = 80,000,000; wDedObl11$ of
//    01.04 to 28.02 = 0, wDedObl12$ = 21,600,000 under 30 % of 80,000,000 =
//    24,000,000: wDedObl$ 21,600,000.
//    Rpt:BaseExc 60,000,000 - 21,600,000 = 38,400,000; exempt 9,600,000
//    (cap 240 x 52,374 x 3 = 37,709,280); total 31,200,000; base 28,800,000;
//    month 9,600,000; UVT 183.2970 -> 183.30: 33.30 x 0.28 + 10 = 19.324;
//    / 183.30 x 100 = 10.5423 -> 10.54.
// b. Cut-off 30.06.2026, the window's last day: 01.07 to 30.06 counts 0 days,
//    Denom21$ 0 and Denom22$ 6, so the savings of the second half (none)
//    would be all that is deducted. The split is suspended: E141, salary
//    10,000,000 and savings 1,000,000 a month, deducts its 6,000,000 (30 %
//    cap 18,000,000). Exempt 13,500,000; total 19,500,000; base 40,500,000;
//    month 6,750,000; UVT 128.8807 -> 128.88: 33.88 x 0.19 = 6.4372;
//    / 128.88 x 100 = 4.9947 -> 4.99 (split: 0 deducted and 6.40).
// c. The same with RetSinDivDen "S": whole denominators, both halves taken
//    (wDedObl11$ 6,000,000 under 30 % of W_VLR11$ 60,000,000, wDedObl12$ 0):
//    the same 6,000,000 and 4.99, with the split's trace lines.
// d. A year 01.01.2026 to 31.12.2026 with RetSemDenB 13 and RetSemDenP 12,
//    cut-off 15.01.2026: 16.01 to 31.12 = 346 days, Denom21$ = 346 / 30 x 13
//    / 12 = 12.4944 is above Denom_2$, Denom22$ -0.4944: split, only the
//    savings up to 15 January (none: they are paid on the 28th) would be
//    deducted. Suspended: E142, salary 10,000,000 and savings 1,000,000 a
//    month, deducts 12,000,000. Exempt 27,000,000 (cap 240 x 52,374 x 12);
//    total 39,000,000; base 81,000,000; month 81,000,000 / 13 = 6,230,769.23
//    -> 6,230,769; UVT 118.9668 -> 118.97: 23.97 x 0.19 = 4.5543; / 118.97 x
//    100 = 3.8281 -> 3.83 (split: 0 deducted, 5.35).
// e. The same with the cut-off 15.02.2026: 16.02 to 31.12 = 316 days,
//    Denom21$ 11.4111, Denom22$ 0.5889: split, 1,000,000 + 11,000,000 under
//    their caps of 3,000,000 and 33,000,000: the same 12,000,000 and 3.83.
struct CutOffRow {
  const char* id;
  const char* cutOff;
  const char* to;  // last day of the run
  int baseMonths, contributionMonths;
  const char* wholeHalves;  // RetSinDivDen
  Line line;
  double percent;
  std::vector<std::string> traced;    // lines the log holds
  std::vector<std::string> untraced;  // beginnings no line of the log has
};

void caseCutOffEdge(Fixture& fx, const CutOffRow& row) {
  fx.basicPolicy();
  fx.param("RetDebug", "1");
  fx.param("Prf:ProcDed", "100");
  fx.group("APVO", "201");
  fx.param("RetSemPen", "APVO");
  fx.param("RetFechaCorte", row.cutOff);
  fx.param("RetSemDenB", std::to_string(row.baseMonths));
  if (row.contributionMonths > 0) fx.param("RetSemDenP", std::to_string(row.contributionMonths));
  if (*row.wholeHalves) fx.param("RetSinDivDen", row.wholeHalves);

  Fixture::Employee e;
  e.code = row.line.employee;
  const std::string& name = row.line.name;
  e.surnames = name.substr(0, name.find(' '));
  e.names = name.substr(name.find(' ') + 1);
  e.hired = row.line.hired.substr(6, 4) + "-" + row.line.hired.substr(3, 2) + "-" +
            row.line.hired.substr(0, 2);
  fx.employee(e);
  if (e.code == "E140") {
    monthly(fx, "E140", "001", kJanToJun, 20000000);
    monthly(fx, "E140", "201", {"2026-04-15", "2026-05-15", "2026-06-15"}, 7200000);
  } else {
    const int lastMonth = std::string(row.to) == "2026-12-31" ? 12 : 6;
    for (int m = 1; m <= lastMonth; ++m) {
      const std::string date = "2026-" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "-28";
      fx.acu(e.code, "001", date, 10000000);
      fx.acu(e.code, "201", date, 1000000);
    }
  }

  Fixture::Options o;
  o.to = row.to;
  Fixture::Result res = runOk(fx, o);
  EXPECT_EQ(res.exportText, exportText({row.line}));
  EXPECT_DOUBLE_EQ(fx.percentOf(e.code), row.percent);
  for (const std::string& l : row.traced)
    EXPECT_EQ(linesStarting(res.rru, l), std::vector<std::string>{l});
  for (const std::string& l : row.untraced) EXPECT_EQ(linesStarting(res.rru, l).size(), 0u) << l;
}

// The export lines of case 14: salary, savings and their figures.
Line cutOffLine(const std::string& code, const std::string& name, const std::string& hired,
                const std::string& months, const std::vector<std::string>& f) {
  return {code, name, "2",  "2",  "0.00", f[0], f[1], "0",  f[2], "0",  "0",   "0",   "0",
          "0",  "0",  f[3], f[4], f[5],   "0",  f[5], f[6], f[7], f[8], hired, months};
}

const CutOffRow kCutOffRows[] = {
    {"a: before the hire date",
     "2026-02-28",
     "2026-06-30",
     6,
     0,
     "",
     cutOffLine("E140", "SALAZAR IVAN", "01.04.2026", "3.00",
                {"10.54", "60,000,000", "21,600,000", "38,400,000", "9,600,000", "31,200,000",
                 "28,800,000", "9,600,000", "183"}),
     10.54,
     {" Meses$ -1.06666666666667 DIAS$ -32 PrfFechaCorte 28.02.2026 f_I$ 01.04.2026 Denom_1$ 3 "
      "Denom11$ 0 Denom12$ 3",
      " W_VLR12$ 80000000 de Agrupacion SALA entre el 01.03.2026 y el 30.06.2026 DENOM_1$ 3",
      " LOC:BASEVLR 60000000 W_VLR11$ 0 W_VLR12$ 80000000",
      " wDedObl12$ 21600000 de Agrupacion APVO entre el 01.03.2026 y el 30.06.2026 divisor "
      "Denom22$ 2 divisor 3",
      " Tope Maximo MxmObl11$ 0 wDedObl11$ 0 Tope Maximo MxmObl12$ 24000000 wDedObl12$ 21600000"},
     {" W_VLR11$ ", " PrfFechaCorte fuera del periodo"}},
    {"b: on the last day",
     "2026-06-30",
     "2026-06-30",
     6,
     0,
     "",
     cutOffLine("E141", "URIBE ELENA", "01.01.2020", "6.00",
                {"4.99", "60,000,000", "6,000,000", "54,000,000", "13,500,000", "19,500,000",
                 "40,500,000", "6,750,000", "129"}),
     4.99,
     {" Meses$ 0 DIAS$ 0 PrfFechaCorte 30.06.2026 f_I$ 01.01.2026 Denom_1$ 6 Denom21$ 0 Denom_2$ "
      "6 Denom22$ 6",
      " PrfFechaCorte fuera del periodo, sin division 30.06.2026 f_I$ 01.01.2026 LOC:F_FIN "
      "30.06.2026"},
     {" W_VLR11$ ", " W_VLR12$ ", " wDedObl11$ ", " wDedObl12$ "}},
    {"c: on the last day, whole halves",
     "2026-06-30",
     "2026-06-30",
     6,
     0,
     "S",
     cutOffLine("E141", "URIBE ELENA", "01.01.2020", "6.00",
                {"4.99", "60,000,000", "6,000,000", "54,000,000", "13,500,000", "19,500,000",
                 "40,500,000", "6,750,000", "129"}),
     4.99,
     {" RetSinDivDen S Denom21$ 6 Denom22$ 6",
      " W_VLR11$ 60000000 de Agrupacion SALA entre el 01.01.2026 y el 30.06.2026 DENOM_1$ 6",
      " wDedObl11$ 6000000 wDedObl12$ 0",
      " Tope Maximo MxmObl11$ 18000000 wDedObl11$ 6000000 Tope Maximo MxmObl12$ 0 wDedObl12$ 0"},
     {" PrfFechaCorte fuera del periodo", " Denom22$ sin meses"}},
    {"d: thirteen base months, cut-off on 15 January",
     "2026-01-15",
     "2026-12-31",
     13,
     12,
     "",
     cutOffLine("E142", "VARGAS DIANA", "01.01.2020", "13.00",
                {"3.83", "120,000,000", "12,000,000", "108,000,000", "27,000,000", "39,000,000",
                 "81,000,000", "6,230,769", "119"}),
     3.83,
     {" Denom22$ sin meses, sin division -0.494444444444445 Denom21$ 12.4944444444444 Denom_2$ 12 "
      "PrfFechaCorte 15.01.2026",
      " LOC:BASEVLR 120000000 W_VLR11$ 0 W_VLR12$ 0"},
     {" W_VLR11$ ", " wDedObl11$ "}},
    {"e: thirteen base months, cut-off on 15 February",
     "2026-02-15",
     "2026-12-31",
     13,
     12,
     "",
     cutOffLine("E142", "VARGAS DIANA", "01.01.2020", "13.00",
                {"3.83", "120,000,000", "12,000,000", "108,000,000", "27,000,000", "39,000,000",
                 "81,000,000", "6,230,769", "119"}),
     3.83,
     {" LOC:BASEVLR 120000000 W_VLR11$ 10000000 W_VLR12$ 110000000",
      " wDedObl11$ 1000000 wDedObl12$ 11000000"},
     {" Denom22$ sin meses"}},
};

// ---------------------------------------------------------------------------
// Case 15: the months of the bonus caps from the employee's own health
// months (RetTipDivTik 3), over a year 01.01.2026 to 31.12.2026 with
// RetSemDenB 12, RetSemDenS 13 and the proportional rule "P". Bonus group
// TIKE (050) inside SALA, tested income BTIK (001); default caps 310 and 41
// UVT a month. The health step's Denom_3$ of each employee: 13 for one hired
// before the year; 180 x 13 / 360 = 6.5 for one hired on 1 July (the other
// denominators proportional, "P"), whose Denom_1$ is 180 x 12 / 360 = 6.
//
// E150, hired 2020, 15,000,000 a month and a bonus of 30,000,000:
//   wBaseTIK$ 180,000,000 under 310 x 13 x 52,374 = 211,067,220; TopTik$ =
//   41 x 13 x 52,374 = 27,915,342: wDedTIK$ 27,915,342 (with Denom_1$'s 12
//   months: 25,768,008). LOC:BASEVLR 210,000,000 - 27,915,342 =
//   182,084,658. Exempt 45,521,164.50 -> 45,521,165; TOPDED$ 72,833,863.2;
//   base 136,563,493; month 11,380,291.08 -> 11,380,291; UVT 217.2889 ->
//   217.29: 67.29 x 0.28 + 10 = 28.8412; / 217.29 x 100 = 13.2732 -> 13.27
//   (12 months: 13.44).
// E151, hired 01.07.2026, 15,000,000 a month July to December and the
//   bonus of 30,000,000: wBaseTIK$ 90,000,000 under 310 x 6.5 x 52,374 =
//   105,533,610; TopTik$ 41 x 6.5 x 52,374 = 13,957,671; LOC:BASEVLR
//   120,000,000 - 13,957,671 = 106,042,329. Exempt 26,510,582.25 ->
//   26,510,582; TOPDED$ 42,416,931.6 -> 42,416,932; base 79,531,747; month
//   / 6 = 13,255,291.17 -> 13,255,291; UVT 253.0891 -> 253.09: 103.09 x
//   0.28 + 10 = 38.8652; / 253.09 x 100 = 15.3563 -> 15.36 (cut at Denom_1$,
//   6 months: 15.48).
void caseBonusMonthsFromTheEmployeesHealthMonths(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetDebug", "1");
  fx.param("RetSemDenB", "12");
  fx.param("RetSemDenS", "13");
  fx.param("RetDen1Prop", "P");
  fx.group("SALA", "050");
  fx.group("TIKE", "050");
  fx.group("BTIK", "001");
  fx.param("RetAgTik", "TIKE");
  fx.param("RetAgBaseTik", "BTIK");
  fx.param("RetTipDivTik", "3");

  const std::vector<std::string> year = {"2026-01-28", "2026-02-28", "2026-03-28", "2026-04-28",
                                         "2026-05-28", "2026-06-28", "2026-07-28", "2026-08-28",
                                         "2026-09-28", "2026-10-28", "2026-11-28", "2026-12-28"};
  Fixture::Employee e150;
  e150.code = "E150";
  e150.surnames = "MEJIA";
  e150.names = "PAULA";
  fx.employee(e150);
  monthly(fx, "E150", "001", year, 15000000);
  fx.acu("E150", "050", "2026-12-20", 30000000);

  Fixture::Employee e151;
  e151.code = "E151";
  e151.surnames = "NIETO";
  e151.names = "OMAR";
  e151.hired = "2026-07-01";
  fx.employee(e151);
  monthly(fx, "E151", "001", std::vector<std::string>(year.begin() + 6, year.end()), 15000000);
  fx.acu("E151", "050", "2026-12-20", 30000000);

  Fixture::Options o;
  o.to = "2026-12-31";
  Fixture::Result res = runOk(fx, o);
  const std::vector<Line> expected = {
      {"E150",        "MEJIA PAULA", "2",          "2",          "0.00",
       "13.27",       "182,084,658", "0",          "0",          "0",
       "0",           "0",           "0",          "0",          "0",
       "182,084,658", "45,521,165",  "45,521,165", "72,833,863", "45,521,165",
       "136,563,493", "11,380,291",  "217",        "01.01.2020", "12.00"},
      {"E151",        "NIETO OMAR",  "2",          "2",          "0.00",
       "15.36",       "106,042,329", "0",          "0",          "0",
       "0",           "0",           "0",          "0",          "0",
       "106,042,329", "26,510,582",  "26,510,582", "42,416,932", "26,510,582",
       "79,531,747",  "13,255,291",  "253",        "01.07.2026", "6.00"},
  };
  EXPECT_EQ(res.exportText, exportText(expected));
  EXPECT_DOUBLE_EQ(fx.percentOf("E150"), 13.27);
  EXPECT_DOUBLE_EQ(fx.percentOf("E151"), 15.36);
  EXPECT_EQ(linesStarting(res.rru, " Bono wDedTIK$  30000000 DivisorTiket$ "),
            (std::vector<std::string>{
                " Bono wDedTIK$  30000000 DivisorTiket$ 13 RetTipDivTik 3     Denom_1$ 12 "
                "Denom_2$ 12 Denom_3$ 0 Meses Salud Empleado 13",
                " Bono wDedTIK$  30000000 DivisorTiket$ 6.5 RetTipDivTik 3     Denom_1$ 6 "
                "Denom_2$ 6 Denom_3$ 0 Meses Salud Empleado 6.5"}));
}

// ---------------------------------------------------------------------------
// Case 16: the health cap with more decimals than the cent (RetTopeSalud
// 333,333.333 a month), health group SALU (102), variable SALUD_OBL.
//
// E160, hired 2020, 10,000,000 a month and 400,000 of health: 2,400,000
// over the cap 333,333.333 x 6 = 1,999,999.998, which becomes wDedsld$;
// RPT:BASESAL 2,000,000.00 (SALUD OBLIGATORIA 2,000,000); the variable gets
// 1,999,999.998 / 6 = 333,333.333. Line U3 shows wDedsld$ twice.
//   Rpt:BaseExc 60,000,000 - 2,000,000 = 58,000,000; exempt 14,500,000;
//   w_Base_Vorg$ 58,000,000, TOPDED$ 23,200,000; base 43,500,000; month
//   7,250,000; UVT 138.4274 -> 138.43: 43.43 x 0.19 = 8.2517; / 138.43 x
//   100 = 5.9609 -> 5.96.
void caseHealthCapWithMoreDecimalsThanTheCent(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetDebug", "1");
  fx.group("SALU", "102");
  fx.param("PrfAgrup_Cpt_Sl", "SALU");
  fx.param("Prf:VaribSldObl", "SALUD_OBL");
  fx.param("RetTopeSalud", "333333.333");
  Fixture::Employee e;
  e.code = "E160";
  e.surnames = "ORTIZ";
  e.names = "LINA";
  fx.employee(e);
  monthly(fx, "E160", "001", kJanToJun, 10000000);
  monthly(fx, "E160", "102", kJanToJun, 400000);

  Fixture::Result res = runOk(fx);
  EXPECT_EQ(res.exportText,
            exportText({{"E160",       "ORTIZ LINA", "2",          "2",          "0.00",
                         "5.96",       "60,000,000", "0",          "0",          "2,000,000",
                         "0",          "0",          "0",          "0",          "0",
                         "58,000,000", "14,500,000", "14,500,000", "23,200,000", "14,500,000",
                         "43,500,000", "7,250,000",  "138",        "01.01.2020", "6.00"}}));
  EXPECT_DOUBLE_EQ(fx.percentOf("E160"), 5.96);
  EXPECT_EQ(fx.variableOf("E160", "SALUD_OBL"), "333333.333");
  EXPECT_EQ(linesStarting(res.rru, " NUEVO wDedsld$ "),
            std::vector<std::string>{" NUEVO wDedsld$ 1999999.998 BASE SALUD 1999999.998"});
}

// ---------------------------------------------------------------------------
// Case 17: an employee with income but no months to divide it by, next to
// one without income. Absence adjustment on (RetSemPm1Ps3 "A", group AUSE
// 900), recorded in the history.
//
// E170, hired 2020, 10,000,000 a month, 400 absence days in the period:
//   Denom_1$ = (360 - 400) x 6 / 360 = -0.6667. Not calculated under its own
//   reason: the line "Empleado sin meses para dividir" with the value, not
//   exported, its 7.50 % stays, the history counts it as "no-months".
// E171, no payments: "Empleado sin acumulado", its 4.25 % stays, "no-income".
// E172, 10,000,000 a month: calculated as in case 1a, 6.40.
void caseNoMonthsToDivideBy(Fixture& fx) {
  fx.basicPolicy();
  fx.param("RetSemPm1Ps3", "A");
  fx.param("RteAgrup_Cpt_Au", "AUSE");
  fx.group("AUSE", "900");
  Fixture::Employee e170;
  e170.code = "E170";
  e170.surnames = "PARRA";
  e170.names = "JUAN";
  e170.percent = 7.5;
  fx.employee(e170);
  monthly(fx, "E170", "001", kJanToJun, 10000000);
  fx.absence("E170", "900", "2026-01-01", "2026-06-30", 400);
  Fixture::Employee e171;
  e171.code = "E171";
  e171.surnames = "QUIROGA";
  e171.names = "ANA";
  e171.percent = 4.25;
  fx.employee(e171);
  Fixture::Employee e172;
  e172.code = "E172";
  e172.surnames = "RIOS";
  e172.names = "LUZ";
  fx.employee(e172);
  monthly(fx, "E172", "001", kJanToJun, 10000000);

  Fixture::Options o;
  o.record = true;
  Fixture::Result res = runOk(fx, o);
  EXPECT_EQ(res.exportText,
            exportText({{"E172",       "RIOS LUZ",   "2",          "2",          "0.00",
                         "6.40",       "60,000,000", "0",          "0",          "0",
                         "0",          "0",          "0",          "0",          "0",
                         "60,000,000", "15,000,000", "15,000,000", "24,000,000", "15,000,000",
                         "45,000,000", "7,500,000",  "143",        "01.01.2020", "6.00"}}));
  EXPECT_DOUBLE_EQ(fx.percentOf("E170"), 7.5);
  EXPECT_DOUBLE_EQ(fx.percentOf("E171"), 4.25);
  EXPECT_DOUBLE_EQ(fx.percentOf("E172"), 6.40);
  EXPECT_EQ(linesStarting(res.rru, "Empleado sin "),
            (std::vector<std::string>{
                "Empleado sin meses para dividir E170                 PARRA Denom_1$ "
                "-0.666666666666667",
                "Empleado sin acumulado E171                 QUIROGA"}));
  EXPECT_EQ(res.summary.skippedBy[history::Omission::NoMonths], std::vector<std::string>{"E170"});
  EXPECT_EQ(res.summary.skippedBy[history::Omission::NoIncome], std::vector<std::string>{"E171"});
}

// ---------------------------------------------------------------------------
// Case 18: the same company gives the same lines in the same order, run after
// run: employees written out of the order of their codes, some rows updated
// before the first run (PostgreSQL then keeps them elsewhere in the table,
// as every run's update of the percentages does), two runs. Each employee
// earns 10,000,000 a month (6.40, as E172 of case 17), E184 25,000,000
// (19.06, as E002 of case 1a). The lines come in the byte order of the
// codes; the second run shows the first run's percentage as the one before.
void caseSameOrderRunAfterRun(Fixture& fx) {
  fx.basicPolicy();
  const char* codes[] = {"E185", "E181", "e180", "E189", "E183", "E184", "E187", "E182"};
  for (const char* code : codes) {
    Fixture::Employee e;
    e.code = code;
    e.surnames = "SOTO";
    e.names = "EVA";
    fx.employee(e);
    monthly(fx, code, "001", kJanToJun, std::string(code) == "E184" ? 25000000 : 10000000);
  }
  fx.sql("UPDATE EMP SET COD_AUX = 'X' WHERE EMPLEADO IN ('E181', 'E183', 'E189')");

  auto line = [](const std::string& code, const char* before) -> Line {
    if (code == "E184")
      return {code,          "SOTO EVA",    "2",          "2",          before,
              "19.06",       "150,000,000", "0",          "0",          "0",
              "0",           "0",           "0",          "0",          "0",
              "150,000,000", "37,500,000",  "37,500,000", "60,000,000", "37,500,000",
              "112,500,000", "18,750,000",  "358",        "01.01.2020", "6.00"};
    return {code,         "SOTO EVA",   "2",          "2",          before,
            "6.40",       "60,000,000", "0",          "0",          "0",
            "0",          "0",          "0",          "0",          "0",
            "60,000,000", "15,000,000", "15,000,000", "24,000,000", "15,000,000",
            "45,000,000", "7,500,000",  "143",        "01.01.2020", "6.00"};
  };
  // Byte order: the lower-case code comes after every upper-case one,
  // whatever collation the database has.
  const std::string sorted[] = {"E181", "E182", "E183", "E184", "E185", "E187", "E189", "e180"};
  for (int run = 1; run <= 2; ++run) {
    Fixture::Result res = runOk(fx);
    std::vector<Line> expected;
    for (const std::string& code : sorted)
      expected.push_back(line(code, run == 1 ? "0.00" : code == "E184" ? "19.06" : "6.40"));
    EXPECT_EQ(res.exportText, exportText(expected)) << "run " << run;
  }
}

TEST(GoldenRun, CutOffDateAtTheEdgesOfTheWindow) {
  for (const CutOffRow& row : kCutOffRows) {
    SCOPED_TRACE(row.id);
    Fixture fx;
    caseCutOffEdge(fx, row);
  }
}

TEST(GoldenRun, BonusMonthsFromTheEmployeesHealthMonths) {
  Fixture fx;
  caseBonusMonthsFromTheEmployeesHealthMonths(fx);
}

TEST(GoldenRun, HealthCapWithMoreDecimalsThanTheCent) {
  Fixture fx;
  caseHealthCapWithMoreDecimalsThanTheCent(fx);
}

TEST(GoldenRun, NoMonthsToDivideByIsItsOwnReason) {
  Fixture fx;
  caseNoMonthsToDivideBy(fx);
}

TEST(GoldenRun, SameLinesInTheSameOrderRunAfterRun) {
  Fixture fx;
  caseSameOrderRunAfterRun(fx);
}

TEST(GoldenRun, SalaryOnlySixMonths) {
  Fixture fx;
  caseSalaryOnlySixMonths(fx, true);
}

TEST(GoldenRun, SalaryOnlySixMonthsInteractiveToArchivo) {
  Fixture fx;
  caseSalaryOnlySixMonths(fx, false);
}

TEST(GoldenRun, ThirteenMonthPolicy) {
  Fixture fx;
  caseThirteenMonthPolicy(fx);
}

TEST(GoldenRun, ContributionsCapsAndBonusWithAndWithoutExemptCutDate) {
  Fixture fx;
  caseContributionsCapsAndBonus(fx);
}

TEST(GoldenRun, WorkerDeductionsAndHealthFromHireDate) {
  Fixture fx;
  caseWorkerDeductionsAndHealth(fx);
}

TEST(GoldenRun, CutOffSplitAndIntegralSalary) {
  Fixture fx;
  caseCutOffSplitAndIntegralSalary(fx);
}

TEST(GoldenRun, ProcedureOneAbsencesAndEarlierPeriod) {
  Fixture fx;
  caseProcedureOneAbsencesAndHistory(fx);
}

TEST(GoldenRun, DeclaredVariablesUnderTheSplitCap) {
  Fixture fx;
  caseDeclaredVariablesUnderTheSplitCap(fx);
}

TEST(GoldenRun, FurtherIncomeGroupsAndNoOverallCap) {
  Fixture fx;
  caseFurtherIncomeGroupsAndNoOverallCap(fx);
}

TEST(GoldenRun, IntegralBonusBaseNegativeHealthAndHalfUnit) {
  Fixture fx;
  caseIntegralBonusNegativeHealthHalfUnit(fx);
}

TEST(GoldenRun, CalendarOf365Days) {
  Fixture fx;
  caseCalendarOf365Days(fx);
}

TEST(GoldenRun, ProportionalRuleAbsencesAndHealthWindow) {
  Fixture fx;
  caseProportionalRuleAbsencesAndHealthWindow(fx);
}

TEST(GoldenRun, UvtDivisorAndBaseNoRowCovers) {
  Fixture fx;
  caseUvtDivisorAndUncoveredBase(fx);
}

TEST(GoldenRun, RoundingPoints) {
  Fixture fx;
  caseRoundingPoints(fx);
}

TEST(GoldenRun, ProcedureOneRules) {
  for (const ProcedureOneRow& row : kProcedureOneRows) {
    Fixture fx;
    caseProcedureOneRule(fx, row);
  }
}

// Every employee of every case explained after the case's own run: each
// explanation reads as figures (no log label or placeholder for a value).
TEST(GoldenExplainedRun, EveryEmployeeOfEveryCaseReadsAsFigures) {
  const struct {
    const char* name;
    void (*run)(Fixture&);
  } cases[] = {
      {"salary only", [](Fixture& fx) { caseSalaryOnlySixMonths(fx, true); }},
      {"thirteen months", caseThirteenMonthPolicy},
      {"contributions, caps and bonus", caseContributionsCapsAndBonus},
      {"worker deductions and health", caseWorkerDeductionsAndHealth},
      {"cut-off split and integral salary", caseCutOffSplitAndIntegralSalary},
      {"procedure one, absences and history", caseProcedureOneAbsencesAndHistory},
      {"declared variables under the split cap", caseDeclaredVariablesUnderTheSplitCap},
      {"further income groups, no overall cap", caseFurtherIncomeGroupsAndNoOverallCap},
      {"integral bonus, negative health", caseIntegralBonusNegativeHealthHalfUnit},
      {"calendar of 365 days", caseCalendarOf365Days},
      {"proportional rule, absences, health window", caseProportionalRuleAbsencesAndHealthWindow},
      {"UVT divisor, base no row covers", caseUvtDivisorAndUncoveredBase},
      {"rounding points", caseRoundingPoints},
      {"bonus months from the health months", caseBonusMonthsFromTheEmployeesHealthMonths},
      {"health cap with more decimals than the cent", caseHealthCapWithMoreDecimalsThanTheCent},
      {"no months to divide by", caseNoMonthsToDivideBy},
  };
  for (const auto& c : cases) {
    Fixture fx;
    c.run(fx);
    expectEveryEmployeeExplained(fx, c.name);
  }
  for (const ProcedureOneRow& row : kProcedureOneRows) {
    Fixture fx;
    caseProcedureOneRule(fx, row);
    expectEveryEmployeeExplained(fx, "procedure one rule");
  }
  for (const CutOffRow& row : kCutOffRows) {
    Fixture fx;
    caseCutOffEdge(fx, row);
    expectEveryEmployeeExplained(fx, row.id);
  }
}

}  // namespace
}  // namespace srfs4::testing
