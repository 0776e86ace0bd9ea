// The export file: header byte for byte, the 25 columns of an employee line,
// CR LF endings, clipped texts, the 5,000-character record.
#include "run/export_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/export_line.h"
#include "core/picture.h"
#include "core/text.h"
#include "host/host.h"
#include "run/export_columns.h"
#include "run/run_test_support.h"

namespace srfs4 {
namespace {

// Each test gets a folder of its own, named by process id and test name, so tests run at the same
// time do not meet in one file. The Run has no database here: the tests fill in the fields that
// the columns read.
class ExportFileTest : public ::testing::Test {
 protected:
  // Only the path is set: the export file itself does not exist until a test creates and closes
  // it.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("srfs4_export_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    r.exportPath = (dir_ / "SRFS4tester.txt").string();
  }
  // Removing the whole folder also takes the link targets and whatever temporary file a failed
  // test left.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // To be called after closeExportFile, since the lines stand under a temporary name until then.
  // Binary mode keeps CR LF as written; a missing file reads as an empty text.
  std::string contents() {
    std::ifstream in(r.exportPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_;
  srfs4::Run r;
  // closeExportFile empties this pointer, so a test can create the file again through it.
  std::unique_ptr<ExportFile> file_;
};

// Each title is followed by its "|", the last one too. "BASE " keeps its blank: a record clips
// only the blanks at its end, and there the "|" already follows.
const char kHeader[] =
    "EMPLEADO|NOMBRE|PRO ANTERIOR|PRO ACTUAL|PORC ANTERIOR|PORC ACTUAL|BASE TOTAL DEV|"
    "DED. SIN TOPE|DED. CON TOPE|SALUD OBLIGATORIA|DED INVESTIGACION|DED. VIVIENDA|"
    "DED. SALUD|DED. DEPENDIENTE|DED. ICETEX|BASE |SAL EXCENTO|TOTAL DEDUCCIONES|"
    "TOPE DEDUCCIONES|TOTAL DED. FINAL|BASE GRAVABLE|BASE MES|BASE UVT|F. ANTIGUEDAD|"
    "DIV DEV|";

TEST_F(ExportFileTest, HeaderIsByteForByte) {
  file_ = createExportFile(r);
  writeExportHeader(*file_);
  closeExportFile(r, file_);
  std::string text = contents();
  // Checks the expected text itself, so that a slip in the constant is told apart from a wrong
  // header. sizeof counts the closing null, hence the - 1.
  ASSERT_EQ(sizeof(kHeader) - 1, 323u);
  EXPECT_EQ(text, std::string(kHeader) + "\r\n");
}

TEST_F(ExportFileTest, RecreateReplacesAnOldFileAndALink) {
  {
    // The block closes the stream, so the old contents are on disk before the file is created
    // anew.
    std::ofstream old(r.exportPath);
    old << "old contents\n";
  }
  file_ = createExportFile(r);
  writeExportHeader(*file_);
  closeExportFile(r, file_);
  EXPECT_EQ(contents(), std::string(kHeader) + "\r\n");

  // A link at the file's name is replaced, the file it points to untouched.
  std::string target = (dir_ / "target.txt").string();
  {
    std::ofstream t(target);
    t << "keep";
  }
  // create_symlink fails on a name that exists, so the file just written has to go first.
  std::filesystem::remove(r.exportPath);
  std::filesystem::create_symlink(target, r.exportPath);
  file_ = createExportFile(r);
  writeExportHeader(*file_);
  closeExportFile(r, file_);
  // is_symlink looks at the name itself and does not follow it, so a regular file must now stand
  // there.
  EXPECT_FALSE(std::filesystem::is_symlink(r.exportPath));
  std::ifstream t(target);
  std::string kept;
  std::getline(t, kept);
  EXPECT_EQ(kept, "keep");
}

// One employee with every figure set, as the calculation leaves them.
void fillEmployee(srfs4::Run& r) {
  // The blanks that fill the code and the name to their width do not reach the file: exportText
  // clips them.
  r.EMP.EMPLEADO = padded("E001", 20);
  r.LOC.APENMB = fixed("PEREZ GOMEZ ANA", 30);
  r.LOC.PROCEDIMTO = "2";
  r.LOC.PROCEDIMTO2 = "2";
  r.RPT.RFTE_ANT = picture(4.5, "n7.2");
  r.RPT.RFTE_ACT = picture(19, "n7.2");
  // The cents show the rounding to whole figures in both directions: 123456789.56 is expected as
  // 123,456,790, and the 2500000.49 of SLR_EXN as 2,500,000.
  r.RPT.SALARIO = picture(123456789.56, "n13.2");
  r.RPT.DED_STP = picture(1234567, "n12");
  r.RPT.DED_OBL = picture(2000000, "n12");
  r.RPT.BASESAL = picture(0, "n-14.2b");
  r.LOC.VAR_INVEST = picture(0, "n12");
  r.RPT.VAR_VIV = picture(1200000, "n12");
  r.RPT.VAR_SAL = picture(500000, "n12");
  r.RPT.VAR_DEP = picture(0, "n12");
  r.LOC.VAR_ICETEX = picture(100000, "n12");
  r.RPT.BASE_GRAVA = picture(100000000, "n15");
  r.RPT.SLR_EXN = picture(2500000.49, "n13.2");
  r.RPT.DEDTOTAL = picture(3000000, "n15");
  r.RPT.TOPEDEDF = picture(4000000, "n15");
  r.RPT.TOTALDEDUC = picture(3000000, "n15");
  r.RPT.BASE_GRAV = picture(90000000, "n15");
  r.RPT.BASE_GRAVM = picture(15000000, "n15");
  r.RPT.BASE = picture(286.41, "n-14.2b");
  r.EMP.F_ANTIGUEDAD = 0;  // filled by the test
  r.RPT.DENOM_1 = picture(6, "n7.2");
}

TEST_F(ExportFileTest, EmployeeLineHasTheTwentyFiveColumns) {
  file_ = createExportFile(r);
  fillEmployee(r);
  // Set after fillEmployee, which puts it back to 0. The expected field comes from pictureDate
  // too, so the test pins the picture used, not how the date looks.
  r.EMP.F_ANTIGUEDAD = 80000;
  writeExportLine(*file_, r);
  closeExportFile(r, file_);
  std::string text = contents();
  // With fewer than two bytes, size() - 2 would wrap around and substr would throw.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::string line = text.substr(0, text.size() - 2);
  // The closing "|" ends the last field and does not open a 26th.
  std::vector<std::string> f = exportFields(line);
  ASSERT_EQ(f.size(), 25u) << line;
  EXPECT_EQ(line.back(), '|');  // the line ends with "|"
  // The leading blanks count: a figure is right-aligned in its picture's width, and only texts are
  // clipped.
  const std::pair<const char*, std::string> expected[] = {
      {"EMPLEADO", "E001"},
      {"NOMBRE", "PEREZ GOMEZ ANA"},
      {"PRO ANTERIOR", "2"},
      {"PRO ACTUAL", "2"},
      {"PORC ANTERIOR", " 4.50"},
      {"PORC ACTUAL", "19.00"},
      {"BASE TOTAL DEV", "    123,456,790"},
      {"DED. SIN TOPE", "      1,234,567"},
      {"DED. CON TOPE", "      2,000,000"},
      {"SALUD OBLIGATORIA", "              0"},
      {"DED INVESTIGACION", "            0"},
      {"DED. VIVIENDA", "    1,200,000"},
      {"DED. SALUD", "      500,000"},
      {"DED. DEPENDIENTE", "            0"},
      {"DED. ICETEX", "      100,000"},
      {"BASE", "    100,000,000"},
      {"SAL EXCENTO", "      2,500,000"},
      {"TOTAL DEDUCCIONES", "      3,000,000"},
      {"TOPE DEDUCCIONES", "      4,000,000"},
      {"TOTAL DED. FINAL", "      3,000,000"},
      {"BASE GRAVABLE", "     90,000,000"},
      {"BASE MES", "     15,000,000"},
      {"BASE UVT", "            286"},
      {"F. ANTIGUEDAD", pictureDate(80000, "d6.")},
      {"DIV DEV", " 6.00"},
  };
  // Every column is checked, each by its title.
  ASSERT_EQ(std::size(expected), exportColumns().size());
  // Fields are found by title, so this loop does not check the columns' order; the header test
  // does.
  for (const auto& [title, value] : expected) {
    const std::size_t c = columnOf(title);
    // Stops the test before f[c] could read past the last field.
    ASSERT_LT(c, f.size()) << title;
    EXPECT_EQ(f[c], value) << title;
  }
}

// Values shorter than their width, down to nothing. An empty field still gets its "|", so the
// columns after it keep their places.
TEST_F(ExportFileTest, LongNameAndCodeAreClippedNotPadded) {
  file_ = createExportFile(r);
  fillEmployee(r);
  r.EMP.EMPLEADO = padded("ABC   ", 20);
  r.LOC.APENMB = fixed("", 30);
  r.LOC.PROCEDIMTO = " ";
  writeExportLine(*file_, r);
  closeExportFile(r, file_);
  std::vector<std::string> f = exportFields(contents());
  ASSERT_GE(f.size(), 4u);
  EXPECT_EQ(f[columnOf("EMPLEADO")], "ABC");
  EXPECT_EQ(f[columnOf("NOMBRE")], "");
  EXPECT_EQ(f[columnOf("PRO ANTERIOR")], "");
}

TEST_F(ExportFileTest, RecordHoldsAtMostFiveThousandCharacters) {
  file_ = createExportFile(r);
  fillEmployee(r);
  // 5,004 characters in 5,018 bytes. The first piece is already cut to 5,000 characters, and each
  // later piece is joined and cut off again.
  r.EMP.EMPLEADO = std::string(4990, 'X') + "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑ";
  writeExportLine(*file_, r);
  closeExportFile(r, file_);
  std::string text = contents();
  std::string line = text.substr(0, text.size() - 2);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // 4,990 letters and 10 of the 14 two-byte letters: no "|" fits any more.
  EXPECT_EQ(cutText(line, 6000), line);
  // The cut falls between characters: 4,990 + 10 x 2 = 5,010 bytes, with no half letter at the
  // end.
  EXPECT_EQ(line, std::string(4990, 'X') + "ÑÑÑÑÑÑÑÑÑÑ");
}

// Counted in characters, not bytes: 2,600 two-byte letters (5,200 bytes)
// leave room for every other column.
TEST_F(ExportFileTest, RecordOfMoreBytesThanCharactersKeepsEveryColumn) {
  file_ = createExportFile(r);
  fillEmployee(r);
  std::string code;
  // With its "|" this piece has 5,201 bytes, so append takes the path through cutText, which finds
  // 2,601 characters and cuts nothing.
  for (int i = 0; i < 2600; ++i) code += "Ñ";
  r.EMP.EMPLEADO = code;
  writeExportLine(*file_, r);
  closeExportFile(r, file_);
  const std::string text = contents();
  std::vector<std::string> f = exportFields(text);
  ASSERT_EQ(f.size(), 25u);
  EXPECT_EQ(f[columnOf("EMPLEADO")], code);
  EXPECT_EQ(f[columnOf("DIV DEV")], " 6.00");
  // The closing "|" of the last column is there, so nothing was lost at the record's end.
  EXPECT_EQ(text.substr(text.size() - 3), "|\r\n");
}

// The fields an employee's row is made of, as a record holds them, are the
// fields of the line the file gets: what the workbook's row shows, without
// the line being split again; also when the record is cut.
TEST_F(ExportFileTest, TheRowsFieldsAsARecordHoldsThemAreTheLinesFields) {
  std::string twoByteCode;
  for (int i = 0; i < 2600; ++i) twoByteCode += "Ñ";
  // In the last case the code and its "|" take 4,901 characters; the 99 left are too few for the
  // other 24 columns, so the line ends with more than one field but fewer than 25.
  const struct {
    const char* id;
    std::string code;
    std::size_t fields;  // in the line (0: some, not all)
  } cases[] = {
      {"an ordinary employee", padded("E1", 20), 25},
      {"more bytes than characters, every column kept", twoByteCode, 25},
      {"a code longer than the record", std::string(4990, 'X') + "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑ", 1},
      {"a code that leaves room for some columns", std::string(4900, 'X'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    fillEmployee(r);
    r.EMP.EMPLEADO = c.code;
    file_ = createExportFile(r);
    // A new row for each case: ExportRow recognises an employee by the run and employeeCounter,
    // which do not change here, so a shared one would hand back the first case's row.
    ExportRow row;
    writeExportLine(*file_, r, row);
    closeExportFile(r, file_);
    const std::vector<std::string> written = exportFields(contents());
    if (c.fields == 0) {
      EXPECT_GT(written.size(), 1u);
      EXPECT_LT(written.size(), 25u);
    } else {
      EXPECT_EQ(written.size(), c.fields);
    }
    // The line is compared with the file's bytes, CR LF included.
    EXPECT_EQ(row.of(r).line, contents()) << "the row is made once and kept";
    // The ordinary employee's fields come back as they are; the other three cases pass 5,000 bytes
    // and are joined, cut where needed and split again.
    EXPECT_EQ(fieldsAsRecord(row.of(r).fields), written);
    EXPECT_EQ(row.of(r).fields.size(), 25u) << "each column's field, before the record's cut";
  }
}

// An ExportFile whose `file` is null: writeRecord skips the write, and no file appears at the
// path.
TEST_F(ExportFileTest, WithoutAnOpenFileNothingHappens) {
  fillEmployee(r);
  ExportFile unopened;
  unopened.path = r.exportPath;
  writeExportHeader(unopened);
  writeExportLine(unopened, r);
  EXPECT_FALSE(std::filesystem::exists(r.exportPath));
}

TEST(ExportFileCreate, AFileThatCannotBeCreatedIsSaidInTheLog) {
  srfs4::testing::TempDatabase t;
  srfs4::Run r;
  r.db = &t.db();
  attachHost(r);
  // The folders no/such do not exist, so the output file cannot be opened.
  r.exportPath = t.dir() + "/no/such/SRFS4x.txt";
  std::unique_ptr<ExportFile> file_ = createExportFile(r);
  writeExportHeader(*file_);  // lost, not reported
  // The file never came to be, so closing adds no second log line, and the count below stays at
  // one.
  closeExportFile(r, file_);
  finishWrites(r);
  EXPECT_FALSE(std::filesystem::exists(r.exportPath));
  auto rru = t.lines("RRU");
  ASSERT_EQ(rru.size(), 1u);
  // rfind from position 0 tests the start only: the reason that follows the path is the system's
  // and is not compared.
  EXPECT_EQ(rru[0].rfind("No se pudo crear el archivo " + r.exportPath, 0), 0u) << rru[0];
}

}  // namespace
}  // namespace srfs4
