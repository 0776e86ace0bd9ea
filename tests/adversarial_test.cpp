// Whole runs over the sample company with hostile policy values and data:
// every run must end normally with its timing line, every export value must
// be a finite number in its column, and nothing stored or logged may show a
// NaN or an infinity.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cli/run_command.h"
#include "core/decimal.h"
#include "host/host.h"
#include "tests/fixture.h"
#include "tests/reliability_support.h"

namespace srfs4::testing {
namespace {

// Every policy parameter the run reads.
const char* const kParameters[] = {
    "PRF:N_Var_Trab_A",
    "PRF:VarAnual",
    "PRF:Vrb_Dep",
    "PRF:Vrb_Icetex",
    "PRF:Vrb_Invest",
    "PRF:Vrb_Sld_A",
    "PRf:NPAG",
    "PorcDep",
    "Prf:Fechafin",
    "Prf:FechafinN",
    "Prf:FechafinST",
    "Prf:Fechaini",
    "Prf:FechainiST",
    "Prf:NoVerAnt",
    "Prf:ProcDed",
    "Prf:SldVlrCero",
    "Prf:TipCld",
    "Prf:TipExe",
    "Prf:VaribSldObl",
    "Prf:VerPerAct",
    "PrfAgr_Ded_Sl",
    "PrfAgrup_Cpt_Sl",
    "PrfFechaCorteE",
    "Ret:DenDep",
    "Ret:TipoTopDep",
    "Ret:TopDed",
    "Ret:TopDedF",
    "Ret:TopDepend",
    "Ret:TopSalud",
    "Ret:TopViv",
    "Ret:VerEMR",
    "RetAgBaseTik",
    "RetAgTik",
    "RetAgrupBaseDep",
    "RetAgrupBaseIcetex",
    "RetAgrupBaseSal",
    "RetAgrupBaseViv",
    "RetAgrupaExenta",
    "RetAgrupa_2",
    "RetAgrupa_Int",
    "RetDebugEmp",
    "RetDed_STP",
    "RetDen1Prop",
    "RetDivTik",
    "RetExcAnt",
    "RetFactPres",
    "RetFechaCorte",
    "RetNSalTopeBas",
    "RetNSalTopeTik",
    "RetSalTopeBas",
    "RetSalTopeTik",
    "RetSemBas",
    "RetSemDenB",
    "RetSemDenD",
    "RetSemDenP",
    "RetSemDenS",
    "RetSemDev",
    "RetSemPen",
    "RetSemPm1Ps1",
    "RetSemPm1Ps2",
    "RetSemPm1Ps3",
    "RetSemPm1Ps4",
    "RetSinActEMP",
    "RetSinDivDen",
    "RetTipAu",
    "RetTipDivTik",
    "RetTopIcetex",
    "RetTopTik",
    "RetTopViv",
    "RetTopeDedObl",
    "RetTopeExn",
    "RetTopeSalud",
    "RetVlrUVTDiv",
    "RettopProc1",
    "RteAgrup_Cpt_Au",
    "RteBaseMes",
    "RteTopDias",
    "TopDed",
    "TopDedF",
    "TopDepend",
    "TopSalud",
};

// Parameters that switch groups, codes or the skip of every employee: kept as
// the company has them when the numbers are made hostile, so that the hostile
// numbers reach the calculation of every employee.
bool isGroupOrCode(const std::string& name) {
  // The comparison is exact and case-sensitive, so a name here must be spelled as in kParameters:
  // "PRf:NPAG" matches only with its lower-case f. A misspelled entry would quietly get the
  // hostile value like any number.
  for (const char* n : {"RetSemBas", "RetSemPen", "RetDed_STP", "PrfAgr_Ded_Sl", "PrfAgrup_Cpt_Sl",
                        "RetAgTik", "RetAgBaseTik", "RteAgrup_Cpt_Au", "Prf:VaribSldObl",
                        "RetDebugEmp", "PRf:NPAG", "RetSinActEMP", "RteTopDias"})
    if (name == n) return true;
  // Whatever is not listed counts as a number, the date parameters included. A name added to
  // kParameters is therefore made hostile in the numbers-only cases unless it is added above too.
  return false;
}

// With numbersOnly the 13 names of isGroupOrCode keep the sample company's values; without it they
// are overwritten as well, which is why those cases expect no employee in the export.
void everyParameter(Fixture& fx, const std::string& value, bool numbersOnly) {
  for (const char* name : kParameters)
    if (!numbersOnly || !isGroupOrCode(name)) fx.param(name, value, kSampleConcept);
}

// The text in `set` goes into the statement as it stands, so the caller writes complete SQL
// assignments with their own quotes.
void someEmployees(Fixture& fx, const std::string& set) {
  fx.sql("UPDATE EMP SET " + set + " WHERE EMPLEADO IN ('E0001', 'E0005', 'E0013', 'E0016')");
}

// One row of the table below. The test prepares the sample company first and then calls setUp,
// which may change the database, the run's options (such as its period) or both.
struct HostileCase {
  // Also becomes the test's name once punctuation is replaced, so two cases must differ in more
  // than punctuation.
  const char* name;
  std::function<void(Fixture&, Fixture::Options&)> setUp;
  // A lower bound, compared with the export's lines less its header: 40 asks for at least 41
  // lines, and 0 still asks for the header.
  std::size_t calculated = 40;  // employees at least in the export (the company has 46)
};

// With no months of salary in the policy ("RetSemDenB" not a positive whole
// number) only the 8 employees hired inside the period have months of their
// own (the proportional count); the others are not calculated.
constexpr std::size_t kHiredInThePeriod = 8;

// The test's parameter is an index into this table, so a new row becomes a test without any other
// change. A row without a third value expects the default 40 employees.
const HostileCase kCases[] = {
    {"every number huge",
     [](Fixture& fx, Fixture::Options&) {
       // This is still a positive whole number, so "RetSemDenB" keeps giving months of salary and
       // the default minimum holds. The negative, zero, fractional and non-numeric values below do
       // not, hence their minimum of 8.
       everyParameter(fx, "99999999999999999999999999", true);
     }},
    {"every number negative",
     [](Fixture& fx, Fixture::Options&) { everyParameter(fx, "-999999", true); },
     kHiredInThePeriod},
    {"every number zero", [](Fixture& fx, Fixture::Options&) { everyParameter(fx, "0", true); },
     kHiredInThePeriod},
    {"every number a tiny fraction",
     [](Fixture& fx, Fixture::Options&) { everyParameter(fx, "0.0000001", true); },
     kHiredInThePeriod},
    {"every number non-numeric",
     [](Fixture& fx, Fixture::Options&) { everyParameter(fx, "x'; DROP TABLE EMP; --", true); },
     kHiredInThePeriod},
    {"every number longer than its field",
     [](Fixture& fx, Fixture::Options&) { everyParameter(fx, std::string(300, '9'), true); }},
    {"every parameter non-numeric",
     [](Fixture& fx, Fixture::Options&) { everyParameter(fx, "x'; DROP TABLE EMP; --", false); },
     0},
    {"every parameter longer than its field",
     [](Fixture& fx, Fixture::Options&) { everyParameter(fx, std::string(300, '9'), false); }, 0},
    {"every number 1e308 and dates after 2100",
     [](Fixture& fx, Fixture::Options&) {
       // This also writes 1e308 into the date parameters, so the dates must be set after it; in
       // the opposite order they would be lost.
       everyParameter(fx, "1e308", true);
       for (const char* n : {"Prf:Fechaini", "Prf:Fechafin", "RetFechaCorte", "PrfFechaCorteE",
                             "Prf:FechainiST", "Prf:FechafinST", "Prf:FechafinN"})
         fx.param(n, "2150-12-31", kSampleConcept);
     },
     kHiredInThePeriod},
    {"denominators 0",
     [](Fixture& fx, Fixture::Options&) {
       // All other parameters keep the sample's values, so a figure that is not finite here points
       // to a division by one of these.
       for (const char* n : {"RetSemDenB", "RetSemDenP", "RetSemDenS", "RetSemDenD", "RetDivTik"})
         fx.param(n, "0", kSampleConcept);
       fx.param("RetSinDivDen", "S", kSampleConcept);
     },
     kHiredInThePeriod},
    {"denominators negative",
     [](Fixture& fx, Fixture::Options&) {
       // -13 is whole but not positive, so "RetSemDenB" gives no months, just as with 0.
       for (const char* n :
            {"RetSemDenB", "RetSemDenP", "RetSemDenS", "RetSemDenD", "RetDivTik", "RetVlrUVTDiv"})
         fx.param(n, "-13", kSampleConcept);
     },
     kHiredInThePeriod},
    {"denominator of a hundredth",
     [](Fixture& fx, Fixture::Options&) {
       // 0.01 is positive but not whole, so it gives no months either. Dividing by it would
       // multiply an amount by 100.
       for (const char* n : {"RetSemDenB", "RetSemDenP", "RetSemDenS", "RetSemDenD"})
         fx.param(n, "0.01", kSampleConcept);
     },
     kHiredInThePeriod},
    {"UVT of 0.0001", [](Fixture& fx, Fixture::Options&) { fx.uvt(2026, 0.0001); }},
    {"UVT of 1e300", [](Fixture& fx, Fixture::Options&) { fx.uvt(2026, 1e300); }},
    {"UVT of 0 and negative",
     [](Fixture& fx, Fixture::Options&) {
       fx.uvt(2026, -52374);
       fx.param("RetVlrUVTDiv", "0", kSampleConcept);
     },
     0},
    {"absences longer than the period",
     [](Fixture& fx, Fixture::Options&) {
       // The sample's own absences go first, so that the rows added below are the only ones.
       fx.sql("DELETE FROM AUS");
       for (const char* e : {"E0001", "E0005", "E0013", "E0016", "E0020"})
         fx.absence(e, "201", "2020-01-01", "2030-12-31", 4000);
       // A billion days claimed for dates that span 365.
       fx.absence("E0003", "203", "2025-06-01", "2026-05-31", 1e9);
       // The same dates swapped, with a negative number of days.
       fx.absence("E0004", "203", "2026-05-31", "2025-06-01", -400);
     }},
    {"accumulations of plus and minus 1e15",
     [](Fixture& fx, Fixture::Options&) {
       // A double holds whole numbers exactly up to 9007199254740992, so one 1e15 is exact but a
       // sum of ten is already past that limit.
       fx.sql("UPDATE ACU SET VALOR = 1e15 WHERE EMPLEADO IN ('E0001', 'E0002', 'E0003')");
       fx.sql("UPDATE ACU SET VALOR = -1e15 WHERE EMPLEADO IN ('E0004', 'E0005', 'E0006')");
       // These two keep the size of their own amounts and change only the sign, so their totals
       // are ordinary figures below zero.
       fx.sql("UPDATE ACU SET VALOR = -VALOR WHERE EMPLEADO IN ('E0007', 'E0008')");
       // Combined with the updates above, E0001 is huge and positive in both tables and E0004
       // negative in both, while E0003 and E0007 have opposite signs in the two.
       fx.sql("UPDATE VTR SET VALOR = 1e15 WHERE EMPLEADO IN ('E0001', 'E0007')");
       fx.sql("UPDATE VTR SET VALOR = -1e15 WHERE EMPLEADO IN ('E0003', 'E0004')");
     }},
    {"hire dates before 1900 and after 2100",
     [](Fixture& fx, Fixture::Options&) {
       fx.sql("UPDATE EMP SET F_ANTIGUEDAD = '1801-01-01' WHERE EMPLEADO IN ('E0001', 'E0002')");
       fx.sql("UPDATE EMP SET F_ANTIGUEDAD = '1899-12-31' WHERE EMPLEADO IN ('E0003', 'E0004')");
       fx.sql("UPDATE EMP SET F_ANTIGUEDAD = '2101-01-01' WHERE EMPLEADO IN ('E0005', 'E0006')");
       fx.sql("UPDATE EMP SET F_ANTIGUEDAD = '9999-12-31' WHERE EMPLEADO = 'E0007'");
       fx.sql("UPDATE EMP SET F_ANTIGUEDAD = NULL WHERE EMPLEADO = 'E0008'");
       fx.sql("UPDATE ACU SET FECHA = '1850-01-01' WHERE EMPLEADO = 'E0009'");
       // One employment that covers the whole range of years, with both ends outside 1900 to 2100.
       fx.history("E0010", "1800-12-28", "2200-01-01");
     }},
    {"a period before 1900",
     [](Fixture& fx, Fixture::Options& o) {
       o.from = "1899-01-01";
       o.to = "1899-06-30";
       fx.uvt(1899, 1);
     },
     0},
    {"a period after 2100",
     [](Fixture& fx, Fixture::Options& o) {
       o.from = "2150-01-01";
       o.to = "2150-06-30";
       fx.uvt(2150, 52374);
       // Only these two employees get accumulations inside the period, all on one day, which is
       // where the minimum of 2 comes from.
       fx.sql("UPDATE ACU SET FECHA = '2150-03-15' WHERE EMPLEADO IN ('E0001', 'E0002')");
     },
     2},
    {"a period that ends before it starts",
     [](Fixture&, Fixture::Options& o) {
       // No day is both on or after the start and on or before the end, so no employee has to be
       // calculated.
       o.from = "2026-05-31";
       o.to = "2025-06-01";
       o.year = "2026";
     },
     0},
    {"hire dates after retirement dates",
     [](Fixture& fx, Fixture::Options&) {
       fx.param("Ret:VerEMR", "S", kSampleConcept);
       // Each of the five gets two employments that end before they start, the second by more than
       // two centuries.
       for (const char* e : {"E0001", "E0002", "E0003", "E0020", "E0030"}) {
         fx.history(e, "2026-01-01", "2025-07-01");
         fx.history(e, "2025-09-01", "1810-01-01");
       }
       // E0001 is in both lists, so it has the reversed history and the changed hire date
       // together.
       someEmployees(fx, "F_ANTIGUEDAD = '2026-06-15'");
     }},
    {"codes and names with quotes, semicolons, percent signs, 200 characters",
     [](Fixture& fx, Fixture::Options&) {
       const std::string longCode(200, 'C');
       const std::string longName(200, 'N');
       // The values cover SQL quotes, semicolons, LIKE wildcards, printf conversions, great length
       // and letters outside ASCII.
       struct {
         std::string code, surnames, names;
       } people[] = {
           {"O'BRIEN", "O'BRIEN \"EL\"", "JOHN'S"}, {"E;1;DROP TABLE EMP", "SEMI;COLON", "A;B"},
           {"E%_1", "100% SEGURO", "%s%n%d"},       {longCode, longName, longName},
           {"Ñ'%;\"", "MUÑOZ ' OR '1'='1", "--"},
       };
       Status st;
       for (const auto& p : people) {
         // literal() turns each value into an SQL literal, so its quotes arrive as data. The other
         // columns come from E0003, which makes the copy a complete employee.
         fx.sql("INSERT INTO EMP SELECT " + fx.db().literal(p.code) + ", " +
                fx.db().literal(p.surnames) + ", " + fx.db().literal(p.names) +
                ", F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, TIPO_NOMINA, CLAVE_ACUM, COD_AUX, "
                "REL_LABORAL, FACT_PREST, ESTADO, IND_P_LIQ FROM EMP WHERE EMPLEADO = 'E0003'");
         // The copies need payroll rows to be calculated. With them the company has 46 + 5 = 51
         // employees, of which at least 50 must be exported.
         fx.sql("INSERT INTO ACU SELECT " + fx.db().literal(p.code) +
                ", CONCEPTO, FECHA, VALOR FROM ACU WHERE EMPLEADO = 'E0003'");
         fx.sql("INSERT INTO VTR SELECT " + fx.db().literal(p.code) +
                ", NUMERO, VALOR FROM VTR WHERE EMPLEADO = 'E0001'");
       }
       // The quote now arrives through a policy value as well as through the employee's code.
       fx.param("RetDebugEmp", "O'BRIEN", kSampleConcept);
     },
     50},
    {"names and codes with the export's separator and line breaks",
     [](Fixture& fx, Fixture::Options&) {
       // char() is SQLite's function; it puts a real carriage return and line feed inside the
       // name.
       fx.sql(
           "UPDATE EMP SET APELLIDOS = 'PEREZ|GOMEZ', NOMBRES = 'ANA' || char(13) || char(10) || "
           "'MARIA|' WHERE EMPLEADO = 'E0003'");
       fx.sql("UPDATE EMP SET NOMBRES = '|||' || char(10) WHERE EMPLEADO = 'E0005'");
       // The code changes in all six tables alike; a table left out would keep rows under a code
       // that no employee has any more.
       for (const char* table : {"EMP", "ACU", "VTR", "EMR", "AUS", "EMV"})
         fx.sql(std::string("UPDATE ") + table +
                " SET EMPLEADO = 'E|0004' || char(13) WHERE EMPLEADO = 'E0004'");
     }},
    {"employee fields out of range",
     [](Fixture& fx, Fixture::Options&) {
       someEmployees(fx, "PORC_RET = 1e15, FACT_PREST = -1e15");
       // The signs are the reverse of those above, and the payroll type is one that does not
       // exist.
       fx.sql(
           "UPDATE EMP SET PORC_RET = -1e15, FACT_PREST = 1e15, TIPO_NOMINA = 'NOEXISTE' "
           "WHERE EMPLEADO IN ('E0002', 'E0006')");
       fx.sql("UPDATE EMP SET PROCEDIMTO = '1' WHERE EMPLEADO IN ('E0003', 'E0004')");
       // Without a WHERE clause this changes every row of the table.
       fx.sql("UPDATE PRF SET VRB_SLD = 99999, N_VAR_TRAB = -5, PRC_OBL = 1e15, EXN_SEM = -1e15");
       fx.sql(
           "UPDATE VSY SET SAL_MIN_LEGA = 0, SAL_MIN_EMPR = -1, SAL_MIN_CONV = 1e15, "
           "PORC_SAL_INT = 1e15");
     }},
    {"a hostile tax table",
     [](Fixture& fx, Fixture::Options&) {
       // Rates of 0 and of exactly 30 meet neither condition and stay as they are. The rows set to
       // 1e15 here are above 30, so the next update does not touch them.
       fx.sql("UPDATE TIM SET TARIFA = 1e15, DESCUENTO = -1e15, ADICION = 1e15 WHERE TARIFA > 30");
       fx.sql("UPDATE TIM SET TARIFA = -1e15 WHERE TARIFA > 0 AND TARIFA < 30");
       fx.sql("UPDATE AGR SET FACTOR = 1e15 WHERE AGRUPACION = 'AFPS'");
     }},
    {"a tax class with no rows",
     [](Fixture& fx, Fixture::Options&) { fx.sql("UPDATE PRF SET CLASE_TIMP = 'NOEXISTE'"); }, 0},
};

// Codes that the key compares as equal (trailing blanks, NUL characters) are
// listed once: SQLite 3.40 reports a malformed database for an IN list over
// the trailing-blank collation of the key that holds two of them.
TEST(HostileEmployeeList, CodesThatCompareEqualSelectEachEmployeeOnce) {
  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  // The explicit lengths keep the NUL characters: built from the bare literal, a string would end
  // at the first one, and "E0001\0" would be plain "E0001".
  const std::vector<std::string> codes = {"E0001", "E0001 ", std::string("E0001\0", 6),
                                          "",      " ",      std::string("\0\0 \0", 4),
                                          "E0002", "E0002"};
  // This run serves only to build the filter from the codes; the run under test is the one fx
  // starts with that filter.
  srfs4::Run r;
  r.db = &fx.db();
  attachHost(r);
  o.filter = employeeFilter(r, codes);
  Fixture::Result res = fx.run(o);
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  EXPECT_TRUE(hasTimingLine(res.rru));
  const std::vector<std::string> lines = splitLines(res.exportText);
  // The eight codes come down to E0001, a blank one that selects nobody, and E0002: the header and
  // two lines. The check must stop the test, since the lines are indexed below.
  ASSERT_EQ(lines.size(), 3u) << res.exportText;
  EXPECT_EQ(lines[1].rfind("E0001|", 0), 0u);
  EXPECT_EQ(lines[2].rfind("E0002|", 0), 0u);
}

class HostileCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HostileCases, EndsNormallyWithFiniteFigures) {
  const HostileCase& c = kCases[GetParam()];
  SCOPED_TRACE(c.name);
  Fixture fx;
  Fixture::Options o = sampleRun(fx);
  // "RetDebug" is not in kParameters, so even the cases that overwrite every parameter leave it
  // on.
  fx.param("RetDebug", "1", kSampleConcept);  // every trace line is written and checked
  // Called after sampleRun, so that the case's values replace the sample's, and once for both runs
  // below.
  c.setUp(fx, o);

  // Both runs use the same database, so the interactive run starts from what the web run stored.
  for (bool web : {true, false}) {
    SCOPED_TRACE(web ? "web run" : "interactive run");
    o.web = web;
    Fixture::Result res = fx.run(o);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    EXPECT_TRUE(hasTimingLine(res.rru))
        << "no timing line; last line: " << (res.rru.empty() ? "" : res.rru.back());
    expectSoundExport(res.exportText, c.name);
    EXPECT_GE(splitLines(res.exportText).size(), c.calculated + 1) << "employees exported";
    expectNoNonFiniteLines(res.rru, c.name);
    expectFiniteStore(fx);
  }
  // The database is still whole: every table can be read.
  EXPECT_NE(fx.scalar("SELECT COUNT(*) FROM EMP"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileCases, ::testing::Range<std::size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // Test names may hold only letters, digits and underscores: "UVT of
                           // 0.0001" becomes "UVT_of_0_0001".
                           std::string name;
                           for (char ch : std::string(kCases[info.param].name))
                             name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                         : '_');
                           return name;
                         });

// Parameter texts at the top of the exact decimal range: every conversion
// and rounding stays finite and in range (no overflow).
TEST(HostileDecimal, TheLargestTextsRoundAndScaleWithoutOverflow) {
  // The first two texts are the same size with opposite signs, and the third adds a fifth decimal
  // to the first.
  for (const char* text :
       {"17014118346046923173168730371588410.5727", "-17014118346046923173168730371588410.5727",
        "17014118346046923173168730371588410.57275", "99999999999999999999999999999999999"}) {
    SCOPED_TRACE(text);
    // fromText gives 0 for a text that parse refuses, which is what the second expectation below
    // relies on.
    const Decimal d = Decimal::fromText(text);
    // Rounding can go up past the value itself: at 0 places ...410.5727 becomes ...411. A wrapped
    // result would change sign or size and fail the 1e34 bound.
    for (int places = 0; places <= Decimal::kScale; ++places) {
      const double v = d.rounded(places).toReal();
      EXPECT_TRUE(std::isfinite(v));
      // A text the exact form holds keeps its size and sign; one it cannot hold is 0.
      if (Decimal::parse(text))
        EXPECT_GE(v * (text[0] == '-' ? -1 : 1), 1e34);
      else
        EXPECT_EQ(v, 0);
    }
    // A hundred times these values is about 1.7e36, so only a finite result is asked for, not a
    // particular one.
    EXPECT_TRUE(std::isfinite(d.times100().toReal()));
    EXPECT_TRUE(std::isfinite(d.div100().toReal()));
  }
}

}  // namespace
}  // namespace srfs4::testing
