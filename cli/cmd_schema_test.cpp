// srfs4 schema and srfs4 template through the real program: the column
// reference, and the starter files that take a new company from init to a
// first run that calculates every employee with the percentage the rules give.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "importing/table_reference.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::app {
namespace {

using testing::Backend;
using testing::Fixture;
using testing::program;
using testing::Ran;

TEST(CmdSchema, EveryTableAndColumnIsDescribed) {
  for (const TableSchema& t : hostSchema()) {
    EXPECT_FALSE(tableMeaning(t.name).empty()) << t.name;
    for (const ColumnDef& c : t.columns)
      EXPECT_FALSE(columnMeaning(t.name, c.name).empty()) << t.name << "." << c.name;
  }
  Fixture fx;
  Ran r = program(fx.dir(), "schema acu");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ACU: Accumulated payroll"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  EMPLEADO      code          20     key    employee code\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  VALOR         number                      amount, pesos\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("EMP:"), std::string::npos) << "one table only";
  r = program(fx.dir(), "schema");
  for (const TableSchema& t : hostSchema())
    EXPECT_NE(("\n" + r.out).find("\n" + t.name + ": "), std::string::npos) << t.name;
  r = program(fx.dir(), "schema NOPE");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown table 'NOPE'; the host tables are EMP, EMR"), std::string::npos)
      << r.err;
}

class CmdTemplate : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, CmdTemplate, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

TEST_P(CmdTemplate, StarterFilesTakeACompanyFromInitToACorrectFirstRun) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  const std::string dir = fx.dir() + "/starter";
  const std::string db = " --db '" + fx.dbPath() + "'";
  Ran r = program(fx.dir(), "template --out '" + dir + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = program(fx.dir(), "init" + db);
  ASSERT_EQ(r.status, 0) << r.err;
  r = program(fx.dir(), "preset" + db + " --concept RS26 --law 2026 --year 2026");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const TemplateFile& f : templateFiles("RS26", Lang::english())) {
    if (f.table.empty()) continue;
    r = program(fx.dir(), "import" + db + " --table " + f.table + " --mode " + f.mode + " '" + dir +
                              "/" + f.name + "'");
    ASSERT_EQ(r.status, 0) << f.name << ": " << r.err;
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << f.name << ": " << r.out;
  }
  // The configuration check finds nothing to fix.
  r = program(fx.dir(), "check" + db + " --concept RS26 --from 2025-06-01 --to 2026-05-31");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("check of concept RS26: nothing to say"), std::string::npos)
      << r.out << r.err;
  r = program(fx.dir(), "run" + db +
                            " --concept RS26 --from 2025-06-01 --to 2026-05-31 --web --out '" +
                            fx.dir() + "'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("employees calculated: 4"), std::string::npos) << r.out;

  // The figures by hand, rules of 2026 (UVT 52,374; the table of art. 383;
  // exempt 25 % up to 790 UVT a year; deductions and exempt income at most
  // 40 % of the income net of mandatory contributions and 1,340 UVT):
  // T001: income 12 x 12,000,000 + two bonuses of 6,000,000 = 156,000,000;
  //   pension and solidarity 7,200,000 and health 5,760,000 are not income
  //   (net 143,040,000); voluntary pension 12,000,000, prepaid health
  //   7,200,000, dependents 10 % = 15,600,000, exempt 25 % of 108,240,000 =
  //   27,060,000: 61,860,000 over the 40 % cap of 57,216,000. Base
  //   85,824,000 / 13 = 6,601,846 = 126.05 UVT; tax (126.05 - 95) x 19 % =
  //   5.8995 UVT = 4.68 %.
  // T002: income 130,000,000, contributions 6,000,000 and 4,800,000, housing
  //   interest 18,000,000, exempt 25,300,000 (under the cap of 47,680,000).
  //   Base 75,900,000 / 13 = 111.48 UVT; tax 3.1312 UVT = 2.81 %.
  // T003: 4,000,000 a month stays under 95 UVT: 0 %.
  // T004: hired 2025-12-01, six months: income 91,250,000 / 6; exempt share
  //   at its cap 790 UVT / 12 x 6 months = 20,687,730. Base 62,462,270 / 6 =
  //   198.77 UVT; tax (198.77 - 150) x 28 % + 10 = 23.6556 UVT = 11.90 %.
  const struct {
    const char* code;
    const char* percent;
  } expected[] = {{"T001", "4.68"}, {"T002", "2.81"}, {"T003", "0.00"}, {"T004", "11.90"}};
  for (const auto& e : expected) {
    EXPECT_EQ(
        fx.scalar(std::string("SELECT PROCEDIMTO FROM EMP WHERE EMPLEADO = '") + e.code + "'"), "2")
        << e.code;
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.2f", fx.percentOf(e.code));
    EXPECT_EQ(std::string(shown), e.percent) << e.code;
  }
  // The employee variable of the monthly health deduction is written.
  EXPECT_EQ(fx.variableOf("T001", "SALUD_OBLIGATORIA").value_or(""), "480000");

  // The folder's files are never overwritten.
  r = program(fx.dir(), "template --out '" + dir + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("README.txt exists already"), std::string::npos) << r.err;
}

// The same company as Excel in Spanish saves it (';', decimal commas,
// day-first dates, codes as ="001") and as one workbook (a sheet a table,
// code columns as text): imported as its README says, the check finds
// nothing and the first run gives the percentages of the plain files.
TEST_P(CmdTemplate, ExcelFilesAndTheWorkbookGiveTheSameFirstRun) {
  SRFS4_NEED_BACKEND(GetParam());
  for (const char* form : {"excel", "xlsx"}) {
    SCOPED_TRACE(form);
    Fixture fx(GetParam());
    const std::string dir = fx.dir() + "/inicio";
    const std::string db = " --db '" + fx.dbPath() + "'";
    const bool xlsx = std::string(form) == "xlsx";
    Ran r = program(fx.dir(), "template --lang es --out '" + dir + "'" + (xlsx ? " --xlsx" : ""));
    ASSERT_EQ(r.status, 0) << r.err;
    if (!xlsx) {
      const std::string emp = testing::readFile(dir + "/EMP.csv");
      EXPECT_EQ(emp.rfind("\xEF\xBB\xBF" "EMPLEADO;APELLIDOS;", 0), 0u) << emp;
      EXPECT_NE(emp.find(";01/03/2019;2;10,50;MEN;1;52123456;O;0\r\n"), std::string::npos) << emp;
      EXPECT_NE(testing::readFile(dir + "/AGR.csv").find("BSAL;\"=\"\"001\"\"\";1\r\n"),
                std::string::npos);
      const std::string readme = testing::readFile(dir + "/README.txt");
      EXPECT_NE(readme.find("--date-format dd/mm/yyyy ACU.csv"), std::string::npos);
      // The commands name the database in the reader's words.
      EXPECT_NE(readme.find("  srfs4 init   --db empresa.db\n"), std::string::npos) << readme;
      EXPECT_EQ(readme.find("company.db"), std::string::npos) << readme;
    }
    ASSERT_EQ(program(fx.dir(), "init" + db).status, 0);
    ASSERT_EQ(program(fx.dir(), "preset" + db + " --concept RS26 --law 2026 --year 2026").status,
              0);
    for (const TemplateFile& f : templateFiles("RS26", Lang::english())) {
      if (f.table.empty()) continue;
      const std::string source =
          xlsx ? "--sheet " + f.table + " '" + dir + "/srfs4-template.xlsx'"
               : "--date-format dd/mm/yyyy '" + dir + "/" + f.name + "'";
      r = program(fx.dir(), "import" + db + " --table " + f.table + " --mode " + f.mode + " " +
                                source);
      ASSERT_EQ(r.status, 0) << f.name << ": " << r.err;
      EXPECT_EQ(r.out.find("warning"), std::string::npos) << f.name << ": " << r.out;
      EXPECT_EQ(r.out.find("note"), std::string::npos) << f.name << ": " << r.out;
    }
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM AGR WHERE CONCEPTO = '001'"), "1");
    r = program(fx.dir(), "check" + db + " --concept RS26 --from 2025-06-01 --to 2026-05-31");
    EXPECT_NE(r.out.find("check of concept RS26: nothing to say"), std::string::npos)
        << r.out << r.err;
    r = program(fx.dir(), "run" + db +
                              " --concept RS26 --from 2025-06-01 --to 2026-05-31 --web --out '" +
                              fx.dir() + "'");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const struct {
      const char* code;
      const char* percent;
    } expected[] = {{"T001", "4.68"}, {"T002", "2.81"}, {"T003", "0.00"}, {"T004", "11.90"}};
    for (const auto& e : expected) {
      char shown[16];
      std::snprintf(shown, sizeof shown, "%.2f", fx.percentOf(e.code));
      EXPECT_EQ(std::string(shown), e.percent) << e.code;
    }
  }
}

// A company set up from the files as Excel in Spanish writes them, with the
// traps planted one at a time: each gets its error or refusal (in Spanish),
// nothing stored changes on a refusal, and once fixed the company runs to
// the percentages of the clean files.
TEST_P(CmdTemplate, TrapsOfExcelFilesAreCaughtAndTheFixedCompanyRunsRight) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  const std::string dir = fx.dir() + "/inicio";
  const std::string db = " --db '" + fx.dbPath() + "' --lang es";
  const std::string period = " --concept RS26 --from 2025-06-01 --to 2026-05-31";
  ASSERT_EQ(program(fx.dir(), "template --lang es --out '" + dir + "'").status, 0);
  ASSERT_EQ(program(fx.dir(), "init" + db).status, 0);
  ASSERT_EQ(program(fx.dir(), "preset" + db + " --concept RS26 --law 2026 --year 2026").status, 0);
  for (const TemplateFile& f : templateFiles("RS26", Lang::english())) {
    if (f.table.empty() || f.table == "ACU") continue;
    Ran r = program(fx.dir(), "import" + db + " --table " + f.table + " --mode " + f.mode +
                                  " --date-format dd/mm/yyyy '" + dir + "/" + f.name + "'");
    ASSERT_EQ(r.status, 0) << f.name << ": " << r.err;
  }
  // The payroll saved again by Excel: the codes lost their zeros.
  std::string acu = testing::readFile(dir + "/ACU.csv");
  std::string lost = acu;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"=\"\"001\"\"\"", "1"},
                                 {"\"=\"\"020\"\"\"", "20"}})
    for (std::size_t at = lost.find(from); at != std::string::npos; at = lost.find(from, at))
      lost.replace(at, from.size(), to);
  std::ofstream(fx.dir() + "/ACU-excel.csv", std::ios::binary) << lost;
  Ran r = program(fx.dir(), "import" + db + " --table ACU --date-format dd/mm/yyyy '" + fx.dir() +
                                "/ACU-excel.csv'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = program(fx.dir(), "check" + db + period);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error: conceptos de nómina de ACU coinciden con un concepto de AGR solo si "
                       "se ignoran los ceros a la izquierda o los espacios: \"1\" ("),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" filas) es 001 (BSAL); \"20\" ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error: RetSemBas nombra la agrupación de conceptos BSAL (001, 020), pero "
                       "la tabla ACU no tiene ninguna fila de nómina de sus conceptos"),
            std::string::npos)
      << r.out;
  r = program(fx.dir(), "run" + db + period + " --web --out '" + fx.dir() + "'");
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_DOUBLE_EQ(fx.percentOf("T001"), 10.5) << "nothing stored";

  // Fixed: the months loaded again from the file with the codes as text.
  r = program(fx.dir(), "import" + db + " --table ACU --mode replace --date-format dd/mm/yyyy '" +
                            dir + "/ACU.csv'");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rows = fx.scalar("SELECT COUNT(*) FROM ACU");

  // A corrected salary added as a new row, and an amount of a tab file
  // that reads two ways: refused, nothing changes.
  std::ofstream(fx.dir() + "/fix.csv", std::ios::binary)
      << "EMPLEADO;CONCEPTO;FECHA;VALOR\r\nT001;\"=\"\"001\"\"\";31/01/2026;12.600.000\r\n";
  r = program(fx.dir(), "import" + db + " --table ACU --date-format dd/mm/yyyy '" + fx.dir() +
                            "/fix.csv'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("empleado T001, concepto 001, fecha 31/01/2026 ya está en ACU con VALOR "
                       "12.000.000; el archivo trae VALOR 12.600.000"),
            std::string::npos)
      << r.err;
  std::string tab = "\xFF\xFE";
  for (char c : std::string("EMPLEADO\tCONCEPTO\tFECHA\tVALOR\r\nT001\t001\t2026-05-15\t350.000\r\n"))
    tab += std::string(1, c) + '\0';
  std::ofstream(fx.dir() + "/unicode.txt", std::ios::binary) << tab;
  r = program(fx.dir(), "import" + db + " --table ACU '" + fx.dir() + "/unicode.txt'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("'350.000' se puede leer como 350 o como 350000"), std::string::npos)
      << r.err;
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU"), rows);

  r = program(fx.dir(), "check" + db + period);
  EXPECT_NE(r.out.find("revisión del concepto RS26: nada que señalar"), std::string::npos) << r.out;
  r = program(fx.dir(), "run" + db + period + " --web --out '" + fx.dir() + "'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const struct {
    const char* code;
    const char* percent;
  } expected[] = {{"T001", "4.68"}, {"T002", "2.81"}, {"T003", "0.00"}, {"T004", "11.90"}};
  for (const auto& e : expected) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.2f", fx.percentOf(e.code));
    EXPECT_EQ(std::string(shown), e.percent) << e.code;
  }
}

}  // namespace
}  // namespace srfs4::app
