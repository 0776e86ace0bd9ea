// srfs4 demo: builds the sample company, runs the June recalculation in web
// mode and sums it up; the export file and the stored results show that the
// sample company's cases went the way the rules send them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "host/connection.h"
#include "tests/export_text.h"
#include "tests/program.h"
#include "tests/temp_dir.h"
#include "tests/workbook_check.h"

namespace {

using srfs4::testing::Output;
using srfs4::testing::readFile;
using srfs4::testing::runProgram;

std::vector<std::string> split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

std::string trim(const std::string& s) {
  auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class DemoRun : public ::testing::Test {
 protected:
  // The export file named in the summary.
  static std::string exportPath(const std::string& summary) {
    std::string marker = "export file: ";
    auto at = summary.find(marker);
    EXPECT_NE(at, std::string::npos) << summary;
    if (at == std::string::npos) return {};
    return summary.substr(at + marker.size(), summary.find('\n', at) - at - marker.size());
  }

  // The export file named in the summary, as lines without their CR LF.
  std::vector<std::string> exportLines(const std::string& summary) {
    std::string path = exportPath(summary);
    std::string text = readFile(path);
    EXPECT_FALSE(text.empty()) << path;
    std::vector<std::string> lines = split(text, "\r\n");
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  srfs4::testing::TempDir tmp_{"srfs4-demo"};
  const std::string dir_ = tmp_.path();
};

TEST_F(DemoRun, RunsTheSampleCompanyAndSumsItUp) {
  std::string out = dir_ + "/out";
  Output o = runProgram("demo --out " + out);
  ASSERT_EQ(o.status, 0) << o.out;

  EXPECT_NE(o.out.find("sample company: " + out + "/demo.db\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("run: concept RTF2, period 2025-06-01 to 2026-05-31, year 2026, web mode\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("employees calculated: 46\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("new withholding percentage: lowest 0.00 %, median "), std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("report: " + out + "/SRFS4demo.pdf (drawn after the web run)\n"),
            std::string::npos)
      << o.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/SRFS4demo.pdf"));
  EXPECT_NE(o.out.find("log: srfs4 log --db " + out + "/demo.db\n"), std::string::npos) << o.out;

  std::vector<std::string> lines = exportLines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(
      lines[0],
      "EMPLEADO|NOMBRE|PRO ANTERIOR|PRO ACTUAL|PORC ANTERIOR|PORC ACTUAL|BASE TOTAL DEV|DED. SIN "
      "TOPE|"
      "DED. CON TOPE|SALUD OBLIGATORIA|DED INVESTIGACION|DED. VIVIENDA|DED. SALUD|DED. DEPENDIENTE|"
      "DED. ICETEX|BASE |SAL EXCENTO|TOTAL DEDUCCIONES|TOPE DEDUCCIONES|TOTAL DED. FINAL|BASE "
      "GRAVABLE|"
      "BASE MES|BASE UVT|F. ANTIGUEDAD|DIV DEV|");
  EXPECT_EQ(lines[0].size(), 323u);
  EXPECT_EQ(lines.size(), 47u);  // the header and one line per calculated employee

  std::map<std::string, std::vector<std::string>> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> f = srfs4::exportFields(lines[i]);
    ASSERT_EQ(f.size(), 25u) << lines[i];
    EXPECT_EQ(lines[i].back(), '|') << lines[i];
    rows[f[srfs4::testing::exportColumn("EMPLEADO")]] = f;
  }
  // The field of an employee's line under a column's title.
  auto field = [&](const std::string& code, const char* title) {
    return rows[code][srfs4::testing::exportColumn(title)];
  };
  // Not calculated: hired on the last day, no income, retired, not liquidated.
  for (const char* code : {"E0033", "E0045", "E0048", "E0049"})
    EXPECT_EQ(rows.count(code), 0u) << code;
  // Calculated although its payroll type is unknown (absences are then not counted).
  EXPECT_EQ(rows.count("E0047"), 1u);

  // Procedure 1: a year of service moves to procedure 2, less stays in 1.
  EXPECT_EQ(field("E0040", "PRO ANTERIOR") + ">" + field("E0040", "PRO ACTUAL"), "1>2");
  EXPECT_EQ(field("E0041", "PRO ANTERIOR") + ">" + field("E0041", "PRO ACTUAL"), "1>1");
  EXPECT_EQ(trim(field("E0041", "PORC ACTUAL")), "0.00");

  // Denominators: 13 for a full year; months worked for a new hire; the
  // earlier period of a rehired employee counts; unpaid leave shortens the year.
  const struct {
    const char* code;
    const char* months;
  } divisors[] = {{"E0003", "13.00"}, {"E0030", "9.00"},  {"E0031", "3.50"}, {"E0035", "10.03"},
                  {"E0037", "13.00"}, {"E0010", "11.92"}, {"E0036", "9.90"}};
  for (const auto& d : divisors) EXPECT_EQ(trim(field(d.code, "DIV DEV")), d.months) << d.code;

  // Caps of the sample policy at the 2026 UVT of 52,374, for twelve months:
  // housing interest 100 UVT a month, exempt income 790 UVT a year.
  EXPECT_EQ(trim(field("E0001", "DED. VIVIENDA")), "62,848,800");
  EXPECT_EQ(trim(field("E0038", "SAL EXCENTO")), "41,375,460");
  // The names are cut at 30 characters.
  EXPECT_EQ(field("E0008", "NOMBRE"), "RODRIGUEZ VILLAMIZAR JUAN SEBA");

  // The stored percentage is the exported one; those not updated keep theirs.
  srfs4::Status st;
  auto db = srfs4::openDatabase(out + "/demo.db", false, st);
  ASSERT_TRUE(db) << st.text;
  auto stored = [&](const std::string& code) {
    auto cur = db->select("SELECT PORC_RET, PROCEDIMTO FROM EMP WHERE EMPLEADO = ?",
                          {srfs4::Param::of(code)}, st);
    if (!cur || !cur->next(st)) return std::string("?");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %s", cur->real(0), cur->text(1).c_str());
    return std::string(buf);
  };
  EXPECT_EQ(stored("E0001"), trim(field("E0001", "PORC ACTUAL")) + " 2");
  EXPECT_EQ(stored("E0040"), "0.00 2");
  EXPECT_EQ(stored("E0041"), "0.00 1");
  EXPECT_EQ(stored("E0045"), "2.10 2");  // no income: not calculated, not updated
}

// The workbook beside the export holds every exported value as a number,
// a date or a text, as a spreadsheet reads it.
// In Spanish the summary speaks Colombian: dates day first with slashes,
// decimal commas, the percentage sign after a blank; the export file keeps
// its own pictures.
TEST_F(DemoRun, SpanishSummaryWritesColombianFigures) {
  std::string out = dir_ + "/es";
  Output o = runProgram("demo --lang es --out " + out);
  ASSERT_EQ(o.status, 0) << o.out;
  for (const char* words :
       {"período del 01/06/2025 al 31/05/2026, año 2026", "empleados calculados: 46\n",
        "nuevo porcentaje de retención: mínimo 0,00 %", ", máximo 14,85 %\n"})
    EXPECT_NE(o.out.find(words), std::string::npos) << words << "\n" << o.out;
  EXPECT_NE(readFile(out + "/SRFS4demo.txt").find("14.85"), std::string::npos);
}

TEST_F(DemoRun, WritesTheWorkbookBesideTheExport) {
  std::string out = dir_ + "/out";
  Output o = runProgram("demo --out " + out);
  ASSERT_EQ(o.status, 0) << o.out;
  std::string exportFile = exportPath(o.out);
  std::string xlsx = exportFile.substr(0, exportFile.size() - 4) + ".xlsx";
  EXPECT_NE(o.out.find("workbook: " + xlsx + "\n"), std::string::npos) << o.out;
  EXPECT_EQ(srfs4::testing::checkWorkbookAgainstExport(xlsx, exportFile), 46u);
  srfs4::testing::Xlsx x = srfs4::testing::readXlsx(xlsx);
  const auto* settings = x.sheet("Parámetros y resumen");
  ASSERT_NE(settings, nullptr);
  std::map<std::string, std::string> values;
  for (int row = 0; row < 40; ++row) {
    auto a = settings->cells.find(srfs4::testing::cellRef(row, 0));
    auto b = settings->cells.find(srfs4::testing::cellRef(row, 1));
    if (a != settings->cells.end() && b != settings->cells.end())
      values[a->second.value] = b->second.value;
  }
  EXPECT_EQ(values["Concepto de la política"].substr(0, 4), "RTF2");
  // Dates as dates (days from 1899-12-30), figures as numbers, the time with its zone.
  EXPECT_EQ(values["Período del"],
            std::to_string(srfs4::dayNumber(2025, 6, 1) - srfs4::dayNumber(1899, 12, 30)));
  EXPECT_EQ(values["Período al"],
            std::to_string(srfs4::dayNumber(2026, 5, 31) - srfs4::dayNumber(1899, 12, 30)));
  EXPECT_EQ(values["Valor UVT"], "52374");
  EXPECT_EQ(values["Año"], "2026");
  EXPECT_NE(values["Hora de la ejecución"].find(" (UTC)"), std::string::npos)
      << values["Hora de la ejecución"];
  EXPECT_EQ(values["Empleados calculados"], "46");
  EXPECT_EQ(values["Empleados no calculados"], "2");

  // The employees read and not calculated, each with its rule's reason.
  const auto* skipped = x.sheet("Empleados omitidos");
  ASSERT_NE(skipped, nullptr);
  std::vector<std::string> rows;
  for (int row = 1; skipped->cells.count(srfs4::testing::cellRef(row, 0)) > 0; ++row)
    rows.push_back(skipped->cells.at(srfs4::testing::cellRef(row, 0)).value + " | " +
                   skipped->cells.at(srfs4::testing::cellRef(row, 2)).value);
  EXPECT_EQ(
      rows,
      (std::vector<std::string>{
          "E0033 | Ingresó el último día del período o después, sin un período anterior en él",
          "E0045 | Sin ingresos en el período"}));
}

TEST_F(DemoRun, StartsAfreshEveryTime) {
  std::string db = dir_ + "/company.db";
  Output first = runProgram("demo --out " + dir_ + " --db " + db);
  ASSERT_EQ(first.status, 0) << first.out;
  std::string exported = readFile(exportPath(first.out));
  ASSERT_FALSE(exported.empty());
  Output second = runProgram("demo --out " + dir_ + " --db " + db);
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("sample company: " + db + "\n"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("employees calculated: 46\n"), std::string::npos) << second.out;
  // The same company gives the same file, not a second run over updated records.
  EXPECT_EQ(readFile(exportPath(second.out)), exported);
}

TEST_F(DemoRun, SaysWhatIsWrong) {
  // The output folder cannot be made: a file stands in its way.
  std::ofstream(dir_ + "/file") << "x";
  Output o = runProgram("demo --out " + dir_ + "/file/sub");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out.rfind("srfs4: cannot create the folder ", 0), 0u) << o.out;
}

}  // namespace
