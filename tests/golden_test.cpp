// Golden end-to-end cases: a small company is written into the host tables, a
// whole web run of SRFS4 goes over it, and the export file is compared byte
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
  std::string pctBefore, pctAfter;                    // n5.2
  std::string income, mandatory, voluntary, health;   // n15
  std::string research, housing, prepaid, dependents, icetex;  // n13
  std::string baseBefore, exempt, totalDed, cap, totalFinal, taxable, monthly, uvt;  // n15
  std::string hired;                                  // d6.
  std::string months;                                 // n5.2
};

std::string right(std::size_t width, const std::string& text) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string exportLine(const Line& l) {
  std::string s;
  auto col = [&](const std::string& v) { s += v + "|"; };
  col(l.employee);
  col(l.name);
  col(l.procBefore);
  col(l.procAfter);
  col(right(5, l.pctBefore));
  col(right(5, l.pctAfter));
  for (const std::string* v : {&l.income, &l.mandatory, &l.voluntary, &l.health}) col(right(15, *v));
  for (const std::string* v : {&l.research, &l.housing, &l.prepaid, &l.dependents, &l.icetex})
    col(right(13, *v));
  for (const std::string* v : {&l.baseBefore, &l.exempt, &l.totalDed, &l.cap, &l.totalFinal,
                               &l.taxable, &l.monthly, &l.uvt})
    col(right(15, *v));
  col(l.hired);
  col(right(5, l.months));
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

Fixture::Result runOk(Fixture& fx, const Fixture::Options& o = {}) {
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
void caseSalaryOnlySixMonths(Fixture& fx) {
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

  Fixture::Result res = runOk(fx);

  const std::vector<Line> expected = {
      {"E001", "PEREZ GOMEZ ANA", "2", "2", "5.50", "6.55", "60,740,741", "0", "0", "0", "0",
       "0", "0", "0", "0", "60,740,741", "15,185,185", "15,185,185", "24,296,296", "15,185,185",
       "45,555,556", "7,592,593", "145", "01.01.2020", "6.00"},
      {"E002", "RODRIGUEZ VILLANUEVA MARIA FER", "2", "2", "0.00", "19.06", "150,000,000", "0",
       "0", "0", "0", "0", "0", "0", "0", "150,000,000", "37,500,000", "37,500,000",
       "60,000,000", "37,500,000", "112,500,000", "18,750,000", "358", "01.01.2020", "6.00"},
      {"E003", "DIAZ LUIS", "2", "2", "3.50", "0.00", "9,000,000", "0", "0", "0", "0", "0", "0",
       "0", "0", "9,000,000", "2,250,000", "2,250,000", "3,600,000", "2,250,000", "6,750,000",
       "2,250,000", "43", "01.04.2026", "3.00"},
  };
  EXPECT_EQ(res.exportText, exportText(expected));

  // The income after the bonus deduction, one always-written line each.
  EXPECT_EQ(linesStarting(res.rru, "DEVENGADOS AL FINAL "),
            (std::vector<std::string>{"DEVENGADOS AL FINAL 60740740.68",
                                      "DEVENGADOS AL FINAL 150000000",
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

  EXPECT_EQ(res.exportText,
            exportText({{"E030", "CASTRO PEDRO", "2", "2", "0.00", "3.24", "104,000,000", "0",
                         "0", "0", "0", "0", "0", "0", "0", "104,000,000", "26,000,000",
                         "26,000,000", "41,600,000", "26,000,000", "78,000,000", "6,000,000",
                         "115", "01.01.2020", "13.00"}}));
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
  EXPECT_EQ(a.exportText,
            exportText({{"E010", "MARTINEZ SOFIA", "2", "2", "4.00", "5.59", "74,115,996",
                         "3,600,000", "22,234,799", "0", "0", "0", "0", "0", "0", "48,281,197",
                         "9,000,000", "31,234,799", "28,206,398", "28,206,398", "42,309,598",
                         "7,051,600", "135", "01.01.2020", "6.00"}}));
  EXPECT_EQ(linesStarting(a.rru, "DEVENGADOS AL FINAL "),
            std::vector<std::string>{"DEVENGADOS AL FINAL 74115996"});
  EXPECT_DOUBLE_EQ(fx.percentOf("E010"), 5.59);
  EXPECT_EQ(fx.procedureOf("E010"), "2");

  fx.param("PrfFechaCorteE", "2026-03-31");
  fx.param("Ret:TopDed", "20000000");
  fx.param("Ret:TopDedF", "25000000");
  Fixture::Result b = runOk(fx);
  EXPECT_EQ(b.exportText,
            exportText({{"E010", "MARTINEZ SOFIA", "2", "2", "5.59", "6.54", "74,115,996",
                         "3,600,000", "20,000,000", "0", "0", "0", "0", "0", "0", "50,515,996",
                         "12,628,999", "32,628,999", "25,000,000", "25,000,000", "45,515,996",
                         "7,585,999", "145", "01.01.2020", "6.00"}}));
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

  Fixture::Employee e21;
  e21.code = "E021";
  e21.surnames = "GARCIA";
  e21.names = "ELENA";
  e21.hired = "2026-03-16";
  fx.employee(e21);
  fx.acu("E021", "001", "2026-03-31", 6000000);
  monthly(fx, "E021", "001", {"2026-04-30", "2026-05-31", "2026-06-30"}, 12000000);
  fx.acu("E021", "102", "2026-03-31", 240000);
  monthly(fx, "E021", "102", {"2026-04-30", "2026-05-31", "2026-06-30"}, 480000);

  Fixture::Result res = runOk(fx);

  const std::vector<Line> expected = {
      {"E020", "LOPEZ CARLOS", "2", "2", "0.00", "8.21", "90,000,000", "0", "0", "3,300,000",
       "2,000,000", "7,200,000", "5,027,904", "9,000,000", "1,200,000", "63,472,096",
       "15,568,024", "36,795,928", "33,880,000", "33,880,000", "50,820,000", "8,470,000", "162",
       "01.01.2020", "6.00"},
      {"E021", "GARCIA ELENA", "2", "2", "0.00", "8.83", "42,000,000", "0", "0", "1,200,000", "0",
       "0", "0", "0", "0", "40,800,000", "10,200,000", "10,200,000", "16,320,000", "10,200,000",
       "30,600,000", "8,742,857", "167", "16.03.2026", "3.50"},
  };
  EXPECT_EQ(res.exportText, exportText(expected));

  EXPECT_EQ(fx.variableOf("E020", "SALUD_OBL"), std::optional<std::string>("550000"));
  EXPECT_EQ(fx.variableOf("E021", "SALUD_OBL"), std::optional<std::string>("480000"));
  EXPECT_DOUBLE_EQ(fx.percentOf("E020"), 8.21);
  EXPECT_DOUBLE_EQ(fx.percentOf("E021"), 8.83);
  EXPECT_EQ(fx.procedureOf("E020"), "2");
  EXPECT_EQ(fx.procedureOf("E021"), "2");
}

TEST(Golden, SalaryOnlySixMonths) {
  Fixture fx;
  caseSalaryOnlySixMonths(fx);
}

TEST(Golden, ThirteenMonthPolicy) {
  Fixture fx;
  caseThirteenMonthPolicy(fx);
}

TEST(Golden, ContributionsCapsAndBonusWithAndWithoutExemptCutDate) {
  Fixture fx;
  caseContributionsCapsAndBonus(fx);
}

TEST(Golden, WorkerDeductionsAndHealthFromHireDate) {
  Fixture fx;
  caseWorkerDeductionsAndHealth(fx);
}

}  // namespace
}  // namespace srfs4::testing
