// The generated company: the same seed writes the same rows, another seed
// other rows; the tables are created when missing; the company has the
// variety a load test needs; a database that already holds employees and
// unusable sizes are refused with nothing written.
#include "company/company_generator.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "company/sample_company.h"
#include "core/daynum.h"
#include "tests/temp_dir.h"

namespace srfs4 {
namespace {

// Runs generateCompany on SQLite files in a temporary directory and checks what it wrote with
// plain SQL. Two helpers read single values, and a third turns the five employee tables into one
// string, so two companies can be compared as text. The determinism test chains opening,
// generating and dumping through one helper; the other tests keep the connection open to query it,
// to generate a second time, or to see that no table appeared. GoogleTest builds a new fixture
// object for each test, so no connection passes from one test to the next.
class CompanyGenerator : public ::testing::Test {
 protected:
  // A new SQLite file without any table.
  std::unique_ptr<Connection> open(const std::string& name) {
    Status st;
    // ASSERT_TRUE works only in functions that return void, so a failed open is reported here and
    // the null pointer still reaches the caller, which has to check it before use.
    auto db = openDatabase(dir_ + "/" + name, true, st);
    EXPECT_TRUE(db) << st.text;
    return db;
  }

  static std::string scalar(Connection& db, const std::string& sql) {
    Status st;
    auto cur = db.select(sql, {}, st);
    EXPECT_TRUE(cur) << sql << ": " << st.text;
    // No row gives an empty string without a failure of its own; the caller's comparison has to
    // notice it.
    if (!cur || !cur->next(st)) return {};
    return cur->text(0);
  }
  static long long count(Connection& db, const std::string& table) {
    // atoll turns an empty string into 0, so a query that fails counts as 0 rows, but scalar has
    // by then marked the test as failed.
    return std::atoll(scalar(db, "SELECT COUNT(*) FROM " + table).c_str());
  }

  // Every row the generator writes for the employees, in a fixed order.
  static std::string dump(Connection& db) {
    std::string out;
    // SQL promises no row order without ORDER BY, and two equal companies could then give
    // different strings.
    for (const char* sql : {"SELECT * FROM EMP ORDER BY EMPLEADO",
                            "SELECT * FROM EMR ORDER BY EMPLEADO, F_ANTIGUEDAD",
                            "SELECT * FROM AUS ORDER BY EMPLEADO, F_INICIO",
                            "SELECT * FROM VTR ORDER BY EMPLEADO, NUMERO",
                            "SELECT * FROM ACU ORDER BY EMPLEADO, FECHA, CONCEPTO"}) {
      Status st;
      auto cur = db.select(sql, {}, st);
      EXPECT_TRUE(cur) << st.text;
      while (cur && cur->next(st)) {
        // The separator keeps column borders visible: without it the values 1, 23 and 12, 3 would
        // both read 123.
        for (int c = 0; c < cur->columns(); ++c) out += cur->text(c) + "|";
        out += "\n";
      }
      out += "--\n";
    }
    return out;
  }

  std::string generate(const std::string& name, uint64_t seed, long long employees = 20) {
    auto db = open(name);
    // An empty result stands for a failed open; the size check in the test keeps two such results
    // from passing as equal companies.
    if (!db) return {};
    GeneratorOptions o;
    o.employees = employees;
    o.seed = seed;
    Status st = generateCompany(*db, o);
    EXPECT_TRUE(st.ok()) << st.text;
    return dump(*db);
  }

  srfs4::testing::TempDir tmp_{"srfs4-gen"};
  // Members are initialised in the order they are declared, so this line must stay below tmp_,
  // whose path it reads.
  const std::string dir_ = tmp_.path();
};

TEST_F(CompanyGenerator, SameSeedSameCompanyOtherSeedAnother) {
  std::string a = generate("a.db", 7);
  std::string b = generate("b.db", 7);
  std::string c = generate("c.db", 8);
  // Guards the comparison that follows: two empty dumps would be equal too.
  ASSERT_GT(a.size(), 10000u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // An employee's data does not depend on how many are generated.
  std::string more = generate("d.db", 7, 21);
  // The dump begins with EMP ordered by EMPLEADO, so the text up to the first line break is the
  // EMP row of the first employee; the other tables are not compared here.
  std::string firstEmployee = a.substr(0, a.find('\n'));
  EXPECT_EQ(more.substr(0, more.find('\n')), firstEmployee);
}

TEST_F(CompanyGenerator, CreatesTheTablesAndWritesTheSamplePolicy) {
  auto db = open("fresh.db");
  ASSERT_TRUE(db);
  GeneratorOptions o;
  o.employees = 20;
  o.months = 18;
  GeneratorSummary sum;
  Status st = generateCompany(*db, o, &sum);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_TRUE(checkSchema(*db).ok());

  EXPECT_EQ(sum.employees, 20);
  EXPECT_EQ(count(*db, "EMP"), 20);
  EXPECT_EQ(count(*db, "ACU"), sum.acuRows);
  // otherRows is one total for the three tables, so rows counted under the wrong one of them would
  // not show here.
  EXPECT_EQ(count(*db, "EMR") + count(*db, "AUS") + count(*db, "VTR"), sum.otherRows);
  SamplePeriod p = samplePeriod();
  EXPECT_EQ(sum.periodFrom, p.from);
  EXPECT_EQ(sum.periodTo, p.to);
  // One month of 2024, twelve of 2025 and five of 2026 make the 18.
  EXPECT_EQ(isoDate(sum.payrollFrom), "2024-12-01");  // 18 months ending May 2026
  // ISO dates sort as text in date order, which lets a string comparison stand in for a date
  // comparison.
  EXPECT_EQ(scalar(*db, "SELECT MIN(FECHA) FROM ACU") >= "2024-12-01", true);
  EXPECT_EQ(scalar(*db, "SELECT MAX(FECHA) FROM ACU"), "2026-05-31");

  // The sample company's policy: the concept, its parameters, the groups,
  // the UVT of the year and the withholding table.
  EXPECT_EQ(scalar(*db, "SELECT CONCEPTO FROM CPT WHERE CONCEPTO = 'RTF2'"), "RTF2");
  EXPECT_EQ(scalar(*db, "SELECT VALOR FROM PAR WHERE CONCEPTO = 'RTF2' AND NOMBRE = 'RetSemBas'"),
            "BSAL");
  // Compared as text, hence the decimal part; the number is the 2026 entry that publishedUvt
  // returns.
  EXPECT_EQ(scalar(*db, "SELECT VALOR FROM ESSO WHERE TABLA = 'UVT' AND CLAVE = '2026'"),
            "52374.0");
  EXPECT_GT(count(*db, "AGR"), 10);
  EXPECT_GT(count(*db, "TIM"), 5);

  // About a dozen concepts paid a month.
  double perMonth =
      std::atof(scalar(*db,
                       "SELECT COUNT(*) * 1.0 / COUNT(DISTINCT EMPLEADO || FECHA) FROM ACU "
                       "WHERE FECHA = date(FECHA, 'start of month', '+1 month', '-1 day')")
                    .c_str());
  // The query keeps only rows dated on the last day of their month: from 2026-05-14 SQLite would
  // go to 05-01, 06-01 and then 05-31, which differs, so that row drops out. The rest is divided
  // by the distinct pairs of employee and date, and the factor 1.0 prevents integer division.
  EXPECT_GT(perMonth, 9.5);
  EXPECT_LT(perMonth, 14.5);
}

TEST_F(CompanyGenerator, VariesHireDatesSalariesAndDeductions) {
  auto db = open("big.db");
  ASSERT_TRUE(db);
  GeneratorOptions o;
  // The lower bounds below depend on this size: more than 50 hired before 2010, for example, means
  // over an eighth of the 400.
  o.employees = 400;
  ASSERT_TRUE(generateCompany(*db, o).ok());
  SamplePeriod p = samplePeriod();
  const std::string from = isoDate(p.from);
  // Hired inside the window, rehired, procedure 1, integral salaries, left.
  EXPECT_GT(
      std::atoi(
          scalar(*db, "SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD > '" + from + "'").c_str()),
      5);
  EXPECT_GT(
      std::atoi(scalar(*db, "SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD < '2010-01-01'").c_str()),
      50);
  // An employee with more than one EMR row is what counts as rehired.
  EXPECT_GT(std::atoi(scalar(*db,
                             "SELECT COUNT(*) FROM (SELECT EMPLEADO FROM EMR GROUP BY EMPLEADO "
                             "HAVING COUNT(*) > 1)")
                          .c_str()),
            3);
  EXPECT_GT(std::atoi(scalar(*db, "SELECT COUNT(*) FROM EMP WHERE PROCEDIMTO = '1'").c_str()), 10);
  EXPECT_GT(std::atoi(scalar(*db, "SELECT COUNT(*) FROM EMP WHERE REL_LABORAL = 'I'").c_str()), 1);
  // Declared deductions and voluntary savings.
  for (int number : {1, 2, 3})
    EXPECT_GT(
        std::atoi(scalar(*db, "SELECT COUNT(*) FROM VTR WHERE NUMERO = " + std::to_string(number))
                      .c_str()),
        5)
        << number;
  EXPECT_GT(
      std::atoi(
          scalar(*db, "SELECT COUNT(DISTINCT EMPLEADO) FROM ACU WHERE CONCEPTO IN ('104', '105')")
              .c_str()),
      10);
  EXPECT_GT(count(*db, "AUS"), 5);
  // Salaries from the minimum wage to integral salaries.
  EXPECT_LT(
      std::atof(
          scalar(*db, "SELECT MIN(VALOR) FROM ACU WHERE CONCEPTO = '001' AND FECHA = '2026-05-31'")
              .c_str()),
      1.9e6);
  EXPECT_GT(std::atof(scalar(*db, "SELECT MAX(VALOR) FROM ACU WHERE CONCEPTO = '050'").c_str()),
            2.3e7);
}

TEST_F(CompanyGenerator, RefusesADatabaseWithEmployees) {
  auto db = open("twice.db");
  ASSERT_TRUE(db);
  GeneratorOptions o;
  o.employees = 20;
  ASSERT_TRUE(generateCompany(*db, o).ok());
  // One table of employee rows and one of policy rows, so a partial second write of either kind
  // would change a count.
  long long acu = count(*db, "ACU"), par = count(*db, "PAR");
  // With another seed the second company would differ, so the refusal cannot come from rows being
  // identical.
  o.seed = 2;
  Status st = generateCompany(*db, o);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.text.find("already holds employees"), std::string::npos) << st.text;
  EXPECT_EQ(count(*db, "ACU"), acu);
  EXPECT_EQ(count(*db, "PAR"), par);
}

TEST_F(CompanyGenerator, RefusesUnusableSizes) {
  const struct {
    long long employees;
    int months;
    const char* problem;  // "" = accepted
  } cases[] = {
      {1, 1, ""},
      {kMaxGeneratedEmployees, kMaxGeneratedMonths, ""},
      {0, 18, "--employees must be between 1 and 10000000, not 0"},
      {-5, 18, "--employees must be between 1 and 10000000, not -5"},
      {kMaxGeneratedEmployees + 1, 18, "--employees must be between 1 and 10000000, not 10000001"},
      {20, 0, "--months must be between 1 and 240, not 0"},
      {20, 241, "--months must be between 1 and 240, not 241"},
  };
  for (const auto& c : cases) {
    GeneratorOptions o;
    o.employees = c.employees;
    o.months = c.months;
    EXPECT_EQ(checkGeneratorOptions(o, Lang::english()), c.problem)
        << c.employees << " " << c.months;
  }
  // Refused before anything is written: the file gets no table.
  auto db = open("none.db");
  ASSERT_TRUE(db);
  GeneratorOptions o;
  o.employees = 0;
  EXPECT_FALSE(generateCompany(*db, o).ok());
  Status st;
  // A successful generation creates the host tables, so an empty list shows that the refusal came
  // before that step.
  EXPECT_TRUE(db->tables(st).empty());
}

}  // namespace
}  // namespace srfs4
