// srfs4 import: CSV records, the checks made before anything is stored, the
// modes add, update and replace, what spreadsheets write (separators,
// decimal commas, day-first dates, Windows-1252 and UTF-16 files), and the
// one transaction that stores a file whole or not at all, on both backends.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "importing/import.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::app {
namespace {

using testing::Backend;
using testing::Fixture;

// One text mixes a byte-order mark, both kinds of line end, a separator and doubled quotes inside
// quotes, a blank line, a quoted line break and a last record without a line end.
TEST(ImportCsv, RecordsWithQuotesCommasAndLineBreaks) {
  std::vector<CsvRecord> recs;
  std::string error;
  // The literal is split after the byte-order mark because a hex escape takes all hex digits that
  // follow: "\xBFA" would be read as one number, not as a byte and the letter A.
  ASSERT_TRUE(
      parseCsv("\xEF\xBB\xBF"
               "A,B,C\r\n"
               "1,\"x, y\",\"say \"\"hi\"\"\"\r\n"
               "\n"
               "2,\"two\nlines\",\r\n"
               "3,,\"\"",
               recs, error))
      << error;
  // The blank line gives no record: a header and three rows remain.
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].fields, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(recs[1].fields, (std::vector<std::string>{"1", "x, y", "say \"hi\""}));
  EXPECT_EQ(recs[2].fields, (std::vector<std::string>{"2", "two\nlines", ""}));
  EXPECT_EQ(recs[2].line, 4);
  EXPECT_EQ(recs[3].fields, (std::vector<std::string>{"3", "", ""}));
  EXPECT_EQ(recs[3].line, 6) << "the quoted line break counts as a line";

  EXPECT_FALSE(parseCsv("A,B\n1,\"open\n", recs, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  // A quote is accepted only around a whole field: text after the closing quote is refused, and so
  // is a quote in the middle of an unquoted field.
  EXPECT_FALSE(parseCsv("A,B\n1,\"x\"y\n", recs, error));
  EXPECT_FALSE(parseCsv("A,B\n1,x\"y\n", recs, error));
}

// The header decides, not the data: under "A;B" the row "1,5;2" has the fields 1,5 and 2. A header
// without a separator falls back to the comma, so under "A" the row "1,5" splits into two fields.
TEST(ImportCsv, SeparatorFoundFromTheFirstLine) {
  struct Case {
    const char* id;
    const char* text;
    std::vector<std::string> second;  // fields of the second record
    int line;                         // its line
  } cases[] = {
      {"comma", "A,B\n1,2\n", {"1", "2"}, 2},
      {"semicolon", "A;B\n1,5;2\n", {"1,5", "2"}, 2},
      {"tab", "A\tB\n1\t2\n", {"1", "2"}, 2},
      {"quoted separators do not count", "\"A;B\",C\n1,2\n", {"1", "2"}, 2},
      {"sep= line names it and is dropped", "sep=;\r\nA,x;B\n1,5;2\n", {"1,5", "2"}, 3},
      {"one column", "A\n1,5\n", {"1", "5"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> recs;
    std::string error;
    ASSERT_TRUE(parseCsv(c.text, recs, error)) << c.id << ": " << error;
    // Header and row make two records in every case; a "sep=" line that was kept as a record would
    // make three.
    ASSERT_EQ(recs.size(), 2u) << c.id;
    EXPECT_EQ(recs[1].fields, c.second) << c.id;
    EXPECT_EQ(recs[1].line, c.line) << c.id;
  }
}

TEST(ImportCsv, StoresAGoodFileInOneGo) {
  Fixture fx;
  long rows = 0;
  // The table name is in lower case, and the header mixes case and has blanks around CONCEPTO:
  // names must match regardless of both.
  Status st = importCsv(fx.db(), "acu",
                        "empleado, CONCEPTO ,FECHA,VALOR\n"
                        "E1,001,2026-01-15,1234567.89\n"
                        "E1  ,001,2026-02-15,-5\n"
                        "E2,002,2026-02-15,1e3\n",
                        rows);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(rows, 3);
  // 1234567.89 - 5 = 1234562.89. The sum comes out only if the row written as "E1  " was stored
  // under E1 too.
  EXPECT_EQ(fx.scalar("SELECT SUM(VALOR) FROM ACU WHERE EMPLEADO = 'E1'"), "1234562.89");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU WHERE EMPLEADO = 'E1' AND LENGTH(EMPLEADO) = 2"),
            "2")
      << "codes are stored without trailing blanks";
  // The exponent form 1e3 is read as a number, one thousand.
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM ACU WHERE EMPLEADO = 'E2'"), "1000.0");

  // The blank in ESTADO must be kept as it is, although codes lose theirs, while the empty date
  // and the empty number must become NULL.
  st = importCsv(fx.db(), "EMP", "EMPLEADO,ESTADO,F_ANTIGUEDAD,PORC_RET\nE1, ,,\n", rows);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(fx.scalar("SELECT '[' || ESTADO || ']' FROM EMP"), "[ ]") << "one blank is a value";
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD IS NULL AND PORC_RET IS NULL"),
            "1");
  // An employee file without state columns loads active employees.
  st = importCsv(fx.db(), "EMP", "EMPLEADO,APELLIDOS\nE2,RUIZ\n", rows);
  ASSERT_TRUE(st.ok()) << st.text;
  // A comparison with NULL is not true in SQL, so finding the row also proves that both state
  // columns received a value although the file names neither.
  EXPECT_EQ(fx.scalar("SELECT EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0' "
                      "AND APELLIDOS = 'RUIZ'"),
            "E2");
}

// ---------------------------------------------------------------------------
// Both backends: the same files, the same messages, the same rows stored.

class Import : public ::testing::TestWithParam<Backend> {};

// Runs every TEST_P of this suite once for each backend. GoogleTest needs the names given here to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, Import, ::testing::ValuesIn(testing::allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return testing::backendName(info.param);
                         });

// Imports a text from memory as if it were a file. table, mode and fileName in the options passed
// are overwritten here, so a caller sets the mode by the argument. The fixed name file.csv is part
// of messages the tests expect, such as the iconv hint.
ImportReport importText(Fixture& fx, const std::string& table, const std::string& bytes,
                        ImportMode mode = ImportMode::Add, ImportOptions o = {}) {
  o.table = table;
  o.mode = mode;
  o.fileName = "file.csv";
  std::istringstream in(bytes);
  return importStream(fx.db(), o, in);
}

// A Latin-1 text as UTF-16 with its byte-order mark.
std::string utf16(const std::string& latin1, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  // Latin-1 codes are the first 256 of Unicode, so each byte becomes one 16-bit unit whose high
  // byte is zero: 0xD1 gives D1 00 in little-endian order and 00 D1 in big-endian order.
  for (char c : latin1) {
    out.push_back(littleEndian ? c : '\0');
    out.push_back(littleEndian ? '\0' : c);
  }
  return out;
}

// Joins everything a report says. A single problem stands in the status text and several stand in
// problems, so a search in the joined text finds a message in either place.
std::string allText(const ImportReport& r) {
  std::string s = r.status.text;
  for (const std::string& p : r.problems) s += "\n" + p;
  for (const std::string& n : r.notes) s += "\n" + n;
  return s;
}

TEST_P(Import, RefusesABadFileWholeNamingLineColumnValueAndWhatWasExpected) {
  SRFS4_NEED_BACKEND(GetParam());
  const std::string acu = "EMPLEADO,CONCEPTO,FECHA,VALOR\n";
  // Inputs with NUL bytes are built with an explicit length, because a string made from a plain
  // literal ends at the first NUL. Two inputs sit just at or well past a limit: the long code has
  // 21 characters where 20 are allowed, and the endless quoted field has 2097152 bytes against
  // 1048576.
  struct Case {
    const char* id;
    const char* table;
    std::string csv;
    const char* message;  // part of the error text
    // Empty unless a case sets it; most cases leave it out and are read without a named encoding.
    std::string encoding = {};
  } cases[] = {
      {"unknown table", "NOPE", "A\n1\n", "unknown table"},
      {"empty file", "ACU", "", "empty"},
      {"unknown column lists the columns", "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR,EXTRA\n",
       "line 1: unknown column 'EXTRA' for table ACU; its columns are EMPLEADO, CONCEPTO, FECHA, "
       "VALOR"},
      {"column twice", "ACU", "EMPLEADO,CONCEPTO,FECHA,fecha\n", "FECHA appears twice"},
      {"missing key column", "EMP", "APELLIDOS,NOMBRES\nX,Y\n", "key column EMPLEADO"},
      {"missing identifying column", "ACU", "EMPLEADO,CONCEPTO,VALOR\n", "key column FECHA"},
      {"serial id", "RRU", "ID,LINEA\n1,x\n", "assigned by the database"},
      {"empty key", "EMP", "EMPLEADO,NOMBRES\nE1,A\n ,B\n",
       "line 3, column EMPLEADO: empty, but the row cannot be stored without it"},
      {"day-first date", "ACU", acu + "E1,001,2026-01-15,1\nE1,001,15/01/2026,1\n",
       "line 3, column FECHA: '15/01/2026' is not a date YYYY-MM-DD (for dates written day "
       "first, such as 31/01/2026, use --date-format dd/mm/yyyy)"},
      {"impossible date", "ACU", acu + "E1,001,2026-02-30,1\n",
       "line 2, column FECHA: '2026-02-30' is not a date: February has no day 30 in 2026"},
      {"date with time", "ACU", acu + "E1,001,2026-02-01 10:00,1\n", "line 2, column FECHA"},
      {"decimal comma unquoted", "ACU", acu + "E1,001,2026-01-15,1.234,56\n",
       "line 2: 5 fields, but the header names 4 columns"},
      {"text number", "ACU", acu + "E1,001,2026-01-15,abc\n",
       "line 2, column VALOR: 'abc' is not a number such as 1234567.89"},
      {"comma decimal in a comma file", "ACU", acu + "E1,001,2026-01-15,\"1,5\"\n",
       "column VALOR: '1,5' is not a number"},
      {"point in a semicolon file", "ACU",
       "EMPLEADO;CONCEPTO;FECHA;VALOR\nE1;001;2026-01-15;1234.56\n",
       "column VALOR: '1234.56' is not a number such as 1.234.567,89 (in this file the comma marks "
       "the decimals)"},
      {"bad grouping", "ACU", "EMPLEADO;CONCEPTO;FECHA;VALOR\nE1;001;2026-01-15;1.23.456,7\n",
       "column VALOR"},
      {"infinite", "ACU", acu + "E1,001,2026-01-15,1e999\n", "column VALOR"},
      {"nan", "ACU", acu + "E1,001,2026-01-15,nan\n", "column VALOR"},
      {"fractional integer", "VTR", "EMPLEADO,NUMERO,VALOR\nE1,7.5,1\n",
       "column NUMERO: '7.5' is not a whole number"},
      {"integer out of range", "VTR", "EMPLEADO,NUMERO,VALOR\nE1,99999999999,1\n",
       "column NUMERO: '99999999999' is out of range"},
      {"too few fields", "ACU", acu + "E1,001\n", "line 2: 2 fields"},
      {"long log line", "RRU", "LINEA\n" + std::string(1501, 'x') + "\n", "column LINEA: 'xxxx"},
      {"long code", "EMP", "EMPLEADO\nE1\nE1234567890123456789X\n",
       "line 3, column EMPLEADO: 'E1234567890123456789X' is longer than 20 characters"},
      {"long flag", "EMP", "EMPLEADO,ESTADO\nE1,AB\n", "line 2, column ESTADO"},
      {"unclosed quote", "EMP", "EMPLEADO\n\"E1\n", "not closed"},
      {"NUL in a name", "EMP", std::string("EMPLEADO,APELLIDOS\nE1,PE\0A\n", 25),
       "line 2, column APELLIDOS: 'PE"},
      {"escape sequence in a name", "EMP", "EMPLEADO,APELLIDOS\nE1,\x1b[2JX\n",
       "holds U+001B (character 1); texts may not hold control characters"},
      {"line break in a quoted name", "EMP", "EMPLEADO,APELLIDOS\nE1,\"A\nB\"\n",
       "holds a line break"},
      {"C1 control", "EMP",
       "EMPLEADO,APELLIDOS\nE1,A\xC2\x85"
       "B\n",
       "holds U+0085"},
      // Marks that do not show: refused where they are, never stored.
      {"two files put together, the second with its byte-order mark", "EMP",
       "\xEF\xBB\xBF"
       "EMPLEADO,APELLIDOS\nE1,RUIZ\n\xEF\xBB\xBF"
       "EMPLEADO,APELLIDOS\nE2,PEREZ\n",
       "line 3, column EMPLEADO: '<U+FEFF>EMPLEADO' holds U+FEFF (a byte-order mark) (character "
       "1); texts may not hold byte-order marks or direction controls, which do not show"},
      {"a byte-order mark inside a key", "ACU",
       acu + "E1,001,2026-01-15,1\nE\xEF\xBB\xBF"
             "1,001,2026-01-15,1\n",
       "line 3, column EMPLEADO: 'E<U+FEFF>1' holds U+FEFF (a byte-order mark) (character 2)"},
      {"a right-to-left override in a name", "EMP",
       "EMPLEADO,APELLIDOS\nE1,\xE2\x80\xAE"
       "ZEREP\n",
       "line 2, column APELLIDOS: '<U+202E>ZEREP' holds U+202E (a right-to-left override) "
       "(character 1)"},
      {"an isolate in a code", "EMP",
       "EMPLEADO\nE\xE2\x81\xA7"
       "1\xE2\x81\xA9\n",
       "holds U+2067 (a right-to-left isolate) (character 2)"},
      {"a right-to-left mark in a name", "EMP", "EMPLEADO,NOMBRES\nE1,ANA\xE2\x80\x8F\n",
       "holds U+200F (a right-to-left mark) (character 4)"},
      {"Windows-1252 file", "EMP",
       "EMPLEADO,APELLIDOS\nE1,RUIZ\nE2,PE\xD1"
       "A\n",
       "line 3, column APELLIDOS: the byte 0xD1 (character 3) is not UTF-8: the file is not "
       "UTF-8 text. A file saved by Excel or another Windows program is usually windows-1252: "
       "import it with --encoding windows-1252 (or convert it: iconv -f windows-1252 -t utf-8 "
       "file.csv > file-utf8.csv)"},
      {"UTF-16 without its mark", "EMP", std::string("E\0M\0P\0L\0", 8),
       "looks like UTF-16 text without the mark that says so: import it with --encoding "
       "UTF-16LE"},
      {"bytes that are not of the encoding named", "EMP", "EMPLEADO\nE1\nE\x81\n",
       "line 3: the byte 0x81 is not windows-1252 text", "windows-1252"},
      {"unknown encoding", "EMP", "EMPLEADO\nE1\n", "unknown encoding 'klingon'", "klingon"},
      {"UTF-8 mark with another encoding", "EMP",
       "\xEF\xBB\xBF"
       "EMPLEADO\nE1\n",
       "it is UTF-8 already", "windows-1252"},
      {"employee twice", "EMP", "EMPLEADO\nE1\nE2\nE1\n",
       "employee E1 is twice in the file, lines 2 and 4"},
      {"three times", "VTR", "EMPLEADO,NUMERO,VALOR\nE1,1,5\nE1,1,6\nE2,1,6\nE1,1,7\n",
       "variable 1 of employee E1 is 3 times in the file, first on line 2, last on line 5"},
      {"parameter names ignore case", "PAR",
       "CONCEPTO,NOMBRE,VALOR\nRS26,RetSemBas,A\nRS26,RETSEMBAS,B\n",
       "parameter RETSEMBAS of concept RS26 is twice in the file, lines 2 and 3"},
      {"payroll rows of one key, the same or corrected", "ACU",
       acu + "E1,001,2026-01-31,5\nE1,001,2026-01-31,6\nE1,001,2026-01-31,5\n",
       "employee E1, concept 001, date 2026-01-31 is 3 times in the file, first on line 2, last "
       "on line 4"},
      {"a period of service twice", "EMR",
       "EMPLEADO,F_ANTIGUEDAD,F_RETIRO\nE1,2020-01-01,2021-01-31\nE1,2020-01-01,2021-02-28\n",
       "the period of employee E1 from 2020-01-01 is twice in the file, lines 2 and 3"},
      {"a field without end", "EMP", "EMPLEADO,APELLIDOS\nE1,\"" + std::string(1 << 21, 'x') + "\n",
       "line 2: a quoted field longer than 1048576 bytes (is a quote not closed?)"},
      {"extra field not blank", "ACU", acu + "E1,001,2026-01-15,1,x\n", "line 2: 5 fields"},
      {"two policy records", "PRF", "CLASE_TIMP\n2020\n2019\n",
       "PRF holds one row (the run reads only the first), but the file has 2 rows (lines 2, 3)"},
  };
  for (const Case& c : cases) {
    // A new database for each case, so rows wrongly stored by one cannot make the counts of
    // another fail.
    Fixture fx(GetParam());
    ImportOptions o;
    o.encoding = c.encoding;
    ImportReport r = importText(fx, c.table, c.csv, ImportMode::Add, o);
    const std::string text = allText(r);
    EXPECT_FALSE(r.status.ok()) << c.id;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.id << ": " << text;
    // Several files have good rows ahead of the bad one, such as E1 and E2 before the repeated E1.
    // Those must not be counted as imported either.
    EXPECT_EQ(r.rows, 0) << c.id;
    // The tables are counted whatever table the case names, so a row that ended up in another of
    // them is noticed too.
    for (const char* t : {"EMP", "ACU", "VTR", "RRU", "PAR", "PRF"})
      EXPECT_EQ(fx.scalar(std::string("SELECT COUNT(*) FROM ") + t), "0") << c.id << " " << t;
    // A refusal must also end its transaction; one left open would stay in force for the next
    // statements on this connection.
    EXPECT_FALSE(fx.db().inTransaction()) << c.id;
  }
}

// Each distinct problem once, with the number of lines it was found on and
// the first of them; at most twenty are listed.
TEST_P(Import, ListsEachDistinctProblemOnceWithItsLines) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  std::string csv = "EMPLEADO,CONCEPTO,FECHA,VALOR\n";
  for (int i = 0; i < 30; ++i)
    csv += "E" + std::to_string(i) + ",001,2026-01-31," + (i % 2 ? "x" : "1") + "\n";
  csv += "E0,002,31/01/2026,1\n";
  ImportReport r = importText(fx, "ACU", csv);
  // Fifteen equal errors in VALOR count as one problem, and the wrong date in the last row is the
  // second.
  EXPECT_EQ(r.problemCount, 2);
  ASSERT_EQ(r.problems.size(), 2u);
  EXPECT_EQ(r.problems.front(),
            "line 3, column VALOR: 'x' is not a number such as 1234567.89 (in this file "
            "the point marks the decimals) (and 14 more lines like it: 5, 7, 9, 11, 13, ...)");
  EXPECT_NE(r.problems.back().find("line 32, column FECHA"), std::string::npos);
  EXPECT_EQ(r.status.text, "2 problems in the file, nothing was imported");
  // The same wrong value, now as the sole problem of the file: it moves into the status text in
  // place of a count.
  r = importText(fx, "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-31,x\n");
  EXPECT_EQ(r.status.text,
            "line 2, column VALOR: 'x' is not a number such as 1234567.89 (in this file the "
            "point marks the decimals); nothing was imported")
      << "one problem is said in one line";

  csv = "EMPLEADO\n";
  for (int i = 0; i < 25; ++i) csv += std::string("\"E\0\"\n", 5);
  r = importText(fx, "EMP", csv);
  EXPECT_EQ(r.problemCount, 1);
  EXPECT_NE(r.status.text.find("(and 24 more lines like it: 3, 4, 5, 6, 7, ...)"),
            std::string::npos)
      << r.status.text;
  // The + joins two strings, so "00" means zero rows in each table.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU") + fx.scalar("SELECT COUNT(*) FROM EMP"), "00");
}

TEST_P(Import, SaysItsProblemsInTheRunsLanguage) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  ImportOptions o;
  // The language comes with the options of each import, so one process can report in several
  // languages.
  o.lang = Lang::spanish();
  ImportReport r = importText(
      fx, "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,31/01/2026,1\nE1,001,2026-01-31,x\n",
      ImportMode::Add, o);
  EXPECT_EQ(r.status.text, "2 problemas en el archivo, no se importó nada");
  ASSERT_EQ(r.problems.size(), 2u);
  EXPECT_EQ(r.problems[0],
            "línea 2, columna FECHA: '31/01/2026' no es una fecha AAAA-MM-DD (para fechas "
            "escritas con el día primero, como 31/01/2026, use --date-format dd/mm/yyyy)");
  EXPECT_EQ(r.problems[1],
            "línea 3, columna VALOR: 'x' no es un número como 1234567.89 (en este archivo el "
            "punto marca los decimales)");
  // A day the month does not have, in the file's form.
  o.dateFormat = "dd/mm/yyyy";
  // The options still carry Spanish. The day and month are now read in the right places, so the
  // complaint is about the day itself, and the value is quoted as the file writes it.
  r = importText(fx, "ACU", "EMPLEADO;CONCEPTO;FECHA;VALOR\nE1;001;31/02/2020;1\n", ImportMode::Add,
                 o);
  EXPECT_EQ(r.status.text,
            "línea 2, columna FECHA: '31/02/2020' no es una fecha: febrero no tiene 31 días en "
            "2020; no se importó nada");
}

TEST_P(Import, ReadsWhatSpreadsheetsWrite) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  // Excel in Spanish: a "sep=;" line, decimal commas with thousands dots,
  // day-first dates, codes with blanks around them.
  ImportOptions o;
  // Without this the dates would be refused, since the default form is yyyy-mm-dd.
  o.dateFormat = "dd/mm/yyyy";
  ImportReport r = importText(fx, "ACU",
                              "sep=;\r\n"
                              "EMPLEADO;CONCEPTO;FECHA;VALOR\r\n"
                              " E1 ;001;31/01/2026;1.234.567,89\r\n"
                              "E1;001;1/2/2026;-1.000\r\n"
                              "E1;002;28/02/2026;0,5\r\n",
                              ImportMode::Add, o);
  ASSERT_TRUE(r.status.ok()) << allText(r);
  EXPECT_EQ(r.separator, ';');
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU WHERE EMPLEADO = 'E1'"), "3");
  // 1234567.89 - 1000 + 0.5 = 1233568.39: "-1.000" must be read as minus one thousand, not minus
  // one. Rounding to whole cents gives the same text on both backends, which print decimal numbers
  // differently.
  EXPECT_EQ(fx.scalar("SELECT CAST(ROUND(SUM(VALOR) * 100) AS INTEGER) FROM ACU"), "123356839");
  // "1/2/2026" is the first of February, day first, and is accepted without leading zeros. The
  // negative amount picks out its row.
  EXPECT_EQ(fx.scalar("SELECT MIN(FECHA) FROM ACU WHERE CONCEPTO = '001' AND VALOR < 0"),
            "2026-02-01");
  const std::string notes = allText(r);
  EXPECT_NE(notes.find("note: 1 code had blanks around them and was stored without them (first: "
                       "line 3, column EMPLEADO: ' E1 ')"),
            std::string::npos)
      << notes;
  // An employee missing from EMP is worth a warning, not a refusal: the import above succeeded.
  EXPECT_NE(notes.find("warning: 1 employee of the file is not in EMP (E1)"), std::string::npos)
      << notes;

  // The empty columns and rows a spreadsheet writes around the data.
  ImportReport padded =
      importText(fx, "EMP", "EMPLEADO;APELLIDOS;;\r\nP1;ROJAS;;\r\n;;;\r\nP2;DIAZ\r\n;;;\r\n");
  // The two unnamed columns and the rows of bare separators are dropped. "P2;DIAZ", shorter than
  // the header line, is still a whole row, because the header names two columns.
  EXPECT_TRUE(padded.status.ok()) << allText(padded);
  EXPECT_EQ(padded.rows, 2);

  // Windows-1252 converted on the way in; UTF-16 of both byte orders and a
  // UTF-8 mark read as they are; tabs as separators.
  struct Case {
    const char* id;
    std::string bytes;
    std::string encoding;
  } files[] = {
      {"windows-1252",
       "EMPLEADO,APELLIDOS\r\nW1,PE\xD1"
       "A CASTA\xD1"
       "EDA\r\n",
       "windows-1252"},
      {"UTF-16LE",
       utf16("EMPLEADO\tAPELLIDOS\nU1\tPE\xD1"
             "A CASTA\xD1"
             "EDA\n",
             true),
       ""},
      {"UTF-16BE",
       utf16("EMPLEADO,APELLIDOS\r\nU2,PE\xD1"
             "A CASTA\xD1"
             "EDA\r\n",
             false),
       ""},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "EMPLEADO,APELLIDOS\nU3,PE\xC3\x91"
       "A CASTA\xC3\x91"
       "EDA\n",
       ""},
  };
  // The four files go into one database in add mode, so each uses a key of its own (W1, U1, U2,
  // U3); a repeated key would be refused.
  for (const Case& f : files) {
    ImportOptions e;
    e.encoding = f.encoding;
    ImportReport fr = importText(fx, "EMP", f.bytes, ImportMode::Add, e);
    EXPECT_TRUE(fr.status.ok()) << f.id << ": " << allText(fr);
    EXPECT_EQ(fr.rows, 1) << f.id;
  }
  // The name must be stored as the same UTF-8 text whatever the file's encoding: the byte 0xD1 of
  // Windows-1252 and the UTF-16 unit 00D1 both become C3 91.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP WHERE APELLIDOS = 'PE\xC3\x91"
                      "A CASTA\xC3\x91"
                      "EDA'"),
            "4");
}

// A Latin-1 text as the bytes of a file: UTF-8, Windows-1252 (the same
// bytes for these letters) or UTF-16 LE with its mark.
enum class Encoding { Utf8, Windows1252, Utf16 };
std::string encoded(const std::string& latin1, Encoding e) {
  // The two character sets agree from 0xA0 upwards and in ASCII, which covers the letters used
  // here; they differ between 0x80 and 0x9F.
  if (e == Encoding::Windows1252) return latin1;
  if (e == Encoding::Utf16) return utf16(latin1, true);
  std::string out;
  // The loop variable must be unsigned. Where char is signed, a byte such as 0xD1 would be
  // negative, pass the test for ASCII and be copied unconverted.
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Codes from 0x80 to 0xFF take two bytes in UTF-8, the upper two bits in the first and the
      // lower six in the second: 0xD1 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x11 = 0x91.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Numbers are read with the decimal mark the file writes: found from its
// separator, else from its own numbers; a number that could be read two
// ways in a file that says nothing else is refused with --decimal; Excel's
// cell forms are read, its error values refused by name. On ',', ';' and
// tab files, in UTF-8, Windows-1252 and UTF-16.
TEST_P(Import, NumbersAreReadAsTheFileWritesThem) {
  SRFS4_NEED_BACKEND(GetParam());
  // A case with a refusal expects its text and an empty table, and its cents are not looked at. A
  // case with nullptr there expects the sum in cents.
  struct Case {
    const char* id;
    char sep;
    // One value can settle how the others are read. 12.600.000 can only have thousands dots, so
    // 350.000 beside it is 350000. Beside 12.5 in a comma file, the same 350.000 is 350.
    std::vector<const char*> values;  // VALOR of rows E1,001 on successive days
    Encoding encoding;
    // For the cell forms the sum is 1423500 + 19.35 - 150000 + 1500000 = 2773519.35, or 277351935
    // cents: the percent sign is dropped without dividing by 100, and parentheses make the amount
    // negative.
    long long cents;       // the sum stored, when stored
    const char* refusal;   // part of the refusal, when refused
    // Zero stands for an absent --decimal. With ',' the pair 350.000 and 1.500, refused without
    // it, adds up to 351500.
    char decimal = 0;      // --decimal
    bool spanish = false;
  } cases[] = {
      {"Excel's Unicode text: tabs, thousands dots", '\t', {"350.000", "12.600.000"},
       Encoding::Utf16, 1295000000, nullptr},
      {"tabs, a decimal comma says the rest", '\t', {"1.500", "12,5"}, Encoding::Utf16, 151250,
       nullptr},
      {"tabs, a decimal point says the rest", '\t', {"1,500", "12.5"}, Encoding::Utf8, 151250,
       nullptr},
      {"tabs, only numbers read two ways", '\t', {"350.000", "1.500"}, Encoding::Utf16, 0,
       "line 2, column VALOR: '350.000' can be read as 350 or as 350000, and the file gives no "
       "other hint: import it with --decimal comma (dots between thousands, as Excel in Spanish "
       "writes them) or --decimal point"},
      {"the same, --decimal comma", '\t', {"350.000", "1.500"}, Encoding::Utf16, 35150000,
       nullptr, ','},
      {"the same, in Spanish", '\t', {"350.000"}, Encoding::Utf8, 0,
       "línea 2, columna VALOR: '350.000' se puede leer como 350 o como 350000, y el archivo no "
       "da otra pista: impórtelo con --decimal comma",
       0, true},
      {"Excel's cell forms in a ';' file", ';', {"$ 1.423.500", "19,35%", "(150.000)", "1,5E+06"},
       Encoding::Windows1252, 277351935, nullptr},
      {"negative amounts written with a currency sign", ';', {"-$ 1.000", "$-2.000,50"},
       Encoding::Utf8, -300050, nullptr},
      {"thousands commas in a ',' file", ',', {"\"1,234,567.89\"", "12.5", "350.000"},
       Encoding::Utf8, 123493039, nullptr},
      {"an error value of a cell", ';', {"1.000", "#\xA1VALOR!"}, Encoding::Windows1252, 0,
       "line 3, column VALOR: '#\xC2\xA1VALOR!' is the error value of a spreadsheet cell whose "
       "formula failed: correct the formula in the spreadsheet and save the file again"},
      {"an error value in English", '\t', {"#N/A"}, Encoding::Utf16, 0, "'#N/A' is the error value"},
      {"an error value in Spanish", ';', {"#\xA1" "DIV/0!"}, Encoding::Utf8, 0,
       "'#\xC2\xA1" "DIV/0!' es el valor de error de una celda", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx(GetParam());
    const std::string sep(1, c.sep);
    std::string text = "EMPLEADO" + sep + "CONCEPTO" + sep + "FECHA" + sep + "VALOR\r\n";
    int day = 1;
    // Each value gets its own day, because two rows of one employee, concept and date would be
    // refused as duplicates. The "0" written before the day limits a case to nine values.
    for (const char* v : c.values)
      text += "E1" + sep + "001" + sep + "2026-01-0" + std::to_string(day++) + sep + v + "\r\n";
    ImportOptions o;
    o.decimalMark = c.decimal;
    // Only Windows-1252 has to be named: the UTF-16 text carries its byte-order mark, and UTF-8 is
    // what the importer expects by default.
    if (c.encoding == Encoding::Windows1252) o.encoding = "windows-1252";
    if (c.spanish) o.lang = Lang::spanish();
    ImportReport r = importText(fx, "ACU", encoded(text, c.encoding), ImportMode::Add, o);
    if (c.refusal) {
      EXPECT_FALSE(r.status.ok());
      EXPECT_NE(allText(r).find(c.refusal), std::string::npos) << allText(r);
      EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU"), "0");
    } else {
      ASSERT_TRUE(r.status.ok()) << allText(r);
      // The comparison in whole cents avoids the different ways the backends print a decimal
      // number.
      EXPECT_EQ(fx.scalar("SELECT CAST(ROUND(SUM(VALOR) * 100) AS INTEGER) FROM ACU"),
                std::to_string(c.cents));
    }
  }
}

TEST_P(Import, ModesAddUpdateAndReplace) {
  SRFS4_NEED_BACKEND(GetParam());
  // One database serves the whole test and each step starts from what the earlier ones left, so
  // steps cannot be moved or removed without working out the later counts again.
  Fixture fx(GetParam());
  const std::string acu = "EMPLEADO,CONCEPTO,FECHA,VALOR\n";
  const std::string janFeb =
      acu + "E1,001,2026-01-31,100\nE1,001,2026-02-28,200\nE2,001,2026-02-28,300\n";
  ASSERT_TRUE(importText(fx, "ACU", janFeb).status.ok());
  ASSERT_TRUE(importText(fx, "ACU", acu + "E1,001,2026-03-31,400\n").status.ok());

  // The same payroll file again: refused, nothing doubled.
  ImportReport again = importText(fx, "ACU", janFeb);
  EXPECT_FALSE(again.status.ok());
  EXPECT_EQ(again.problemCount, 1);
  // rfind with position 0 tests whether the message starts with this text, without searching the
  // rest.
  EXPECT_EQ(again.status.text.rfind("line 2: the same row is already in ACU (employee E1, "
                                    "concept 001, date 2026-01-31) (and 2 more lines like it: 3, "
                                    "4); nothing was imported",
                                    0),
            0u)
      << again.status.text;
  EXPECT_NE(again.status.text.find("use --mode replace to load the months of the file again, or "
                                   "--allow-duplicates"),
            std::string::npos)
      << again.status.text;
  // 100 + 200 + 300 + 400 = 1000, so the refused file added nothing. The two backends print the
  // same sum differently.
  EXPECT_EQ(fx.scalar("SELECT SUM(VALOR) FROM ACU"),
            GetParam() == Backend::Sqlite ? "1000.0" : "1000");

  // --allow-duplicates stores them when they are really paid twice.
  ImportOptions dup;
  dup.allowDuplicates = true;
  EXPECT_TRUE(
      importText(fx, "ACU", acu + "E1,001,2026-03-31,400\n", ImportMode::Add, dup).status.ok());
  // The March row is now stored twice on purpose; the replace and update steps below count on the
  // pair.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU WHERE FECHA = '2026-03-31'"), "2");

  // Replace: only the months the file covers (February), for every employee.
  ImportReport rep = importText(fx, "ACU", acu + "E1,001,2026-02-28,250\nE3,001,2026-02-01,50\n",
                                ImportMode::Replace);
  ASSERT_TRUE(rep.status.ok()) << allText(rep);
  // The two February rows, E1 with 200 and E2 with 300, are deleted. E2 goes although the file has
  // no row for it, because the month decides and not the employee.
  EXPECT_EQ(rep.removed, 2);
  EXPECT_EQ(rep.added, 2);
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU WHERE EMPLEADO = 'E2'"), "0");
  // January's single row and March's pair lie outside the file's month and stay: 1 + 2 = 3.
  EXPECT_EQ(
      fx.scalar("SELECT COUNT(*) FROM ACU WHERE FECHA = '2026-01-31' OR FECHA = '2026-03-31'"),
      "3");

  // Update of payroll rows: the stored rows of the same employee, concept
  // and date give way to the file's.
  ImportReport upd = importText(fx, "ACU", acu + "E1,001,2026-03-31,450\nE1,002,2026-03-31,9\n",
                                ImportMode::Update);
  ASSERT_TRUE(upd.status.ok()) << allText(upd);
  // One row of the file replaces both stored copies for E1, concept 001 on that date, so two are
  // removed. The row of concept 002 matches nothing and is simply added, which leaves two rows in
  // March.
  EXPECT_EQ(upd.removed, 2);
  EXPECT_EQ(upd.added, 2);
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU WHERE FECHA = '2026-03-31'"), "2");
  ImportReport ambiguous =
      importText(fx, "ACU", acu + "E1,001,2026-03-31,1\nE1,001,2026-03-31,2\n", ImportMode::Update);
  // With two rows for one key the update could not tell which amount is meant, so the file is
  // refused and the lines are named.
  EXPECT_NE(allText(ambiguous).find(
                "employee E1, concept 001, date 2026-03-31 is twice in the file, lines 2 and 3"),
            std::string::npos)
      << allText(ambiguous);

  // Keyed tables: add refuses a stored key; update changes only the columns
  // the file names and adds the new keys.
  ASSERT_TRUE(
      importText(fx, "EMP", "EMPLEADO,APELLIDOS,NOMBRES,PORC_RET\nE1,RUIZ,ANA,1.5\n").status.ok());
  ImportReport add = importText(fx, "EMP", "EMPLEADO,PORC_RET\nE1,2.5\nE2,3\n");
  EXPECT_EQ(allText(add).find("line 2: employee E1 is already in EMP"), allText(add).find("line 2"))
      << allText(add);
  EXPECT_NE(add.status.text.find("import with --mode update"), std::string::npos);
  // The same file that add refused. E2 is counted as added here, which shows that the refusal had
  // not stored it, although its own row was good.
  ImportReport emp = importText(fx, "EMP", "EMPLEADO,PORC_RET\nE1,2.5\nE2,3\n", ImportMode::Update);
  ASSERT_TRUE(emp.status.ok()) << allText(emp);
  EXPECT_EQ(emp.updated, 1);
  EXPECT_EQ(emp.added, 1);
  // APELLIDOS and NOMBRES are not in the second file and must keep their values. Multiplying 2.5
  // by 10 gives an integer that both backends print alike.
  EXPECT_EQ(fx.scalar("SELECT APELLIDOS || ' ' || NOMBRES || ' ' || CAST(PORC_RET * 10 AS INTEGER) "
                      "FROM EMP WHERE EMPLEADO = 'E1'"),
            "RUIZ ANA 25");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP"), "2");

  // A parameter is updated by its name whatever its case.
  ASSERT_TRUE(importText(fx, "PAR", "CONCEPTO,NOMBRE,VALOR\nRS26,RetSemBas,BSAL\n").status.ok());
  ImportReport par =
      importText(fx, "PAR", "CONCEPTO,NOMBRE,VALOR\nRS26,RETSEMBAS,SALA\n", ImportMode::Update);
  ASSERT_TRUE(par.status.ok()) << allText(par);
  // The match ignores case, but just VALOR changes: the name keeps the spelling it was first
  // stored with.
  EXPECT_EQ(fx.scalar("SELECT NOMBRE || '=' || VALOR FROM PAR"), "RetSemBas=SALA");

  // The policy record is one row: a second is refused, update changes it.
  ASSERT_TRUE(importText(fx, "PRF", "CLASE_TIMP,VRB_SLD\n2020,0\n").status.ok());
  ImportReport second = importText(fx, "PRF", "CLASE_TIMP,VRB_SLD\n2020,1\n");
  EXPECT_NE(allText(second).find("PRF already holds its row (the run reads only the first row)"),
            std::string::npos)
      << allText(second);
  EXPECT_NE(second.status.text.find("--mode update"), std::string::npos);
  // PRF needs no key in the file, since its one row is the row to change. VRB_SLD goes from 0 to
  // 1, N_VAR_TRAB is set to 2, and CLASE_TIMP, which the file does not name, stays 2020.
  ASSERT_TRUE(importText(fx, "PRF", "VRB_SLD,N_VAR_TRAB\n1,2\n", ImportMode::Update).status.ok());
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) || ' ' || MIN(CLASE_TIMP) || ' ' || MIN(VRB_SLD) || ' ' || "
                      "MIN(N_VAR_TRAB) FROM PRF"),
            "1 2020 1 2");
  // Replace deletes the old row first, so the new one does not meet the rule of a single row.
  ASSERT_TRUE(importText(fx, "PRF", "CLASE_TIMP\n2019\n", ImportMode::Replace).status.ok());
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) || ' ' || MIN(CLASE_TIMP) FROM PRF"), "1 2019");
  // An empty file does not empty a table by mistake.
  ImportReport empty = importText(fx, "EMP", "EMPLEADO,PORC_RET\n", ImportMode::Replace);
  EXPECT_NE(empty.status.text.find("the file has no rows: --mode replace would empty EMP"),
            std::string::npos)
      << empty.status.text;
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP"), "2");
  // The log tables are only added to.
  EXPECT_NE(
      importText(fx, "RRU", "LINEA\nx\n", ImportMode::Replace).status.text.find("only be added"),
      std::string::npos);
  // Checked after both successful and refused imports on this connection: each must have ended its
  // transaction.
  EXPECT_FALSE(fx.db().inTransaction());
}

// A payroll row whose key (employee, concept, date; an absence's start, a
// period's start) is stored already is refused in add mode, the stored and
// the new figures side by side, with the two ways out; nothing changes.
TEST_P(Import, APayrollRowWhoseKeyIsStoredIsRefusedInAdd) {
  SRFS4_NEED_BACKEND(GetParam());
  struct Case {
    const char* id;
    const char* table;
    // The first row of both texts has the same key and different figures, so the import meets a
    // changed row, not an identical one.
    std::string stored, corrected;
    // The stored and new figures must be seen to differ: 100.001 and 100.002 would both show as
    // 100,00 with two decimals, so four are expected. Spanish messages also write dates and
    // numbers in the Spanish form.
    const char* message;
    bool spanish = false;
  } cases[] = {
      {"a corrected salary", "ACU",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,12500000\nE1,001,2026-01-31,12500000\n",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,12600000\n",
       "line 2: employee E1, concept 001, date 2026-01-15 is already in ACU with VALOR "
       "12,500,000; the file gives VALOR 12,600,000"},
      {"en español", "ACU",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,12500000\n",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,12600000.5\n",
       "línea 2: empleado E1, concepto 001, fecha 15/01/2026 ya está en ACU con VALOR 12.500.000; "
       "el archivo trae VALOR 12.600.000,50",
       true},
      {"amounts that differ below a cent", "ACU",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,100.001\n",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,100.002\n",
       "ya está en ACU con VALOR 100,0010; el archivo trae VALOR 100,0020", true},
      {"una ausencia de otros días", "AUS",
       "EMPLEADO,CONCEPTO,F_INICIO,F_FIN,DIAS\nE1,INC,2026-02-02,2026-02-04,2.5\n",
       "EMPLEADO,CONCEPTO,F_INICIO,F_FIN,DIAS\nE1,INC,2026-02-02,2026-02-06,5\n",
       "la ausencia del empleado E1, concepto INC desde 02/02/2026 ya está en AUS con F_FIN "
       "04/02/2026, DIAS 2,50; el archivo trae F_FIN 06/02/2026, DIAS 5",
       true},
      {"an absence of other days", "AUS",
       "EMPLEADO,CONCEPTO,F_INICIO,F_FIN,DIAS\nE1,INC,2026-02-02,2026-02-04,3\n",
       "EMPLEADO,CONCEPTO,F_INICIO,F_FIN,DIAS\nE1,INC,2026-02-02,2026-02-06,5\n",
       "already in AUS with F_FIN 2026-02-04, DIAS 3; the file gives F_FIN 2026-02-06, DIAS 5"},
      {"a period retired later", "EMR",
       "EMPLEADO,F_ANTIGUEDAD,F_RETIRO\nE1,2020-01-01,2021-01-31\n",
       "EMPLEADO,F_ANTIGUEDAD,F_RETIRO\nE1,2020-01-01,2021-03-31\n",
       "line 2: the period of employee E1 from 2020-01-01 is already in EMR with F_RETIRO "
       "2021-01-31; the file gives F_RETIRO 2021-03-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx(GetParam());
    ASSERT_TRUE(importText(fx, c.table, c.stored).status.ok());
    const std::string all = std::string("SELECT COUNT(*) FROM ") + c.table;
    // Two rows in the first case and one in the others, so the checks below compare with this
    // count and not with a fixed number.
    const std::string before = fx.scalar(all);
    ImportOptions o;
    if (c.spanish) o.lang = Lang::spanish();
    ImportReport r = importText(fx, c.table, c.corrected, ImportMode::Add, o);
    EXPECT_FALSE(r.status.ok());
    EXPECT_NE(allText(r).find(c.message), std::string::npos) << allText(r);
    // The Spanish cases look just for the option, which is not translated, since the English words
    // around it would not be found.
    EXPECT_NE(r.status.text.find(c.spanish ? "--mode update" : "import with --mode update to "
                                                               "replace the stored rows"),
              std::string::npos)
        << r.status.text;
    EXPECT_NE(r.status.text.find("--allow-duplicates"), std::string::npos) << r.status.text;
    EXPECT_EQ(fx.scalar(all), before);
    // Either way out, as the message says.
    ImportReport upd = importText(fx, c.table, c.corrected, ImportMode::Update);
    ASSERT_TRUE(upd.status.ok()) << allText(upd);
    EXPECT_EQ(fx.scalar(all), before);
    ImportOptions dup;
    dup.allowDuplicates = true;
    // After the update the same row is stored already, so a plain add would be refused again. With
    // the option it is stored a second time, which raises the count by one.
    ASSERT_TRUE(importText(fx, c.table, c.corrected, ImportMode::Add, dup).status.ok());
    EXPECT_EQ(fx.scalar(all), std::to_string(std::stol(before) + 1));
  }
  // The fortnight's salary after the correction by update: the new figure, once.
  Fixture fx(GetParam());
  ASSERT_TRUE(importText(fx, "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,12500000\n")
                  .status.ok());
  ASSERT_TRUE(importText(fx, "ACU", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,001,2026-01-15,12600000\n",
                         ImportMode::Update)
                  .status.ok());
  // Had the correction been added beside the first amount, the sum would be 25100000.
  EXPECT_EQ(fx.scalar("SELECT CAST(SUM(VALOR) AS INTEGER) FROM ACU"), "12600000");
}

TEST_P(Import, ParameterValuesThatTheRunCannotReadAreStoredWithAWarning) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  // One parameter of each way the run converts a text, each given a value
  // it cannot use, and a name the run never reads.
  struct Case {
    const char* name;
    const char* value;
    const char* warning;
  } cases[] = {
      {"RetDebug", "si", "RetDebug = 'si' is not a number: the run reads it as 0"},  // byte
      {"PRF:Vrb_Dep", "tres", "PRF:Vrb_Dep = 'tres' is not a number"},               // short
      {"RetSemDenB", "trece", "RetSemDenB = 'trece' is not a number"},               // long
      {"RetFechaCorte", "31/12/2025",
       "RetFechaCorte = '31/12/2025' is not a number"},                 // long (date)
      {"TopDed", "3.800 UVT", "TopDed = '3.800 UVT' is not a number"},  // real
      {"PorcDep", "10%", "PorcDep = '10%' is not a number"},            // real / 100
      {"RetTopeExn", "\"1,5\"", "RetTopeExn = '1,5' is not a number"},  // real x 100
      {"RetSemBas", "BSALX",
       "RetSemBas = 'BSALX' is longer than the 4 characters the run reads: it reads 'BSAL'"},
      {"RetSemBaz", "BSAL", "the procedure reads no parameter named 'RetSemBaz'"},
  };
  std::string csv = "CONCEPTO,NOMBRE,VALOR\n";
  // Values are put into the CSV text as they are, so one that contains a comma must bring its own
  // quotes, as the one for RetTopeExn does.
  for (const Case& c : cases) csv += std::string("RS26,") + c.name + "," + c.value + "\n";
  csv += "RS26,RetSemDenP,12\nRS26,RetFechaCorte2,2025-12-31\n";
  ImportReport r = importText(fx, "PAR", csv);
  // Values the run cannot use do not stop the import; they are reported in the notes that allText
  // includes.
  ASSERT_TRUE(r.status.ok()) << allText(r);
  const std::string text = allText(r);
  int line = 2;
  for (const Case& c : cases) {
    EXPECT_NE(text.find("warning: line " + std::to_string(line++) + ": " + c.warning),
              std::string::npos)
        << c.name << ": " << text;
  }
  EXPECT_EQ(text.find("RetSemDenP"), std::string::npos) << "a good value gets no warning";
  // Nine cases and the two rows added after them make eleven: the values that got a warning are
  // stored as well.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM PAR"), std::to_string(std::size(cases) + 2));
}

// A name that is not a file to read is said for what it is, in one line,
// and nothing is imported: a folder (or a link to one) is not "an empty
// file".
TEST(ImportCommand, AFolderOrAMissingFileIsSaidForWhatItIs) {
  Fixture fx;
  const std::string folder = fx.dir() + "/nominas";
  std::filesystem::create_directories(folder);
  // The folder check follows symbolic links, so the link must get the same answer as the folder
  // itself, with the name the user typed.
  std::filesystem::create_directory_symlink(folder, fx.dir() + "/enlace");
  const struct {
    const char* id;
    std::string file, lang, says;
  } cases[] = {
      {"a folder", folder, "en",
       "srfs4: cannot read the file " + folder + ": it is a folder; name the file to import\n"},
      {"a folder, in Spanish", folder + "/", "es",
       "srfs4: no se puede leer el archivo " + folder +
           "/: es una carpeta; nombre el archivo que se importa\n"},
      {"a link to a folder", fx.dir() + "/enlace", "en",
       "srfs4: cannot read the file " + fx.dir() +
           "/enlace: it is a folder; name the file to import\n"},
      {"no such file", folder + "/emp.csv", "en",
       "srfs4: cannot read the file " + folder +
           "/emp.csv: there is no such file (check the name and the folder)\n"},
  };
  for (const auto& c : cases) {
    // Runs the command as a user would, through its arguments, so the exit status and the whole
    // error output are checked along with the import code.
    testing::Ran ran =
        testing::program(fx.dir(), "import --db '" + fx.dbPath() + "' --table EMP --lang " +
                                       c.lang + " '" + c.file + "'");
    EXPECT_EQ(ran.status, 2) << c.id;
    // The entire error output is compared, not searched for a part, so a second line or an extra
    // message would fail the test.
    EXPECT_EQ(ran.err, c.says) << c.id;
  }
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM EMP"), "0");
}

}  // namespace
}  // namespace srfs4::app
