// The SQLite connection and the schema: what a selection may hold, opening
// files that are not databases, missing tables, value binding.
#include "host/connection.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

#include "core/text.h"
#include "host/schema.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;

// Each refused text must give both a null cursor and a failed status. Since a write could still
// have run before the refusal, the checks after the loop look at the database itself.
TEST(HostSelect, RefusesAnythingButOneReadOnlySelect) {
  Fixture fx;
  fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO) VALUES ('E1', ' ')");
  // SQLite makes a missing file when it attaches it, so this path inside the fixture's folder
  // would give away an ATTACH that had run.
  const std::string attached = fx.dir() + "/other.db";
  struct Case {
    const char* id;
    std::string sql;
  } cases[] = {
      {"second statement", "SELECT EMPLEADO FROM EMP; DELETE FROM EMP"},
      {"second select", "SELECT 1; SELECT 2"},
      {"delete", "DELETE FROM EMP"},
      {"update", "UPDATE EMP SET PORC_RET = 1"},
      {"insert", "INSERT INTO RRU (LINEA) VALUES ('x')"},
      {"drop", "DROP TABLE EMP"},
      {"attach", "ATTACH DATABASE '" + attached + "' AS other"},
      {"detach", "DETACH DATABASE main"},
      {"pragma write", "PRAGMA journal_mode=DELETE"},
      {"pragma read", "PRAGMA table_info(EMP)"},
      {"begin", "BEGIN"},
      {"extension", "SELECT load_extension('/tmp/x.so')"},
      {"cte write", "WITH x AS (SELECT 1) DELETE FROM EMP"},
      {"empty", "   "},
  };
  for (const Case& c : cases) {
    // A fresh Status for each case, so that the failure of one text cannot pass for the refusal of
    // the next.
    Status st;
    auto cur = fx.db().select(c.sql, {}, st);
    EXPECT_EQ(cur, nullptr) << c.id;
    EXPECT_FALSE(st.ok()) << c.id;
  }
  // E1 still being there rules out that one of the three deletes ran, and a dropped EMP would
  // leave nothing to count.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP"), "1");
  EXPECT_FALSE(std::filesystem::exists(attached));
}

// After the semicolon only blanks and comments may follow, unlike "SELECT 1; SELECT 2" above. A
// WITH is accepted when it leads to a SELECT, so the first word alone does not decide.
TEST(HostSelect, AcceptsOneSelectWithTrailingSemicolonAndComments) {
  Fixture fx;
  for (const char* sql : {"SELECT 1", "SELECT 1;", "SELECT 1 ; -- done", "SELECT 1 /* c */ ;\n",
                          "WITH x(n) AS (SELECT 1) SELECT n FROM x"}) {
    Status st;
    auto cur = fx.db().select(sql, {}, st);
    ASSERT_NE(cur, nullptr) << sql << ": " << st.text;
    ASSERT_TRUE(cur->next(st)) << sql;
    EXPECT_EQ(cur->text(0), "1") << sql;
  }
}

// One selection carries the four kinds of Param; the int 42 goes through the long long overload
// and is bound as an Integer, then read back as a real.
TEST(HostSelect, BindsTextRealIntegerAndNull) {
  Fixture fx;
  Status st;
  auto cur =
      fx.db().select("SELECT ?, ?, ?, ?",
                     {Param::of("O'BRIEN"), Param::of(1234.56), Param::of(42), Param::null()}, st);
  ASSERT_NE(cur, nullptr) << st.text;
  ASSERT_TRUE(cur->next(st));
  // The quote comes back single: a bound text is a value and needs no doubling, unlike one put
  // through literal().
  EXPECT_EQ(cur->text(0), "O'BRIEN");
  EXPECT_DOUBLE_EQ(cur->real(1), 1234.56);
  EXPECT_DOUBLE_EQ(cur->real(2), 42);
  EXPECT_TRUE(cur->isNull(3));
  // NULL reads as "" and 0, so only isNull() tells it from an empty text or a real zero.
  EXPECT_EQ(cur->text(3), "");
  EXPECT_EQ(cur->real(3), 0);
  EXPECT_EQ(cur->find("nothing"), -1);

  // Wrong number of parameters, and non-finite numbers, are refused.
  EXPECT_EQ(fx.db().select("SELECT ?", {}, st), nullptr);
  // SQLite itself binds a NaN as NULL, so without a refusal the value would be lost without a
  // word.
  EXPECT_FALSE(fx.db()
                   .execute("INSERT INTO RRU (LINEA) VALUES (?)",
                            {Param::of(std::numeric_limits<double>::quiet_NaN())})
                   .ok());
  EXPECT_FALSE(fx.db()
                   .execute("INSERT INTO ESSO (TABLA, CLAVE, VALOR) VALUES ('A', 'B', ?)",
                            {Param::of(std::numeric_limits<double>::infinity())})
                   .ok());
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ESSO"), "0");
}

TEST(HostSelect, RealOfTextColumnsAndStoredInfinity) {
  Fixture fx;
  // The blanks around the number are part of the test: real() must read ' 12.5 ' as 12.5.
  fx.sql("INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('A', 'X', ' 12.5 ')");
  fx.sql("INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('A', 'Y', 'No')");
  // 9e999 is beyond the range of a double, so SQLite reads the literal as infinity. It is written
  // in the SQL text because a bound infinity is refused.
  fx.sql("INSERT INTO ESSO (TABLA, CLAVE, VALOR) VALUES ('A', 'B', 9e999)");
  Status st;
  // The order by NOMBRE fixes which row comes first: X with 12.5, then Y, whose 'No' is not a
  // number and gives 0.
  auto cur = fx.db().select("SELECT VALOR FROM PAR ORDER BY NOMBRE", {}, st);
  ASSERT_TRUE(cur && cur->next(st));
  EXPECT_DOUBLE_EQ(cur->real(0), 12.5);
  ASSERT_TRUE(cur->next(st));
  EXPECT_EQ(cur->real(0), 0);
  cur = fx.db().select("SELECT VALOR FROM ESSO", {}, st);
  ASSERT_TRUE(cur && cur->next(st));
  EXPECT_EQ(cur->real(0), 0) << "infinity never leaves the database";
}

TEST(HostSelectRun, CodesCompareWithTrailingBlanksIgnored) {
  Fixture fx;
  fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, IND_P_LIQ) VALUES ('E1   ', ' ', '1')");
  fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, IND_P_LIQ) VALUES ('E2', '', '1')");
  fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, IND_P_LIQ) VALUES ('E3', 'R', '1')");
  // ' ' and '' compare as equal and 'R' does not, so E1 and E2 count and E3 is left out.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE EMP.ESTADO = ' '"), "2");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE EMPLEADO = 'E1'"), "1");
  // The list of an IN follows the same rule as "=": the stored 'E1   ' matches 'E1', and E2 makes
  // the second.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE EMPLEADO IN ('E1', 'E2')"), "2");
}

// The program's own statements, run again and again with other values, in
// and out of the run's transaction: what select() gives, the transaction's
// own writes seen, and a failing one leaves the transaction to go on.
TEST(HostSelectRun, TheProgramsOwnStatementsAnswerAsSelectionsDo) {
  Fixture fx;
  fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, PORC_RET) VALUES ('E1', ' ', 5)");
  fx.sql("INSERT INTO EMP (EMPLEADO, ESTADO, PORC_RET) VALUES ('E2', ' ', 6)");
  Connection& db = fx.db();
  const std::string byCode = "SELECT EMPLEADO, PORC_RET FROM EMP WHERE EMPLEADO = ?";
  // Reads every row into one string, such as "E1=5 ", and "" when there is none. next() gives
  // false both at the end and on failure, so the status is checked after the loop.
  auto answer = [&](const std::string& code) {
    Status st;
    auto cur = db.selectFixed(byCode, {Param::of(code)}, st);
    EXPECT_NE(cur, nullptr) << code << ": " << st.text;
    std::string out;
    while (cur && cur->next(st))
      out += clip(cur->text(0)) + "=" + std::to_string(static_cast<int>(cur->real(1))) + " ";
    EXPECT_TRUE(st.ok()) << st.text;
    return out;
  };
  // The message must name the table; it is compared in upper case so that the database may spell
  // the name either way.
  auto failing = [&] {
    Status st;
    EXPECT_EQ(db.selectFixed("SELECT X FROM NO_SUCH_TABLE WHERE X = ?", {Param::of(1)}, st),
              nullptr);
    EXPECT_FALSE(st.ok());
    EXPECT_NE(upper(st.text).find("NO_SUCH_TABLE"), std::string::npos) << st.text;
  };
  // The same statements run in both rounds, so the second also shows that what the first left
  // prepared or failed does no harm inside a transaction.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "outside a transaction" : "inside the run's transaction");
    if (round == 1) {
      ASSERT_TRUE(db.begin().ok());
      // Not committed yet: answering 7 instead of 5 in this round proves that selectFixed reads
      // within the open transaction.
      ASSERT_TRUE(db.execute("UPDATE EMP SET PORC_RET = 7 WHERE EMPLEADO = 'E1'").ok());
    }
    const std::string e1 = round == 0 ? "E1=5 " : "E1=7 ";
    EXPECT_EQ(answer("E1"), e1);
    EXPECT_EQ(answer("E2"), "E2=6 ");
    EXPECT_EQ(answer("E9"), "");
    failing();
    failing();  // the same failure again, not one of a statement left half made
    EXPECT_EQ(answer("E1"), e1);
    Status st;
    // A real bound against the column: 5 and 6 are above 4.5 in the first round, 7 and 6 in the
    // second, so both count 2.
    auto cur = db.selectFixed("SELECT COUNT(*) FROM EMP WHERE PORC_RET > ?", {Param::of(4.5)}, st);
    ASSERT_TRUE(cur && cur->next(st)) << st.text;
    EXPECT_EQ(cur->text(0), "2");
  }
  // The second round leaves its transaction open on purpose; this write, made after the failures,
  // must be accepted and then committed with the first.
  ASSERT_TRUE(db.execute("UPDATE EMP SET PORC_RET = 8 WHERE EMPLEADO = 'E2'").ok());
  ASSERT_TRUE(db.commit().ok()) << "the failures inside did not spoil the transaction";
  EXPECT_EQ(answer("E1"), "E1=7 ");
  EXPECT_EQ(answer("E2"), "E2=8 ");
}

TEST(HostOpen, FileThatIsNotADatabase) {
  Fixture fx;
  const std::string path = fx.dir() + "/notes.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is opened. It is longer than the 100 bytes of an SQLite header, so it is not refused
  // merely for being short.
  std::ofstream(path) << "this is a text file, not a database, with enough bytes in it to "
                         "look like a header of something else entirely.\n";
  Status st;
  EXPECT_EQ(openDatabase(path, false, st), nullptr);
  EXPECT_NE(st.text.find("is not an SQLite database"), std::string::npos) << st.text;
  // `create` allows a missing file to be made; it does not make a file with other content
  // acceptable.
  EXPECT_EQ(openDatabase(path, true, st), nullptr);
  EXPECT_NE(st.text.find("is not an SQLite database"), std::string::npos) << st.text;
}

// A file cut short (a copy stopped half way, a full disk): said as damaged,
// with the way out in the command's language, and the file left as it was.
TEST(HostOpen, DamagedFileIsSaidWithTheWayOut) {
  Fixture fx;
  const std::string path = fx.dir() + "/cut.db";
  {
    // The connection lives only in this block: it must be closed before the file is cut, so that
    // the rows are in the main file and no handle is open on it.
    Status st;
    auto db = openDatabase(path, true, st);
    ASSERT_NE(db, nullptr) << st.text;
    ASSERT_TRUE(db->execute("CREATE TABLE T (X TEXT)").ok());
    for (int i = 0; i < 2000; ++i)
      ASSERT_TRUE(db->execute("INSERT INTO T VALUES (?)", {Param::of(std::string(100, 'x'))}).ok());
  }
  // About 200 KB of rows fill many pages. A quarter keeps the first page with its header, so the
  // file is still known as SQLite but lacks pages the header counts on.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 4);
  // Taken after the cut, to show at the end that neither attempt to open grew or rebuilt the file.
  const auto size = std::filesystem::file_size(path);
  const struct {
    Lang lang;
    const char* said;
  } cases[] = {
      {Lang::english(), "cut.db is damaged (SQLite: database disk image is malformed); nothing "
                        "was changed: put its latest backup copy in its place"},
      {Lang::spanish(), "cut.db está dañado (SQLite: database disk image is malformed); no se "
                        "cambió nada: ponga en su lugar su última copia de seguridad"},
  };
  for (const auto& c : cases) {
    Status st;
    EXPECT_EQ(openDatabase(path, false, st, c.lang), nullptr);
    EXPECT_NE(st.text.find(c.said), std::string::npos) << st.text;
  }
  EXPECT_EQ(std::filesystem::file_size(path), size);
}

TEST(HostOpen, MissingFileOnlyWithCreate) {
  Fixture fx;
  const std::string path = fx.dir() + "/new.db";
  Status st;
  EXPECT_EQ(openDatabase(path, false, st), nullptr);
  EXPECT_NE(st.text.find("does not exist"), std::string::npos) << st.text;
  EXPECT_NE(st.text.find("srfs4 init"), std::string::npos) << st.text;
  // The refused open must not leave an empty file behind, which a later open would take for a
  // database.
  EXPECT_FALSE(std::filesystem::exists(path));

  EXPECT_EQ(openDatabase(fx.dir(), false, st), nullptr) << "a folder";
  // A file that cannot be made is said with the system's reason, in the
  // command's language.
  const std::string unmade = fx.dir() + "/no/such/folder/x.db";
  EXPECT_EQ(openDatabase(unmade, true, st), nullptr);
  EXPECT_NE(st.text.find("cannot create the database file " + unmade + ": no such file or folder"),
            std::string::npos)
      << st.text;
  EXPECT_EQ(openDatabase(unmade, true, st, Lang::spanish()), nullptr);
  EXPECT_NE(st.text.find("no se puede crear el archivo de base de datos " + unmade +
                         ": no existe ese archivo o carpeta"),
            std::string::npos)
      << st.text;

  auto db = openDatabase(path, true, st);
  ASSERT_NE(db, nullptr) << st.text;
  EXPECT_EQ(db->backend(), "sqlite");
  // A new file has no tables, so the check must fail until createSchema has run.
  EXPECT_FALSE(checkSchema(*db).ok());
  ASSERT_TRUE(createSchema(*db).ok());
  EXPECT_TRUE(checkSchema(*db).ok());
  EXPECT_TRUE(createSchema(*db).ok()) << "a second init changes nothing";
}

// A new database file, and the write-ahead log beside it, hold names and
// salaries: readable by their owner only, whatever the umask.
TEST(HostOpen, ANewDatabaseIsItsOwnersOnly) {
  Fixture fx;
  const std::string path = fx.dir() + "/private.db";
  // The umask belongs to the whole process, so it is put back right after the open, before an
  // ASSERT can leave the test. With 022 a file made the usual way would be 0644, so 0600 has to
  // come from openDatabase.
  const mode_t before = ::umask(022);
  Status st;
  auto db = openDatabase(path, true, st);
  ::umask(before);
  ASSERT_NE(db, nullptr) << st.text;
  ASSERT_TRUE(createSchema(*db).ok());
  // A committed write while the connection stays open, so that a write-ahead log, if the database
  // uses one, exists when the permissions are read.
  ASSERT_TRUE(db->begin().ok());
  ASSERT_TRUE(db->execute("INSERT INTO RRU (LINEA) VALUES ('x')").ok());
  ASSERT_TRUE(db->commit().ok());
  namespace fs = std::filesystem;
  for (const std::string& file : {path, path + "-wal"}) {
    if (!fs::exists(file)) continue;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << file;
  }
}

TEST(HostSchemaRun, CheckNamesTheMissingTableOrColumn) {
  Fixture fx;
  ASSERT_TRUE(checkSchema(fx.db()).ok());
  fx.sql("DROP TABLE ACU");
  Status st = checkSchema(fx.db());
  EXPECT_EQ(st.table, "ACU");
  EXPECT_NE(st.text.find("no table ACU"), std::string::npos) << st.text;
  EXPECT_NE(st.text.find("srfs4 init"), std::string::npos) << st.text;

  // A second database, because the first already lacks ACU and its check would stop at that.
  Fixture other;
  other.sql("DROP TABLE VTR");
  // The table exists again but without NUMERO, so looking for table names alone would not notice.
  other.sql("CREATE TABLE VTR (EMPLEADO TEXT, VALOR REAL)");
  st = checkSchema(other.db());
  EXPECT_NE(st.text.find("VTR has no column NUMERO"), std::string::npos) << st.text;
}

TEST(HostSchemaRun, TablesAndColumnsAsDesigned) {
  std::vector<std::string> names;
  for (const TableDef& t : hostTables()) names.push_back(t.name);
  // The comparison includes the order, so moving a table in the list fails here as well as adding
  // or removing one.
  EXPECT_EQ(names,
            (std::vector<std::string>{"EMP", "EMR", "EMV", "PRF", "CPT", "TNM", "TIM", "VSY", "RRU",
                                      "RRUI", "PAR", "ESSO", "AGR", "ACU", "AUS", "VTR"}));
  const TableDef& emp = hostTables()[0];
  EXPECT_EQ(emp.columns.front(), "EMPLEADO");
  EXPECT_EQ(emp.columns.size(), 13u);
  EXPECT_EQ(emp.columns.back(), "IND_P_LIQ");
  // RTRIM is a collation built into SQLite; PostgreSQL does not know it and would refuse the
  // statement.
  for (const std::string& ddl : schemaStatements("postgresql"))
    EXPECT_EQ(ddl.find("COLLATE RTRIM"), std::string::npos) << ddl;
}

TEST(HostSchemaRun, LogIdsGrowWithEveryAdd) {
  Fixture fx;
  fx.sql("INSERT INTO RRU (LINEA) VALUES ('a')");
  fx.sql("INSERT INTO RRU (LINEA) VALUES ('b')");
  // Removes the row with the highest ID, 2. A plain SQLite rowid takes the highest one left plus
  // one and would give 2 again to 'c'; the test wants 3.
  fx.sql("DELETE FROM RRU WHERE LINEA = 'b'");
  fx.sql("INSERT INTO RRU (LINEA) VALUES ('c')");
  EXPECT_EQ(fx.scalar("SELECT ID FROM RRU WHERE LINEA = 'c'"), "3") << "ids are never reused";
}

}  // namespace
}  // namespace srfs4
