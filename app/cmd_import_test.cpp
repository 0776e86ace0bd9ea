// srfs4 import: CSV records, the checks made before anything is stored, and
// the one transaction that stores a file whole or not at all.
#include <gtest/gtest.h>

#include "app/import.h"
#include "tests/fixture.h"

namespace srfs4::app {
namespace {

using testing::Fixture;

// Pins down the CSV import at two levels: parseCsv on raw text, and importCsv against the database
// of a Fixture. The first test checks how records are split and numbered, the second what values
// end up stored, and the third that a refused file leaves no rows and no open transaction. Stored
// values are read back with SQL through fx.scalar, so the checks see what the database holds
// rather than what the importer reports.
TEST(ImportCsv, RecordsWithQuotesCommasAndLineBreaks) {
  std::vector<CsvRecord> recs;
  std::string error;
  ASSERT_TRUE(parseCsv("\xEF\xBB\xBF"
                       "A,B,C\r\n"
                       "1,\"x, y\",\"say \"\"hi\"\"\"\r\n"
                       "\n"
                       "2,\"two\nlines\",\r\n"
                       "3,,\"\"",
                       recs, error))
      << error;
  // Four records come from the text: the byte-order mark is not part of "A", the blank third line
  // yields no record, and the last record counts without a final line break.
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].fields, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(recs[1].fields, (std::vector<std::string>{"1", "x, y", "say \"hi\""}));
  EXPECT_EQ(recs[2].fields, (std::vector<std::string>{"2", "two\nlines", ""}));
  EXPECT_EQ(recs[2].line, 4);
  EXPECT_EQ(recs[3].fields, (std::vector<std::string>{"3", "", ""}));
  EXPECT_EQ(recs[3].line, 6) << "the quoted line break counts as a line";

  EXPECT_FALSE(parseCsv("A,B\n1,\"open\n", recs, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_FALSE(parseCsv("A,B\n1,\"x\"y\n", recs, error));
  EXPECT_FALSE(parseCsv("A,B\n1,x\"y\n", recs, error));
}

TEST(ImportCsv, StoresAGoodFileInOneGo) {
  Fixture fx;
  long rows = 0;
  // The lower-case table name and the header with blanks and mixed case show that names are
  // matched regardless of both.
  Status st = importCsv(fx.db(), "acu",
                        "empleado, CONCEPTO ,FECHA,VALOR\n"
                        "E1,001,2026-01-15,1234567.89\n"
                        "E1  ,001,2026-02-15,-5\n"
                        "E2,002,2026-02-15,1e3\n",
                        rows);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(rows, 3);
  // 1234567.89 - 5 = 1234562.89: the row written as "E1  " has to be found under E1 for the sum to
  // come out.
  EXPECT_EQ(fx.scalar("SELECT SUM(VALOR) FROM ACU WHERE EMPLEADO = 'E1'"), "1234562.89");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU WHERE EMPLEADO = 'E1' AND LENGTH(EMPLEADO) = 2"),
            "2")
      << "codes are stored without trailing blanks";
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM ACU WHERE EMPLEADO = 'E2'"), "1000.0");

  // ESTADO holds one blank while the two last fields are empty: the blank has to survive as a
  // value, the empty fields have to become NULL.
  st = importCsv(fx.db(), "EMP", "EMPLEADO,ESTADO,F_ANTIGUEDAD,PORC_RET\nE1, ,,\n", rows);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(fx.scalar("SELECT '[' || ESTADO || ']' FROM EMP"), "[ ]") << "one blank is a value";
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD IS NULL AND PORC_RET IS NULL"),
            "1");
  // An employee file without state columns loads active employees.
  st = importCsv(fx.db(), "EMP", "EMPLEADO,APELLIDOS\nE2,RUIZ\n", rows);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(fx.scalar("SELECT EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0' "
                      "AND APELLIDOS = 'RUIZ'"),
            "E2");
}

TEST(ImportCsv, RefusesABadFileWholeNamingLineAndColumn) {
  struct Case {
    const char* id;
    const char* table;
    const char* csv;
    const char* message;  // part of the error text
  } cases[] = {
      {"unknown table", "NOPE", "A\n1\n", "unknown table"},
      {"empty file", "ACU", "", "empty"},
      {"unknown column", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR,EXTRA\n", "unknown column 'EXTRA'"},
      {"column twice", "ACU", "EMPLEADO,CONCEPTO,FECHA,fecha\n", "FECHA appears twice"},
      {"missing key column", "EMP", "APELLIDOS,NOMBRES\nX,Y\n", "key column EMPLEADO"},
      {"missing identifying column", "ACU", "EMPLEADO,CONCEPTO,VALOR\n", "key column FECHA"},
      {"serial id", "RRU", "ID,LINEA\n1,x\n", "assigned by the database"},
      {"empty key", "EMP", "EMPLEADO,NOMBRES\nE1,A\n ,B\n", "line 3, column EMPLEADO"},
      {"bad date", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,1\nE1,001,15/01/2026,1\n",
       "line 3, column FECHA: '15/01/2026' is not a date"},
      {"impossible date", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-02-30,1\n",
       "line 2, column FECHA"},
      {"date with time", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-02-01 10:00,1\n",
       "line 2, column FECHA"},
      {"bad number", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,1.234,56\n",
       "line 2: 5 fields"},
      {"text number", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,abc\n",
       "line 2, column VALOR: 'abc' is not a number"},
      {"comma decimal", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,\"1,5\"\n",
       "column VALOR"},
      {"infinite", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,1e999\n", "column VALOR"},
      {"nan", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,nan\n", "column VALOR"},
      {"fractional integer", "VTR", "EMPLEADO,NUMERO,VALOR\nE1,7.5,1\n",
       "column NUMERO: '7.5' is not a whole number"},
      {"too few fields", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001\n", "line 2: 2 fields"},
      {"long log line", "RRU", "LINEA\n", "column LINEA: longer than 1500 characters"},
      {"duplicate key", "EMP", "EMPLEADO\nE1\nE2\nE1\n", "line 4"},
      {"long code", "EMP", "EMPLEADO\nE1\nE1234567890123456789X\n", "line 3, column EMPLEADO"},
      {"long flag", "EMP", "EMPLEADO,ESTADO\nE1,AB\n", "line 2, column ESTADO"},
      {"unclosed quote", "EMP", "EMPLEADO\n\"E1\n", "not closed"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that rows left by one cannot be counted in the next.
    Fixture fx;
    std::string csv = c.csv;
    // One character over the limit of 1500, added here because the table holds only literals.
    if (std::string(c.id) == "long log line") csv += std::string(1501, 'x') + "\n";
    // Starting at -1 proves that importCsv itself sets the count to 0 on failure.
    long rows = -1;
    Status st = importCsv(fx.db(), c.table, csv, rows);
    EXPECT_FALSE(st.ok()) << c.id;
    EXPECT_NE(st.text.find(c.message), std::string::npos) << c.id << ": " << st.text;
    EXPECT_EQ(rows, 0) << c.id;
    // All four tables are counted, whichever one the case names, so a row stored in the wrong
    // table is noticed too.
    for (const char* t : {"EMP", "ACU", "VTR", "RRU"})
      EXPECT_EQ(fx.scalar(std::string("SELECT COUNT(*) FROM ") + t), "0") << c.id << " " << t;
    EXPECT_FALSE(fx.db().inTransaction()) << c.id;
  }
}

}  // namespace
}  // namespace srfs4::app
