// srfs4 init, import and log through the real program: exit status, the one
// line of an error, the log's tail.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "host/connection.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::app {
namespace {

namespace fs = std::filesystem;

using testing::program;
using testing::Ran;

// One line on standard error, naming the problem.
void expectOneErrorLine(const Ran& r, const std::string& part) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("srfs4: ", 0), 0u) << r.err;
  // The first newline must also be the last character, so a second line of output fails here. On
  // empty text both sides equal npos, and it is the prefix check above that rejects it.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

TEST(CmdInit, CreatesTheTablesOnceAndAgain) {
  testing::Fixture fx;
  const std::string db = fx.dir() + "/company.db";
  Ran r = program(fx.dir(), "init --db '" + db + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  Status st;
  auto conn = openDatabase(db, false, st);
  ASSERT_NE(conn, nullptr) << st.text;
  EXPECT_TRUE(checkSchema(*conn).ok());
  // A marker row that the second init has to leave in place; it is read back through log below.
  ASSERT_TRUE(conn->execute("INSERT INTO RRU (LINEA) VALUES ('kept')").ok());
  // Closes the test's own connection before the program opens the same file again.
  conn.reset();
  r = program(fx.dir(), "init --db '" + db + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  r = program(fx.dir(), "log --db '" + db + "'");
  EXPECT_EQ(r.out, "kept\n") << "a second init keeps the data";

  // The file needs some content: SQLite takes an empty file as a new, empty database. The
  // temporary stream is closed at the end of the statement, so the text is on disk before init
  // runs.
  std::ofstream(fx.dir() + "/text.db") << "not a database at all, just some words in a file\n";
  expectOneErrorLine(program(fx.dir(), "init --db '" + fx.dir() + "/text.db'"),
                     "is not an SQLite database");
  // SQLite creates a missing file but not its missing parent directories, so init fails while
  // opening, before any table is made.
  expectOneErrorLine(program(fx.dir(), "init --db '" + fx.dir() + "/no/such/dir/x.db'"),
                     "cannot open the database");
}

TEST(CmdLog, PrintsTheLinesOrTheirTail) {
  testing::Fixture fx;
  // The blanks after "dos" are stored but must not be printed; the lines come out in the order
  // they were inserted.
  for (const char* l : {"uno", "dos  ", "tres", "cuatro"})
    fx.sql(std::string("INSERT INTO RRU (LINEA) VALUES ('") + l + "')");
  const std::string db = "--db '" + fx.dbPath() + "'";
  Ran r = program(fx.dir(), "log " + db);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "uno\ndos\ntres\ncuatro\n");
  // The tail keeps the stored order: the last two of four lines, older one first.
  r = program(fx.dir(), "log " + db + " --tail 2");
  EXPECT_EQ(r.out, "tres\ncuatro\n");
  // Zero is a valid count that prints nothing; it does not mean "no limit".
  r = program(fx.dir(), "log " + db + " --tail 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = program(fx.dir(), "log " + db + " --tail 99");
  EXPECT_EQ(r.out, "uno\ndos\ntres\ncuatro\n");
  expectOneErrorLine(program(fx.dir(), "log " + db + " --tail -1"), "--tail");
  expectOneErrorLine(program(fx.dir(), "log --db '" + fx.dir() + "/missing.db'"), "srfs4 init");
  // Unlike init, log must not leave a new database behind when the path is wrong.
  EXPECT_FALSE(fs::exists(fx.dir() + "/missing.db"));

  // The lines come from RRU, yet losing AUS alone is enough to stop log. This step stays last
  // because it damages the fixture's database.
  fx.sql("DROP TABLE AUS");
  expectOneErrorLine(program(fx.dir(), "log " + db), "no table AUS");
}

TEST(CmdImport, StoresOrRefusesTheWholeFile) {
  testing::Fixture fx;
  const std::string db = "--db '" + fx.dbPath() + "'";
  // Covers CSV quoting: a comma and an apostrophe inside quotes, and doubled quotes that stand for
  // one, so the second surname is stored as SAID "EL".
  std::ofstream(fx.dir() + "/good.csv") << "EMPLEADO,APELLIDOS,NOMBRES,F_ANTIGUEDAD\n"
                                           "E1,\"O'BRIEN, J\",ANA,2020-01-01\n"
                                           "E2,\"SAID \"\"EL\"\"\",LUIS,2021-06-30\n";
  Ran r = program(fx.dir(), "import " + db + " --table EMP '" + fx.dir() + "/good.csv'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "imported 2 rows into EMP\n");
  EXPECT_EQ(fx.scalar("SELECT APELLIDOS FROM EMP WHERE EMPLEADO = 'E2'"), "SAID \"EL\"");

  std::ofstream(fx.dir() + "/bad.csv") << "EMPLEADO,CONCEPTO,FECHA,VALOR\n"
                                          "E1,001,2026-01-15,100\n"
                                          "E1,001,2026-01-32,100\n";
  r = program(fx.dir(), "import " + db + " --table ACU '" + fx.dir() + "/bad.csv'");
  expectOneErrorLine(r, "line 3, column FECHA");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU"), "0");

  expectOneErrorLine(program(fx.dir(), "import " + db + " --table ACU '" + fx.dir() + "/none.csv'"),
                     "cannot read the file");
  r = program(fx.dir(), "import " + db + " '" + fx.dir() + "/good.csv'");
  EXPECT_EQ(r.status, 2) << "--table is required";
}

TEST(CmdImport, ListsManyProblemsUnderTheirLineAndSaysWhatItChanged) {
  testing::Fixture fx;
  const std::string db = "--db '" + fx.dbPath() + "'";
  // 23 rows with the same fault: one line, with the count and the first lines.
  std::string csv = "EMPLEADO;CONCEPTO;FECHA;VALOR\n";
  for (int i = 1; i <= 23; ++i) csv += "E1;001;2026-01-0x;1\n";
  std::ofstream(fx.dir() + "/same.csv") << csv;
  Ran r = program(fx.dir(), "import " + db + " --table ACU '" + fx.dir() + "/same.csv'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "srfs4: " + fx.dir() +
                       "/same.csv: line 2, column FECHA: '2026-01-0x' is not a date YYYY-MM-DD "
                       "(and 22 more lines like it: 3, 4, 5, 6, 7, ...); nothing was imported\n");
  // 23 different faults (rows of 5 to 27 fields): each under the first line, 20 of them.
  csv = "EMPLEADO;CONCEPTO;FECHA;VALOR\n";
  for (int i = 1; i <= 23; ++i) {
    csv += "E1;001;2026-01-01;1";
    for (int k = 0; k < i; ++k) csv += ";x";
    csv += "\n";
  }
  std::ofstream(fx.dir() + "/many.csv") << csv;
  r = program(fx.dir(), "import " + db + " --table ACU '" + fx.dir() + "/many.csv'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err.rfind(
          "srfs4: " + fx.dir() + "/many.csv: 23 problems in the file, nothing was imported\n", 0),
      0u)
      << r.err;
  EXPECT_NE(r.err.find("\n  line 2: 5 fields, but the header names 4 columns\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\n  ... and 3 more\n"), std::string::npos) << r.err;
  // One heading, 20 problems and the "3 more" line make 22 lines.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 22) << r.err;

  // Success: the count on standard output, then what was changed or may be wrong.
  std::ofstream(fx.dir() + "/acu.csv")
      << "EMPLEADO;CONCEPTO;FECHA;VALOR\n E9 ;001;31/01/2026;1.500,50\n";
  // The row has a padded code, a day-first date and a number with a dot for thousands and a comma
  // for decimals. E9 is not in EMP, which gives a warning but still status 0.
  r = program(fx.dir(),
              "import " + db + " --table ACU --date-format dd/mm/yyyy '" + fx.dir() + "/acu.csv'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "imported 1 row into ACU\n"
      "note: 1 code had blanks around them and was stored without them (first: line 2, column "
      "EMPLEADO: ' E9 ')\n"
      "warning: 1 employee of the file is not in EMP (E9): its rows are stored, but a run only "
      "calculates the employees of EMP; import EMP first or check the code\n");
  // Depends on the row stored by the import above: its date is in January 2026, the month of the
  // file, so one row is deleted and one is stored. Only the first line of the output is compared,
  // in Spanish.
  r = program(fx.dir(), "import " + db + " --table ACU --mode replace --date-format dd/mm/yyyy '" +
                            fx.dir() + "/acu.csv' --lang es");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "se importó 1 fila en ACU después de borrar 1 fila guardada de los meses del archivo");
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM ACU"), "1500.5");
  r = program(fx.dir(), "import " + db + " --table ACU --mode merge '" + fx.dir() + "/acu.csv'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--mode merge: use add, update or replace"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace srfs4::app
