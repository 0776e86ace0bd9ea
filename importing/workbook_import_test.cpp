// Workbooks imported as a CSV file is: each cell as the column reads it
// (codes typed as text keep their zeros, dates and amounts as the cells
// hold them), the same checks with the cell named, a sheet by name, the
// columns a table lacks left out on request; files that are neither a
// workbook nor text said for what they are. Made with libxlsxwriter, as
// Excel would save them.
#include <xlsxwriter.h>
#include <zip.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/daynum.h"
#include "importing/import.h"
#include "importing/workbook_reader.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::app {
namespace {

using testing::Fixture;

// The day's serial number as a spreadsheet stores a date.
double serial(const char* iso) { return *parseIsoDate(iso) - dayNumber(1899, 12, 30); }

// A cell of a row to write: a text, a number, a date, a percentage.
struct Cell {
  // Number, Date and Percent all store a plain double and differ in the number format the writer
  // attaches. Empty keeps a position in the row without writing a cell.
  enum Kind { Text, Number, Date, Percent, Empty } kind;
  std::string text;
  double number = 0;
};
Cell text(const std::string& t) { return {Cell::Text, t}; }
Cell number(double v) { return {Cell::Number, "", v}; }
// 2026-01-31 becomes 46053, its distance in days from 1899-12-30. The text must be a date that
// parses, since serial dereferences the result without testing it.
Cell date(const char* iso) { return {Cell::Date, "", serial(iso)}; }
// Takes the fraction, not the figure shown: 0.105 displays as 10.50%.
Cell percent(double v) { return {Cell::Percent, "", v}; }

// The position in rows is the position in the sheet, counted from 0, so rows[1][2] is written to
// C2. Rows may differ in length.
struct Sheet {
  std::string name;
  std::vector<std::vector<Cell>> rows;
};

// Writes the sheets into a workbook and gives its bytes.
std::string workbook(const std::string& dir, const std::vector<Sheet>& sheets) {
  // The name is fixed, so a second call with the same directory replaces the file. Callers hold
  // the returned bytes, which that does not change.
  const std::string path = dir + "/book.xlsx";
  lxw_workbook* wb = workbook_new(path.c_str());
  // The three formats belong to the workbook and are shared by its sheets; closing the workbook
  // frees them.
  lxw_format* day = workbook_add_format(wb);
  // This format is all that makes a cell a date: the same serial number written with the money
  // format is an ordinary number, which one of the refusal cases relies on.
  format_set_num_format(day, "dd/mm/yyyy");
  lxw_format* pct = workbook_add_format(wb);
  format_set_num_format(pct, "0.00%");
  lxw_format* money = workbook_add_format(wb);
  format_set_num_format(money, "#,##0");
  // The order of the sheets matters, because an import that names no sheet reads the first one.
  for (const Sheet& s : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.c_str());
    for (std::size_t r = 0; r < s.rows.size(); ++r)
      for (std::size_t c = 0; c < s.rows[r].size(); ++c) {
        const Cell& cell = s.rows[r][c];
        const lxw_row_t row = static_cast<lxw_row_t>(r);
        const lxw_col_t col = static_cast<lxw_col_t>(c);
        switch (cell.kind) {
          case Cell::Text:
            // Writing a string cell is what keeps the zeros of 001. No text format is involved, as
            // the null format leaves the default one.
            worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
            break;
          case Cell::Number:
            // The money format shows no decimals, but the cell stores the full value, so
            // 12600000.5 keeps its half peso.
            worksheet_write_number(ws, row, col, cell.number, money);
            break;
          case Cell::Date:
            worksheet_write_number(ws, row, col, cell.number, day);
            break;
          case Cell::Percent:
            worksheet_write_number(ws, row, col, cell.number, pct);
            break;
          case Cell::Empty:
            break;
        }
      }
  }
  // Closing is what writes the file, so it must come before the read; wb is freed by it and must
  // not be used afterwards. EXPECT is used because ASSERT cannot stand in a function that returns
  // a value.
  EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
  return testing::readFile(path);
}

// The options are taken by value, so setting the table and the file name here leaves the caller's
// copy as it was and one set of options can serve several imports.
ImportReport importBytes(Fixture& fx, const std::string& table, const std::string& bytes,
                         ImportOptions o = {}) {
  o.table = table;
  o.fileName = "book.xlsx";
  std::istringstream in(bytes);
  return importStream(fx.db(), o, in);
}

// Joins the status, the problems and the notes, so a test can look for a message without depending
// on which of them carries it. The line breaks keep neighbouring messages apart.
std::string allText(const ImportReport& r) {
  std::string s = r.status.text;
  for (const std::string& p : r.problems) s += "\n" + p;
  for (const std::string& n : r.notes) s += "\n" + n;
  return s;
}

// The third heading is not a column of ACU, so a sheet with this header is refused unless
// ignoreColumns is set.
const std::vector<Cell> kAcuHeader = {text("EMPLEADO"), text("CONCEPTO"), text("NOMBRE CONCEPTO"),
                                      text("FECHA"), text("VALOR")};

// A payroll export of a spreadsheet: codes as text with their zeros, dates
// and amounts as numbers, a column of names the table does not have.
std::vector<Sheet> payrollBook() {
  // The first sheet is not named after its table, and one amount has a half and another is
  // negative. These are the figures behind the sums checked in the first test.
  return {{"Nomina",
           {kAcuHeader,
            {text("T001"), text("001"), text("SALARIO"), date("2026-01-15"), number(12500000)},
            {text("T001"), text("001"), text("SALARIO"), date("2026-01-31"), number(12600000.5)},
            {text("T001"), text("101"), text("PENSION"), date("2026-01-31"), number(-500000)}}},
          {"EMP",
           {{text("EMPLEADO"), text("APELLIDOS"), text("F_ANTIGUEDAD"), text("PORC_RET")},
            {text("T001"), text("GARCÍA RUIZ"), date("2019-03-01"), percent(0.105)}}}};
}

TEST(WorkbookImport, CellsAreReadAsTheirColumnsHoldThem) {
  Fixture fx;
  const std::string book = workbook(fx.dir(), payrollBook());
  ImportOptions o;
  // Without this the import stops at NOMBRE CONCEPTO, as the first refusal case shows.
  o.ignoreColumns = true;
  ImportReport r = importBytes(fx, "ACU", book, o);
  ASSERT_TRUE(r.status.ok()) << allText(r);
  EXPECT_EQ(r.rows, 3);
  EXPECT_EQ(r.sheet, "Nomina");
  EXPECT_NE(allText(r).find("note: the column 'NOMBRE CONCEPTO' is not one of ACU and was left out"),
            std::string::npos)
      << allText(r);
  // Had the zeros been lost, the code would be stored as 1 and this count would be 0.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU WHERE CONCEPTO = '001'"), "2");
  // Dates are held as YYYY-MM-DD, whose text order is their date order, so MIN and MAX give the
  // earliest and the latest.
  EXPECT_EQ(fx.scalar("SELECT MIN(FECHA) || ' ' || MAX(FECHA) FROM ACU"),
            "2026-01-15 2026-01-31");
  // 12500000 + 12600000.5 - 500000 is 24600000.5, or 2460000050 in hundredths. Rounding to an
  // integer avoids comparing a floating-point text and still shows a lost half peso.
  EXPECT_EQ(fx.scalar("SELECT CAST(ROUND(SUM(VALOR) * 100) AS INTEGER) FROM ACU"), "2460000050");

  // Another sheet by its name; a percentage cell reads as the figure it shows.
  o.sheet = "emp";
  // The sheet is asked for as emp and found as EMP, so letter case does not count in its name. The
  // sheet holds four columns of EMP and the import accepts the rest as missing.
  ImportReport emp = importBytes(fx, "EMP", book, o);
  ASSERT_TRUE(emp.status.ok()) << allText(emp);
  // The cell stores 0.105 and the table must hold 10.5, which times 100 gives 1050. A fraction
  // stored as it stands would give 11 after rounding.
  EXPECT_EQ(fx.scalar("SELECT APELLIDOS || ' ' || F_ANTIGUEDAD || ' ' || "
                      "CAST(ROUND(PORC_RET * 100) AS INTEGER) FROM EMP"),
            "GARCÍA RUIZ 2019-03-01 1050");
}

TEST(WorkbookImport, RefusalsNameTheCell) {
  struct Case {
    const char* id;
    std::vector<Sheet> sheets;
    ImportOptions options;
    // A fragment, looked for anywhere in the report's text, so an entry may quote just the part of
    // the message it is about.
    const char* says;
    // Comes last with a default, so entries that leave it out run in English.
    bool spanish = false;
  } cases[] = {
      {"a column the table lacks", payrollBook(), {},
       "line 1: unknown column 'NOMBRE CONCEPTO' for table ACU; its columns are EMPLEADO, "
       "CONCEPTO, FECHA, VALOR (srfs4 schema ACU says what each holds; --ignore-columns leaves "
       "out the columns the table does not have)"},
      {"no such sheet", payrollBook(), [] {
         // A lambda sets the one option that differs, which keeps the case in a single entry of
         // the array.
         ImportOptions o;
         o.sheet = "Hoja1";
         return o;
       }(),
       "the workbook has no sheet named 'Hoja1'; its sheets are Nomina, EMP"},
      {"a date column of plain numbers",
       {{"ACU",
         {{text("EMPLEADO"), text("CONCEPTO"), text("FECHA"), text("VALOR")},
          {text("T001"), text("001"), number(46053), number(1)}}}},
       {},
       "cell C2 (column FECHA): '46053' is a number, not a date: give the column a date format "
       "in the spreadsheet"},
      {"an amount typed as text that reads two ways",
       {{"ACU",
         {{text("EMPLEADO"), text("CONCEPTO"), text("FECHA"), text("VALOR")},
          {text("T001"), text("001"), date("2026-01-31"), text("350.000")}}}},
       {},
       "cell D2 (column VALOR): '350.000' can be read as 350 or as 350000"},
      {"the same in Spanish",
       {{"ACU",
         {{text("EMPLEADO"), text("CONCEPTO"), text("FECHA"), text("VALOR")},
          {text("T001"), text("001"), date("2026-01-31"), text("#¡VALOR!")}}}},
       {},
       "celda D2 (columna VALOR): '#¡VALOR!' es el valor de error de una celda", true},
      {"a workbook of a sheet per table read without --sheet",
       {{"README", {{text("Starter files: load each sheet with --sheet")}}},
        {"ACU",
         {{text("EMPLEADO"), text("CONCEPTO"), text("FECHA"), text("VALOR")},
          {text("T001"), text("001"), date("2026-01-31"), number(5)}}}},
       {},
       "(srfs4 schema ACU says what each holds; --ignore-columns leaves out the columns the "
       "table does not have) (this is sheet README, the first one; the workbook has a sheet "
       "ACU: import it with --sheet ACU)"},
      {"the same in Spanish, the table's sheet named in other letters",
       {{"LEAME", {{text("EMPLEADO"), text("NOMBRE")}}},
        {"acu",
         {{text("EMPLEADO"), text("CONCEPTO"), text("FECHA"), text("VALOR")},
          {text("T001"), text("001"), date("2026-01-31"), number(5)}}}},
       {},
       "(esta es la hoja LEAME, la primera; el libro tiene una hoja acu: impórtela con --sheet "
       "acu)",
       true},
      {"a cell right of the named columns",
       {{"ACU",
         {{text("EMPLEADO"), text("CONCEPTO"), text("FECHA"), text("VALOR")},
          {text("T001"), text("001"), date("2026-01-31"), number(5), text("x")}}}},
       {},
       "row 2: cell E2 holds 'x', but the first row names no column above it"},
  };
  // The reference is not const because the loop sets the language in the case's own options.
  for (Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new database for each case makes the count of 0 below speak for that case alone.
    Fixture fx;
    if (c.spanish) c.options.lang = Lang::spanish();
    ImportReport r = importBytes(fx, "ACU", workbook(fx.dir(), c.sheets), c.options);
    EXPECT_FALSE(r.status.ok());
    EXPECT_NE(allText(r).find(c.says), std::string::npos) << allText(r);
    // A refusal must store nothing at all. In the last case the four named cells of row 2 are good
    // and only E2 is wrong, yet the row must not be in the table.
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM ACU"), "0");
  }
}

// A code in a number cell lost its zeros in the spreadsheet: stored as it
// shows, with a note that says why the check will find it.
TEST(WorkbookImport, ACodeInANumberCellIsNoted) {
  Fixture fx;
  ImportReport r = importBytes(
      fx, "ACU",
      workbook(fx.dir(), {{"ACU",
                           {{text("EMPLEADO"), text("CONCEPTO"), text("FECHA"), text("VALOR")},
                            {text("T001"), number(1), date("2026-01-31"), number(5)}}}}));
  ASSERT_TRUE(r.status.ok()) << allText(r);
  // The cell holds the number 1, and nothing in it tells that the code was once 001, so the import
  // succeeds and keeps 1. The note checked next is what tells the user.
  EXPECT_EQ(fx.scalar("SELECT CONCEPTO FROM ACU"), "1");
  EXPECT_NE(allText(r).find("note: 1 code was a number cell of the workbook (first: B2 = 1)"),
            std::string::npos)
      << allText(r);
}

// A workbook put together by hand, part by part, as other programs write
// them: a prefixed namespace, inline strings, the 1904 date system.
std::string handMadeWorkbook(const std::string& dir, const std::string& sheetXml, bool date1904) {
  // The parts form a chain that the reader has to follow: the sheet Datos carries rId1, the
  // relationships map rId1 to a target, and the target names the sheet's part. That target starts
  // with a slash, while the zip entry has none.
  const std::string path = dir + "/hand.xlsx";
  int err = 0;
  // ZIP_CREATE makes the file when it is absent and ZIP_TRUNCATE drops the contents of an earlier
  // one, so a leftover part cannot slip in.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  // This list must outlive zip_close: the zip sources refer to its strings without copying them,
  // and libzip reads them when it closes the archive.
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"xl/workbook.xml",
       std::string("<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                   "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships\"><x:workbookPr date1904=\"") +
           (date1904 ? "1" : "0") +
           "\"/><x:sheets><x:sheet name=\"Datos\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets>"
           "</x:workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Target=\"/xl/worksheets/hoja1.xml\"/></Relationships>"},
      {"xl/styles.xml",
       "<x:styleSheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
       "<x:cellXfs><x:xf numFmtId=\"0\"/><x:xf numFmtId=\"14\"/></x:cellXfs></x:styleSheet>"},
      {"xl/worksheets/hoja1.xml", sheetXml},
  };
  for (const auto& [name, text] : parts) {
    // The last argument 0 leaves the buffer with the caller, so libzip does not free memory that
    // belongs to the string.
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    // On success the archive takes over the source, which is why it is not freed here. The result
    // is the entry's index, and the first one is 0, hence the test for at least 0.
    EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
  // The archive is written at this point, so reading the file earlier would not give the finished
  // workbook.
  EXPECT_EQ(zip_close(z), 0);
  return testing::readFile(path);
}

TEST(WorkbookImport, AWorkbookOfOtherProgramsAndOfThe1904Dates) {
  // 2026-01-31 is day 46053 counted from 1900 and 44591 counted from 1904.
  auto sheet = [](const char* serial) {
    // The data stands in row 3 and there is no row 2, so the reader has to cope with a gap. C3 is
    // a date through s="1", the second entry of cellXfs, and the amount is written as 1.25E7,
    // which must be read as 12500000.
    return std::string(
               "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<x:sheetData><x:row r=\"1\">"
               "<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>EMPLEADO</x:t></x:is></x:c>"
               "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>CONCEPTO</x:t></x:is></x:c>"
               "<x:c r=\"C1\" t=\"inlineStr\"><x:is><x:t>FECHA</x:t></x:is></x:c>"
               "<x:c r=\"D1\" t=\"inlineStr\"><x:is><x:t>VALOR</x:t></x:is></x:c></x:row>"
               "<x:row r=\"3\"><x:c r=\"A3\" t=\"inlineStr\"><x:is><x:t>T001</x:t></x:is></x:c>"
               "<x:c r=\"B3\" t=\"inlineStr\"><x:is><x:t>001</x:t></x:is></x:c>"
               "<x:c r=\"C3\" s=\"1\"><x:v>") +
           serial + "</x:v></x:c><x:c r=\"D3\"><x:v>1.25E7</x:v></x:c></x:row>"
                    "</x:sheetData></x:worksheet>";
  };
  // Both passes must store the same day. The two counts differ by 1462 days, so ignoring date1904
  // would put the second date about four years too early.
  for (const bool date1904 : {false, true}) {
    SCOPED_TRACE(date1904 ? "1904" : "1900");
    Fixture fx;
    ImportReport r = importBytes(
        fx, "ACU", handMadeWorkbook(fx.dir(), sheet(date1904 ? "44591" : "46053"), date1904));
    ASSERT_TRUE(r.status.ok()) << allText(r);
    EXPECT_EQ(r.sheet, "Datos");
    EXPECT_EQ(fx.scalar("SELECT EMPLEADO || ' ' || CONCEPTO || ' ' || FECHA || ' ' || "
                        "CAST(VALOR AS INTEGER) FROM ACU"),
              "T001 001 2026-01-31 12500000");
  }
}

TEST(WorkbookImport, FilesThatAreNeitherWorkbookNorTextAreNamed) {
  struct Case {
    const char* id;
    // A std::string rather than a C string, with the length of each binary signature given, so the
    // bytes are taken by count.
    std::string bytes;
    const char* says;
  } cases[] = {
      {"an old Excel file", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest",
       "the file is an Excel 97-2003 workbook (.xls)"},
      {"a PDF", "%PDF-1.7\n...", "the file is a PDF document"},
      {"a broken zip", std::string("PK\x03\x04", 4) + "not a zip at all",
       "the file starts as a zip file but cannot be opened as one"},
  };
  // Each of these goes in as book.xlsx through importBytes, so the message has to come from the
  // bytes and not from the file name.
  for (const Case& c : cases) {
    Fixture fx;
    ImportReport r = importBytes(fx, "ACU", c.bytes);
    // Looks at the status text alone, not at allText: the kind of file must be named in the status
    // itself.
    EXPECT_NE(r.status.text.find(c.says), std::string::npos) << c.id << ": " << r.status.text;
  }
  // The column counts from 0 and the row from 1. Columns 0 to 25 are A to Z, 26 is AA and 27 is
  // AB, so the second check covers names of two letters.
  EXPECT_EQ(cellName(0, 17), "A17");
  EXPECT_EQ(cellName(27, 3), "AB3");
}

}  // namespace
}  // namespace srfs4::app
