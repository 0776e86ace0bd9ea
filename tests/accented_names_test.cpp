// Names as Colombian payrolls hold them: accented letters on every width the
// report cuts at (employee code and user 12, name 30, company 40), names of
// 200 "Ñ", a company name of accents only, and texts that another program
// stored in another encoding. Each run goes through the program as a user
// starts it; the report keeps every page and every employee, the export and
// the log are valid UTF-8, and nothing stored is lost or rewritten.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/fixture.h"
#include "tests/program.h"
#include "tests/workbook_check.h"

namespace srfs4::testing {
namespace {

namespace fs = std::filesystem;

// The text of a PDF as pdftotext gives it, each page ended by a form feed.
std::string pdfText(const std::string& pdf) {
  const std::string cmd = "pdftotext -layout '" + pdf + "' - 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  while (p && !feof(p.get())) {
    std::size_t n = fread(buf.data(), 1, buf.size(), p.get());
    if (n == 0) break;
    out.append(buf.data(), n);
  }
  return out;
}

bool havePdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// True when the text is valid UTF-8 throughout.
bool isUtf8(const std::string& text) { return validUtf8(text) == text; }

// Dark pixels of a page picture inside a box given in thousandths of an inch
// from the page's corner (the pictures are drawn at 100 dots an inch).
int darkPixels(const std::string& png, double x, double y, double w, double h) {
  cairo_surface_t* img = cairo_image_surface_create_from_png(png.c_str());
  int dark = -1;
  if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
    dark = 0;
    cairo_surface_flush(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    const int width = cairo_image_surface_get_width(img);
    const int height = cairo_image_surface_get_height(img);
    for (int py = static_cast<int>(y / 10); py < std::min(height, static_cast<int>((y + h) / 10));
         ++py)
      for (int px = static_cast<int>(x / 10); px < std::min(width, static_cast<int>((x + w) / 10));
           ++px) {
        uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + py * stride + px * 4);
        if ((pixel & 0xFF) < 128 && ((pixel >> 8) & 0xFF) < 128) ++dark;
      }
  }
  cairo_surface_destroy(img);
  return dark;
}

// The page count the program printed after "Reporte: ... (N paginas)".
int printedPages(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(R"(\((\d+) (?:page|página))"))) return -1;
  return std::stoi(m[1]);
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// True when some line of the text holds `first` and, after it, `then`.
bool lineWith(const std::string& text, const std::string& first, const std::string& then) {
  for (const std::string& l : linesOf(text)) {
    const std::size_t at = l.find(first);
    if (at != std::string::npos && l.find(then, at + first.size()) != std::string::npos)
      return true;
  }
  return false;
}

class AccentedNames : public ::testing::Test {
 protected:
  AccentedNames() : f(Backend::Sqlite) {}
  void SetUp() override {
    f.basicPolicy();
    out = f.dir() + "/salida";
    fs::create_directories(out);
  }

  // An employee with a salary in every month of the period.
  void employee(const std::string& code, const std::string& surnames, const std::string& names) {
    Fixture::Employee e;
    e.code = code;
    e.surnames = surnames;
    e.names = names;
    f.employee(e);
    for (int m = 1; m <= 6; ++m)
      f.acu(code, "001", "2026-0" + std::to_string(m) + "-15", 8000000 + 100000.0 * m);
  }

  // An interactive run to the destination "MetaFile": the report, its page
  // copies and their index.
  Ran metafileRun(const std::string& user) {
    return program(f.dir(), "run --db '" + f.dbPath() +
                                "' --concept RT01 --from 2026-01-01 --to 2026-06-30 --dest metafile"
                                " --tmpfile '" +
                                out + "/R' --out '" + out + "' --user '" + user + "' --no");
  }
  Ran webRun() {
    return program(f.dir(), "run --db '" + f.dbPath() +
                                "' --concept RT01 --from 2026-01-01 --to 2026-06-30 --web --out '" +
                                out + "' --user web --again");
  }

  Fixture f;
  std::string out;
};

// 40 employees whose code has an accented 12th character and whose name has
// an accented 30th, under a company name with an accented 40th character and
// a user with an accented 12th: three pages of 14, 14 and 12 details.
TEST_F(AccentedNames, EveryCutWidthKeepsEveryPageAndEveryEmployee) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing (poppler-utils)";
  const char* accents[] = {"Ñ", "Á", "É", "Í", "Ó", "Ú", "Ü", "ñ"};
  const std::string company =
      std::string("CONSTRUCCIONES Y MONTAJES DEL VALLE SA ") + "Ñ" + "O LTDA";
  const std::string user = std::string("analista_pe") + "ñ" + "a";
  f.sql("UPDATE VSY SET EMPRESA = '" + company + "'");
  struct Person {
    std::string code12, name30;
  };
  std::vector<Person> people;
  for (int i = 0; i < 40; ++i) {
    const std::string a = accents[i % 8];
    char digits[16];
    std::snprintf(digits, sizeof digits, "E%010d", i + 1);
    const std::string code = digits + a + "X";  // 13 characters, the 12th accented
    // Surnames and names joined by one blank: 29 plain characters, then the
    // accented 30th, then more.
    const std::string surnames = i % 2 ? "CASTANEDA RODRIGUEZ" : "VILLAMIZAR CONTRERAS";
    std::string names = std::string(i % 2 ? "ANA SOFIA" : "LUZ MARY") + " ";
    names.resize(29 - surnames.size() - 1, 'Z');
    names += a + "NGELA";
    employee(code, surnames, names);
    people.push_back({digits + a, surnames + " " + names.substr(0, names.size() - 5)});
    ASSERT_EQ(characterCount(people.back().code12), 12u);
    ASSERT_EQ(characterCount(people.back().name30), 30u);
  }

  Ran ran = metafileRun(user);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("employees calculated: 40"), std::string::npos) << ran.out;

  // Three pages of details (the totals under the last) and the summary
  // page: the count printed, the PDF's own pages, the page copies.
  const std::string pdf = out + "/SRFS4" + user + ".pdf";
  ASSERT_TRUE(fs::exists(pdf)) << ran.out << ran.err;
  const std::string text = pdfText(pdf);
  EXPECT_EQ(printedPages(ran.out + ran.err), 4) << ran.out << ran.err;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 4) << text;
  EXPECT_TRUE(isUtf8(text));
  for (int page = 1; page <= 4; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "/R%03d.wmf", page);
    EXPECT_TRUE(fs::exists(out + name)) << name;
  }
  EXPECT_FALSE(fs::exists(out + "/R005.wmf"));

  // Each employee's line holds the code cut at 12 and the name cut at 30,
  // on the page it belongs to; every page header the company and the user.
  std::vector<std::string> pages;
  for (std::size_t start = 0, ff; (ff = text.find('\f', start)) != std::string::npos;
       start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < people.size(); ++i) {
    const std::string& page = pages[i / 14];
    EXPECT_TRUE(lineWith(page, people[i].code12, people[i].name30))
        << people[i].code12 << " " << people[i].name30 << "\n"
        << page;
    EXPECT_EQ(page.find(people[i].code12 + "X"), std::string::npos);  // cut at 12
  }
  const std::string company40 = cutText(company, 40);
  for (const std::string& page : pages) {
    EXPECT_NE(page.find(company40), std::string::npos) << page;
    EXPECT_EQ(page.find(company40 + "O"), std::string::npos);
    EXPECT_NE(page.find("analista_peñ"), std::string::npos) << page;
    // The header's user is cut at 12; the signatures of the last page name
    // the person whole.
    EXPECT_EQ(page.substr(0, page.find("Firmas")).find("analista_peña"), std::string::npos);
  }

  // The page pictures are whole: the header, and the last detail of each page.
  const int lastDetail[] = {13, 13, 11};
  for (int page = 1; page <= 3; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "/R%03d.wmf", page);
    const std::string png = out + name;
    EXPECT_GT(darkPixels(png, 167 + 115, 240 + 21, 2000, 120), 0) << png;   // company
    EXPECT_GT(darkPixels(png, 167 + 1583, 240 + 365, 900, 120), 0) << png;  // user
    const double y = 1969 + 427 * lastDetail[page - 1];
    EXPECT_GT(darkPixels(png, 167 + 73, y, 700, 120), 0) << png;          // code
    EXPECT_GT(darkPixels(png, 167 + 896, y, 1500, 120), 0) << png;        // name
    EXPECT_GT(darkPixels(png, 167 + 9604, y + 156, 500, 120), 0) << png;  // hire date
  }
}

// A name of 200 "Ñ" and a company name of accents only: the name is cut at
// 30 characters in the report and the export, the company at 40, and the
// stored names stay as they were.
TEST_F(AccentedNames, LongAccentedNamesAreCutInCharacters) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing (poppler-utils)";
  std::string ennes, accentsOnly;
  for (int i = 0; i < 200; ++i) ennes += "Ñ";
  for (int i = 0; i < 12; ++i) accentsOnly += "ÁÉÍÓÚÑ";  // 72 characters
  f.sql("UPDATE VSY SET EMPRESA = '" + accentsOnly + "'");
  employee("E1", ennes, "");
  employee("E2", "ÑÑ", ennes);

  Ran ran = metafileRun("ana");
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("employees calculated: 2"), std::string::npos) << ran.out;
  // One page of details and the summary page.
  const std::string text = pdfText(out + "/SRFS4ana.pdf");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
  EXPECT_EQ(printedPages(ran.out + ran.err), 2);
  EXPECT_TRUE(lineWith(text, "E1", cutText(ennes, 30))) << text;
  EXPECT_EQ(text.find(cutText(ennes, 31)), std::string::npos) << text;
  EXPECT_TRUE(lineWith(text, "E2", "ÑÑ " + cutText(ennes, 27))) << text;
  EXPECT_NE(text.find(cutText(accentsOnly, 40)), std::string::npos) << text;
  EXPECT_EQ(text.find(cutText(accentsOnly, 41)), std::string::npos) << text;

  Ran web = webRun();
  ASSERT_EQ(web.status, 0) << web.out << web.err;
  const std::string exported = readFile(out + "/SRFS4web.txt");
  EXPECT_NE(exported.find("\r\nE1|" + cutText(ennes, 30) + "|2|2|"), std::string::npos) << exported;
  EXPECT_NE(exported.find("\r\nE2|ÑÑ " + cutText(ennes, 27) + "|2|2|"), std::string::npos);
  EXPECT_EQ(checkWorkbookAgainstExport(out + "/SRFS4web.xlsx", out + "/SRFS4web.txt"), 2u);
  // The workbook is ours: its names are the employee record's in full.
  const srfs4::testing::Xlsx book = srfs4::testing::readXlsx(out + "/SRFS4web.xlsx");
  const srfs4::testing::XlsxSheet* sheet = book.sheet("Empleados calculados");
  ASSERT_NE(sheet, nullptr);
  std::map<std::string, std::string> names;
  for (int row = 1; row <= 2; ++row)
    names[sheet->cells.at(srfs4::testing::cellRef(row, 0)).value] =
        sheet->cells.at(srfs4::testing::cellRef(row, 1)).value;
  EXPECT_EQ(names["E1"], ennes);
  EXPECT_EQ(names["E2"], "ÑÑ " + ennes);
  EXPECT_EQ(f.scalar("SELECT APELLIDOS FROM EMP WHERE EMPLEADO = 'E1'"), ennes);
  EXPECT_EQ(f.scalar("SELECT NOMBRES FROM EMP WHERE EMPLEADO = 'E2'"), ennes);
}

// Texts another program stored in Windows-1252 (0xD1 is its "Ñ") or cut in
// the middle of a character, in the employee code, the names, the auxiliary
// code, the company name and a parameter: each run goes on, every employee is
// calculated and stored, what is shown and written has U+FFFD in place of each
// bad byte, and the stored texts keep their bytes.
TEST_F(AccentedNames, BytesThatAreNotUtf8AreShownAsReplacementCharacters) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing (poppler-utils)";
  employee("E1", "PEREZ", "ANA");
  employee("E2", "GOMEZ", "LUIS");
  // E1 becomes "PE\xD1A" + "1", its payments follow it.
  f.sql(
      "UPDATE EMP SET EMPLEADO = CAST(X'5045D14131' AS TEXT), "
      "APELLIDOS = CAST(X'5045D14120C3' AS TEXT), NOMBRES = CAST(X'4D41D14141' AS TEXT), "
      "COD_AUX = CAST(X'41D1' AS TEXT) WHERE EMPLEADO = 'E1'");
  f.sql("UPDATE ACU SET EMPLEADO = CAST(X'5045D14131' AS TEXT) WHERE EMPLEADO = 'E1'");
  f.sql("UPDATE VSY SET EMPRESA = CAST(X'434F4D50D141C38D4120E282' AS TEXT)");
  f.param("RetDebug", "1");
  f.param("RteBaseMes", "M\xD1");

  Ran ran = metafileRun("ana");
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("employees calculated: 2"), std::string::npos) << ran.out;
  EXPECT_TRUE(isUtf8(ran.out + ran.err)) << ran.out << ran.err;
  const std::string text = pdfText(out + "/SRFS4ana.pdf");
  EXPECT_EQ(printedPages(ran.out + ran.err), 2);  // the details and the summary page
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
  EXPECT_NE(text.find("COMP\uFFFDAÍA \uFFFD\uFFFD"), std::string::npos) << text;
  EXPECT_TRUE(lineWith(text, "PE\uFFFDA1", "PE\uFFFDA \uFFFD MA\uFFFDAA")) << text;
  EXPECT_TRUE(lineWith(text, "E2", "GOMEZ LUIS")) << text;

  Ran web = webRun();
  ASSERT_EQ(web.status, 0) << web.out << web.err;
  const std::string exported = readFile(out + "/SRFS4web.txt");
  EXPECT_TRUE(isUtf8(exported));
  EXPECT_NE(exported.find("\r\nPE\uFFFDA1|PE\uFFFDA \uFFFD MA\uFFFDAA|2|2|"), std::string::npos)
      << exported;
  EXPECT_NE(exported.find("\r\nE2|GOMEZ LUIS|2|2|"), std::string::npos) << exported;
  // The workbook holds the same texts, cell by cell.
  EXPECT_EQ(checkWorkbookAgainstExport(out + "/SRFS4web.xlsx", out + "/SRFS4web.txt"), 2u);

  // The log: every line valid, the employee and the parameter shown.
  const std::vector<std::string> rru = f.logLines("RRU");
  ASSERT_FALSE(rru.empty());
  for (const std::string& l : rru) EXPECT_TRUE(isUtf8(l)) << l;
  EXPECT_TRUE(hasLineStarting(rru, " Empleado PE\uFFFDA1"));
  Ran log = program(f.dir(), "log --db '" + f.dbPath() + "' --tail 5");
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_TRUE(isUtf8(log.out));

  // The explanation shows the employee it was asked for.
  Ran why = program(f.dir(), "explain --db '" + f.dbPath() +
                                 "' --concept RT01 --from 2026-01-01 --to 2026-06-30 --employee "
                                 "$(printf 'PE\\321A1')");
  EXPECT_EQ(why.status, 0) << why.out << why.err;
  EXPECT_TRUE(isUtf8(why.out)) << why.out;
  EXPECT_NE(why.out.find("PE\uFFFDA1"), std::string::npos) << why.out;

  // Stored: both employees updated, the texts with their own bytes.
  EXPECT_EQ(f.procedureOf("E2"), "2");
  EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM EMP WHERE PORC_RET > 0"), "2");
  EXPECT_EQ(f.scalar("SELECT HEX(APELLIDOS) FROM EMP WHERE EMPLEADO = CAST(X'5045D14131' AS TEXT)"),
            "5045D14120C3");
  EXPECT_EQ(f.scalar("SELECT HEX(EMPRESA) FROM VSY"), "434F4D50D141C38D4120E282");
}

}  // namespace
}  // namespace srfs4::testing
