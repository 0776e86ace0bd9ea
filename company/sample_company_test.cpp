// The sample company: what it holds, that it covers the cases the
// recalculation tells apart, that it follows its window, and that a failed
// build keeps nothing.
#include "company/sample_company.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "core/daynum.h"
#include "tests/temp_dir.h"

namespace srfs4 {
namespace {

// Checks a generated sample company by querying the database it was written to. Before each test
// the fixture opens a database in a temporary directory and creates its schema, so a test starts
// with tables that hold no rows. build() fills them for the window of samplePeriod(), while tests
// about another window, a repeated build or a refused one call buildSampleCompany themselves.
// Results come back through scalar() as text, or through number() where a test compares sizes, so
// many expectations are strings in the form the database gives them.
class SampleCompanyRun : public ::testing::Test {
 protected:
  void SetUp() override { db_ = open("sample.db"); }
  void TearDown() override { db_.reset(); }

  // Serves the fixture's own database and a second one beside it. The checks are EXPECT because an
  // ASSERT macro returns without a value, which a function with a result cannot do. On failure the
  // caller gets a null pointer.
  std::unique_ptr<Connection> open(const std::string& name) {
    Status st;
    auto db = openDatabase(dir_ + "/" + name, true, st);
    EXPECT_TRUE(db) << st.text;
    if (db) {
      EXPECT_TRUE(createSchema(*db).ok());
    }
    return db;
  }

  // The first column of the first row of a query, as text.
  static std::string scalar(Connection& db, const std::string& sql) {
    Status st;
    auto cur = db.select(sql, {}, st);
    EXPECT_TRUE(cur) << sql << ": " << st.text;
    // No cursor or no row gives empty text, so a query that finds nothing fails against a
    // non-empty expected value.
    if (!cur || !cur->next(st)) return {};
    return cur->text(0);
  }
  std::string scalar(const std::string& sql) { return scalar(*db_, sql); }
  // atof turns empty text into 0, so a query without a row also fails the checks for a count above
  // 0.
  double number(const std::string& sql) { return std::atof(scalar(sql).c_str()); }

  void build() {
    SamplePeriod p = samplePeriod();
    Status st = buildSampleCompany(*db_, p.from, p.to);
    ASSERT_TRUE(st.ok()) << st.text;
  }

  // Members are initialised in this order: dir_ reads tmp_.path(), so tmp_ has to come first.
  // Destruction runs backwards, so db_ goes before the directory.
  srfs4::testing::TempDir tmp_{"srfs4-sample"};
  const std::string dir_ = tmp_.path();
  std::unique_ptr<Connection> db_;
};

TEST_F(SampleCompanyRun, IsBuiltForTheJuneRecalculation) {
  SamplePeriod p = samplePeriod();
  EXPECT_EQ(isoDate(p.from), "2025-06-01");
  EXPECT_EQ(isoDate(p.to), "2026-05-31");
}

TEST_F(SampleCompanyRun, HoldsTheTaxFactsAndThePolicy) {
  build();
  // The comparison is on text, so the form of a number counts: a row count reads 50, a real amount
  // 31859.0 and the joined table row 33.0/360.0/69.0.
  const struct {
    const char* query;
    const char* expected;
  } rows[] = {
      {"SELECT COUNT(*) FROM EMP", "50"},
      {"SELECT COUNT(*) FROM ESSO WHERE TABLA = 'UVT'", "10"},
      {"SELECT VALOR FROM ESSO WHERE TABLA = 'UVT' AND CLAVE = '2017'", "31859.0"},
      {"SELECT VALOR FROM ESSO WHERE TABLA = 'UVT' AND CLAVE = '2026'", "52374.0"},
      {"SELECT CLASE_TIMP FROM PRF", "2020"},
      {"SELECT COUNT(*) FROM TIM WHERE CLASE = '2020'", "7"},
      {"SELECT COUNT(*) FROM TIM WHERE CLASE = '2019'", "7"},
      {"SELECT COUNT(*) FROM TIM WHERE CLASE = '2017'", "4"},
      {"SELECT TARIFA || '/' || DESCUENTO || '/' || ADICION FROM TIM WHERE CLASE = '2020' AND "
       "DESDE = 360",
       "33.0/360.0/69.0"},
      {"SELECT COUNT(*) FROM TIM WHERE CLASE = '2020' AND HASTA IS NULL AND DESDE = 2300", "1"},
      {"SELECT NOMBRE FROM CPT WHERE CONCEPTO = 'RTF2'",
       "RETENCION EN LA FUENTE PROCEDIMIENTO 2 SEMESTRAL"},
      {"SELECT VALOR FROM PAR WHERE CONCEPTO = 'RTF2' AND NOMBRE = 'RetSemDenB'", "13"},
      {"SELECT VALOR FROM PAR WHERE CONCEPTO = 'RTF2' AND NOMBRE = 'RetSemBas'", "BSAL"},
      {"SELECT VALOR FROM PAR WHERE CONCEPTO = '*' AND NOMBRE = 'RetDebug'", "0"},
      {"SELECT COUNT(*) FROM TNM", "2"},
      {"SELECT REL_SALIN FROM VSY", "I"},
      {"SELECT SAL_MIN_LEGA FROM VSY", "1750905.0"},
      // Severance is paid but belongs to no group.
      {"SELECT COUNT(*) FROM AGR WHERE CONCEPTO = '030'", "0"},
      {"SELECT COUNT(*) > 0 FROM ACU WHERE CONCEPTO = '030'", "1"},
  };
  for (const auto& row : rows) EXPECT_EQ(scalar(row.query), row.expected) << row.query;
  // Every group the parameters name has concepts.
  for (const char* group : {"BSAL", "ALIM", "AFPS", "SALU", "VOLU", "AUSN"})
    EXPECT_GT(number(std::string("SELECT COUNT(*) FROM AGR WHERE AGRUPACION = '") + group + "'"), 0)
        << group;
}

TEST_F(SampleCompanyRun, CoversTheCasesTheRulesTellApart) {
  build();
  // ISO dates sort as text in calendar order, so the queries can compare them directly. The quotes
  // are part of the strings because these are pasted into the SQL.
  const std::string from = "'2025-06-01'", to = "'2026-05-31'";
  const struct {
    const char* id;
    std::string query;
  } cases[] = {
      {"integral salaries", "SELECT COUNT(*) FROM EMP WHERE REL_LABORAL = 'I'"},
      {"own benefit factor", "SELECT COUNT(*) FROM EMP WHERE FACT_PREST > 0"},
      {"procedure 1", "SELECT COUNT(*) FROM EMP WHERE PROCEDIMTO = '1'"},
      {"hired inside the window", "SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD > " + from},
      {"hired on the last day", "SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD = " + to},
      {"rehired, earlier period in the window",
       "SELECT COUNT(*) FROM EMR WHERE F_RETIRO >= " + from + " AND F_RETIRO < " + to},
      {"rehired, earlier period before the window",
       "SELECT COUNT(*) FROM EMR WHERE F_RETIRO < " + from},
      {"prepaid health", "SELECT COUNT(*) FROM VTR WHERE NUMERO = 1"},
      {"housing interest", "SELECT COUNT(*) FROM VTR WHERE NUMERO = 2"},
      {"dependents", "SELECT COUNT(*) FROM VTR WHERE NUMERO = 3"},
      {"unpaid absences", "SELECT COUNT(*) FROM AUS WHERE CONCEPTO IN ('201', '203')"},
      {"paid sick leave", "SELECT COUNT(*) FROM AUS WHERE CONCEPTO = '202'"},
      {"fractional absence", "SELECT COUNT(*) FROM AUS WHERE DIAS <> ROUND(DIAS)"},
      {"retired", "SELECT COUNT(*) FROM EMP WHERE ESTADO = 'R'"},
      {"not liquidated", "SELECT COUNT(*) FROM EMP WHERE IND_P_LIQ = '0'"},
      {"payroll type not defined",
       "SELECT COUNT(*) FROM EMP WHERE TIPO_NOMINA NOT IN (SELECT TIPO_NOMINA FROM TNM)"},
      {"voluntary savings",
       "SELECT COUNT(DISTINCT EMPLEADO) FROM ACU WHERE CONCEPTO IN ('104', '105')"},
      {"food bonus", "SELECT COUNT(DISTINCT EMPLEADO) FROM ACU WHERE CONCEPTO = '040'"},
      {"a stored health variable", "SELECT COUNT(*) FROM EMV"},
      {"a year of income above 100,000,000",
       "SELECT COUNT(*) FROM (SELECT A.EMPLEADO FROM ACU A JOIN AGR G ON G.CONCEPTO = A.CONCEPTO "
       "AND G.AGRUPACION = 'BSAL' WHERE A.FECHA BETWEEN " +
           from + " AND " + to + " GROUP BY A.EMPLEADO HAVING SUM(A.VALOR) > 100000000)"},
      {"an employee without income in the window",
       "SELECT COUNT(*) FROM EMP WHERE ESTADO = ' ' AND F_ANTIGUEDAD < " + from +
           " AND EMPLEADO NOT IN (SELECT EMPLEADO FROM ACU WHERE FECHA BETWEEN " + from + " AND " +
           to + ")"},
  };
  // One row per case is enough, so the sample may change its numbers as long as no case loses its
  // last row.
  for (const auto& c : cases) EXPECT_GT(number(c.query), 0) << c.id;
  // Six months of history before the window (the first is December 2024,
  // with its service bonus on the 20th); nothing after it.
  EXPECT_EQ(scalar("SELECT MIN(FECHA) FROM ACU"), "2024-12-20");
  EXPECT_EQ(scalar("SELECT MAX(FECHA) FROM ACU"), "2026-05-31");
  // Contributions are whole hundreds of pesos; every amount is positive.
  EXPECT_EQ(
      scalar(
          "SELECT COUNT(*) FROM ACU WHERE CONCEPTO IN ('101', '102', '103') AND VALOR % 100 <> 0"),
      "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACU WHERE VALOR <= 0"), "0");
  // The legal minimum wage of the year for the plant staff on the minimum.
  EXPECT_EQ(scalar("SELECT VALOR FROM ACU WHERE EMPLEADO = 'E0024' AND CONCEPTO = '001' AND FECHA "
                   "= '2026-01-31'"),
            "1750905.0");
  // The same employee's month in 2025 carries the 2025 minimum: the amount follows the year of the
  // payroll date, not one value for the whole window.
  EXPECT_EQ(scalar("SELECT VALOR FROM ACU WHERE EMPLEADO = 'E0024' AND CONCEPTO = '001' AND FECHA "
                   "= '2025-07-31'"),
            "1423500.0");
}

TEST_F(SampleCompanyRun, IsTheSameOnEveryBuild) {
  build();
  // A second file name keeps the two builds apart; in the first database the rows would collide.
  auto other = open("other.db");
  SamplePeriod p = samplePeriod();
  ASSERT_TRUE(buildSampleCompany(*other, p.from, p.to).ok());
  // Counts joined with sums catch a changed amount even where the number of rows agrees.
  for (const char* q : {"SELECT COUNT(*) || ':' || SUM(VALOR) FROM ACU",
                        "SELECT GROUP_CONCAT(F_ANTIGUEDAD) FROM EMP",
                        "SELECT COUNT(*) || ':' || SUM(DIAS) FROM AUS",
                        "SELECT COUNT(*) || ':' || SUM(VALOR) FROM VTR"})
    EXPECT_EQ(scalar(q), scalar(*other, q)) << q;
}

TEST_F(SampleCompanyRun, FollowsItsWindow) {
  // The December recalculation of 2025: income from December 2024 to November 2025.
  Status st = buildSampleCompany(*db_, dayNumber(2024, 12, 1), dayNumber(2025, 11, 30));
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(scalar("SELECT F_ANTIGUEDAD FROM EMP WHERE EMPLEADO = 'E0033'"),
            "2025-11-30");  // the last day
  EXPECT_EQ(scalar("SELECT F_ANTIGUEDAD FROM EMP WHERE EMPLEADO = 'E0030'"),
            "2025-03-01");  // three months in
  // Six months before December 2024 is June 2024, whose first row falls on its last day. In the
  // default window the first month is a December, where the service bonus on the 20th comes
  // earlier.
  EXPECT_EQ(scalar("SELECT MIN(FECHA) FROM ACU"), "2024-06-30");
  EXPECT_EQ(scalar("SELECT MAX(FECHA) FROM ACU"), "2025-11-30");
  // This is the 2025 minimum: the system values take the year the window ends in, not 2024, in
  // which it starts.
  EXPECT_EQ(scalar("SELECT SAL_MIN_LEGA FROM VSY"), "1423500.0");
}

TEST_F(SampleCompanyRun, KeepsNothingWhenItFails) {
  build();
  std::string before = scalar("SELECT COUNT(*) FROM ACU");
  // A second build collides with the rows of the first.
  SamplePeriod p = samplePeriod();
  Status st = buildSampleCompany(*db_, p.from, p.to);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.text.find("sample company"), std::string::npos) << st.text;
  // The failed build has to end its own transaction; left open, later statements on this
  // connection would run inside it.
  EXPECT_FALSE(db_->inTransaction());
  // Undoing the second build must not reach the rows that the first one committed.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACU"), before);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMP"), "50");
}

TEST_F(SampleCompanyRun, RefusesAWindowThatIsNoPeriod) {
  // Day number 0 means no date, so this window has no start; the next one ends before it starts.
  EXPECT_FALSE(buildSampleCompany(*db_, 0, dayNumber(2026, 5, 31)).ok());
  EXPECT_FALSE(buildSampleCompany(*db_, dayNumber(2026, 5, 31), dayNumber(2026, 1, 1)).ok());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMP"), "0");
}

}  // namespace
}  // namespace srfs4
