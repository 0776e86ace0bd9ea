// The workbook: export fields as cells, texts made safe for the file, a
// small export written out and read back, and the failures that must leave
// nothing behind.
#include "run/workbook.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/text.h"
#include "tests/temp_dir.h"
#include "tests/workbook_check.h"
#include "tests/xlsx_reader.h"

namespace srfs4 {
namespace {

namespace fs = std::filesystem;
using srfs4::testing::TempDir;

TEST(Workbook, ExportFieldsBecomeCells) {
  using K = CellValue::Kind;
  struct Case {
    std::size_t column;
    std::string field;
    K kind;
    double number;
    std::string text;
  } cases[] = {
      {6, "    258,544,300", K::Number, 258544300, ""},
      {4, "14.80", K::Number, 14.8, ""},
      {22, "             -3", K::Number, -3, ""},
      {9, "-1,234,567.25", K::Number, -1234567.25, ""},
      {24, " 0.00", K::Number, 0, ""},
      {7, "", K::Empty, 0, ""},
      {7, "   ", K::Empty, 0, ""},
      // A code keeps its leading zeros: the text columns stay texts.
      {0, "00123", K::Text, 0, "00123"},
      {2, "2", K::Text, 0, "2"},
      // A numeric field that is not a number is kept as it is, not lost.
      {7, "12x", K::Text, 0, "12x"},
      // Dates before 1900 cannot be spreadsheet dates: kept as text.
      {23, "01.03.1899", K::Text, 0, "01.03.1899"},
      {23, "31.13.2020", K::Text, 0, "31.13.2020"},
  };
  for (const Case& c : cases) {
    CellValue v = exportCell(c.column, c.field);
    EXPECT_EQ(v.kind, c.kind) << c.field;
    if (c.kind == K::Number) {
      EXPECT_EQ(v.number, c.number) << c.field;
    }
    if (c.kind == K::Text) {
      EXPECT_EQ(v.text, c.text) << c.field;
    }
  }
  CellValue d = exportCell(23, "01.03.2015");
  EXPECT_EQ(d.kind, K::Date);
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20150301);
}

TEST(Workbook, TextsAreMadeSafeForTheFile) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"MUÑOZ PEÑA", "MUÑOZ PEÑA"},
      {"A&B <C>", "A&B <C>"},  // escaped by the writer, kept as text
      {"A\x01"
       "B\tC\x7f",
       "A B C "},                              // control characters: blanks
      {"MU\xD1OZ", "MU\uFFFDOZ"},              // Latin-1 byte: not UTF-8
      {"\xC3", "\uFFFD"},                      // cut sequence
      {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},  // overlong form
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"A\xEF\xBF\xBE", "A\uFFFD"},            // a noncharacter
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {std::string(32767, 'E'), std::string(32767, 'E')},          // a full cell
      {std::string(40000, 'E'), std::string(32764, 'E') + "..."},  // the filter of 5,000 codes
  };
  for (const Case& c : cases) EXPECT_EQ(workbookText(c.in), c.out) << c.in.substr(0, 40);
  // A long text is cut in characters (the cell's limit counts them), never
  // inside one: 20,000 "Ñ" fit; of 40,000 the first 32,763 stay after the "E".
  std::string enies = "E";
  for (int i = 0; i < 20000; ++i) enies += "\xC3\x91";  // Ñ
  EXPECT_EQ(workbookText(enies), enies);
  for (int i = 0; i < 20000; ++i) enies += "\xC3\x91";
  std::string cut = workbookText(enies);
  EXPECT_EQ(characterCount(cut), 32767u);
  EXPECT_EQ(cut.size(), 1 + 2 * 32763u + 3);
  EXPECT_EQ(cut.substr(cut.size() - 5), "\xC3\x91...");
}

// The header and lines of an export file, CR LF ended.
void writeExport(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& l : lines) out << l << "\r\n";
}

const char kHeader[] =
    "EMPLEADO|NOMBRE|PRO ANTERIOR|PRO ACTUAL|PORC ANTERIOR|PORC ACTUAL|BASE TOTAL DEV|"
    "DED. SIN TOPE|DED. CON TOPE|SALUD OBLIGATORIA|DED INVESTIGACION|DED. VIVIENDA|"
    "DED. SALUD|DED. DEPENDIENTE|DED. ICETEX|BASE |SAL EXCENTO|TOTAL DEDUCCIONES|"
    "TOPE DEDUCCIONES|TOTAL DED. FINAL|BASE GRAVABLE|BASE MES|BASE UVT|F. ANTIGUEDAD|"
    "DIV DEV|";

TEST(Workbook, EveryExportValueReadsBack) {
  TempDir dir("srfs4-workbook");
  std::string exportPath = dir.path() + "/run.txt";
  writeExport(exportPath,
              {kHeader,
               "00042|MUÑOZ & <HIJOS>|1|2| 0.00|19.00|  1,258,544,300|      12,927,600|"
               "     60,000,000|     10,341,800|            0|   62,848,800|   10,055,808|"
               "   20,111,616|            0| 1,182,258,676|     20,564,669|    173,580,893|"
               "     70,181,160|     70,181,160|    165,093,740|     12,699,518|            242|"
               "01.03.2012|13.00|",
               "E2|NOMBRE\x01 MAL\xD1|2|2|14.80| 3.25|              0|               0|"
               "              0|              0|            0|            0|            0|"
               "            0|            0|              0|              0|              0|"
               "              0|              0|              0|              0|              0|"
               "|12.55|"});
  WorkbookContent content;
  content.exportPath = exportPath;
  content.settings = {{"Empresa", "ACME"}, {"Período del", "01.06.2025"}};
  content.summary = {{"Empleados calculados", "2"}};
  content.skipped = {{"E9", "PEREZ JUAN", "Ingresó después del período"}};
  std::string xlsx = workbookPathFor(exportPath);
  EXPECT_EQ(xlsx, dir.path() + "/run.xlsx");
  Status st = writeWorkbook(content, xlsx);
  ASSERT_TRUE(st.ok()) << st.text;
  EXPECT_EQ(srfs4::testing::checkWorkbookAgainstExport(xlsx, exportPath), 2u);

  srfs4::testing::Xlsx x = srfs4::testing::readXlsx(xlsx);
  const auto* settings = x.sheet("Parámetros y resumen");
  ASSERT_NE(settings, nullptr);
  std::vector<std::string> column;
  for (int row = 0; row < 6; ++row) {
    auto a = settings->cells.find(srfs4::testing::cellRef(row, 0));
    auto b = settings->cells.find(srfs4::testing::cellRef(row, 1));
    column.push_back((a == settings->cells.end() ? "" : a->second.value) + "=" +
                     (b == settings->cells.end() ? "" : b->second.value));
  }
  EXPECT_EQ(column,
            (std::vector<std::string>{"Parámetros de la ejecución=", "Empresa=ACME",
                                      "Período del=45809", "=",  // a date: days from 1899-12-30

                                      "Resumen de cambios=", "Empleados calculados=2"}));
  const auto* skipped = x.sheet("Empleados omitidos");
  ASSERT_NE(skipped, nullptr);
  EXPECT_EQ(skipped->cells.at("A1").value, "EMPLEADO");
  EXPECT_EQ(skipped->cells.at("C1").value, "MOTIVO");
  EXPECT_EQ(skipped->cells.at("A2").value, "E9");
  EXPECT_EQ(skipped->cells.at("C2").value, "Ingresó después del período");
  // The workbook is the only file left in the folder besides the export.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
}

TEST(Workbook, FailuresLeaveNothingBehind) {
  TempDir dir("srfs4-workbook");
  std::string exportPath = dir.path() + "/run.txt";
  writeExport(exportPath, {kHeader});
  struct Case {
    const char* what;
    std::string exportPath, xlsx;
  } cases[] = {
      {"export missing", dir.path() + "/none.txt", dir.path() + "/none.xlsx"},
      {"folder missing", exportPath, dir.path() + "/no/such/run.xlsx"},
  };
  for (const Case& c : cases) {
    WorkbookContent content;
    content.exportPath = c.exportPath;
    FileMessage failure;
    Status st = writeWorkbook(content, c.xlsx, &failure);
    EXPECT_FALSE(st.ok()) << c.what;
    EXPECT_NE(st.text.find(c.xlsx), std::string::npos) << st.text;
    // The same failure, kept as words, in either language.
    EXPECT_EQ(wordsIn(failure.words(), "", Lang::english()), st.text);
    EXPECT_EQ(wordsIn(failure.words(), "", Lang::spanish())
                  .rfind("no se pudo escribir el libro de cálculo " + c.xlsx + ": ", 0),
              0u)
        << wordsIn(failure.words(), "", Lang::spanish());
    EXPECT_FALSE(fs::exists(c.xlsx)) << c.what;
  }
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);  // only the export file
}

// The parts of a workbook that it holds (all but the time it was made), as XML.
std::vector<std::string> sheetsOf(const std::string& xlsx) {
  std::vector<std::string> out;
  for (const char* part : {"xl/workbook.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml",
                           "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"})
    out.push_back(srfs4::testing::unzipMember(xlsx, part));
  return out;
}

// A workbook streamed while the run goes on, its rows handed over one by
// one as the export holds their fields, is the workbook made from the
// finished export file: a file whose last line has no line end, more rows
// than one hand-over holds, no rows.
TEST(WorkbookStream, GivesTheWorkbookOfTheFinishedExport) {
  TempDir dir("srfs4-workbook");
  std::string many;
  for (int i = 0; i < 3000; ++i)
    many += "E" + std::to_string(i) + "|PEÑA NÚMERO " + std::to_string(i) + "|1|2| 1.50|" +
            std::to_string(i % 30) + ".25|      1,234,567|" + std::string(60, ' ') +
            "|  -12,000|01.03.2012|13.00|\r\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"lines", std::string(kHeader) + "\r\nE1|MUÑOZ|1|2| 0.00|19.00|\r\nE2|X|1|2|\r\n"},
      {"no line end at the end", std::string(kHeader) + "\r\nE1|MUÑOZ|1|2| 0.00|19.00|"},
      {"3,000 rows", std::string(kHeader) + "\r\n" + many},
      {"header only", std::string(kHeader) + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string exportPath = dir.path() + "/run.txt";
    {
      std::ofstream out(exportPath, std::ios::binary);
      out << c.bytes;
    }
    WorkbookContent content;
    content.exportPath = exportPath;
    content.settings = {{"Empresa", "ACME"}};
    content.summary = {{"Empleados calculados", "2"}};
    content.skipped = {{"E9", "PEREZ JUAN", "Ingresó después del período"}};
    std::vector<long> toldFromFile, toldFromStream;
    content.rowsWritten = [&](long rows) { toldFromFile.push_back(rows); };
    ASSERT_TRUE(writeWorkbook(content, dir.path() + "/file.xlsx").ok());
    content.rowsWritten = [&](long rows) { toldFromStream.push_back(rows); };

    const std::string streamed = dir.path() + "/stream.xlsx";
    WorkbookStream stream(streamed);
    EXPECT_EQ(stream.path(), streamed);
    // The rows after the header, each as the export's fields.
    std::istringstream lines(c.bytes);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) stream.addRow(exportFields(line));
    content.exportPath = dir.path() + "/not-read.txt";
    Status st = stream.finish(content);
    ASSERT_TRUE(st.ok()) << st.text;
    const std::vector<std::string> fromFile = sheetsOf(dir.path() + "/file.xlsx");
    for (const std::string& part : fromFile) ASSERT_FALSE(part.empty());
    EXPECT_TRUE(sheetsOf(streamed) == fromFile);
    // The rows are told once, all of them, when the workbook is finished.
    ASSERT_FALSE(toldFromFile.empty());
    EXPECT_EQ(toldFromStream, std::vector<long>{toldFromFile.back()});
  }
}

// A stream given up before its end (a run ended or failed), or one whose
// folder is gone, leaves no file behind; the failure is said as
// writeWorkbook says it.
TEST(WorkbookStream, UnfinishedOrFailedLeavesNothingBehind) {
  TempDir dir("srfs4-workbook");
  auto openFiles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  const auto filesBefore = openFiles();
  {
    WorkbookStream stream(dir.path() + "/run.xlsx");
    stream.addRow(exportFields("E1|MUÑOZ|1|2| 0.00|19.00|"));
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_EQ(openFiles(), filesBefore);  // the rows' temporary file too

  const std::string missing = dir.path() + "/no/such/run.xlsx";
  WorkbookStream stream(missing);
  FileMessage failure;
  Status st = stream.finish(WorkbookContent{}, &failure);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.text.rfind("the workbook " + missing + " could not be written: ", 0), 0u) << st.text;
  EXPECT_EQ(wordsIn(failure.words(), "", Lang::english()), st.text);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace srfs4
