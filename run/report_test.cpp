// The printed report: one PDF page with its header texts and values, the
// detail band's figures, page breaks with the header repeated, one picture
// file per page.
#include "run/report.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "core/drawing_turn.h"
#include "core/picture.h"
#include "core/text.h"
#include "run/run_results.h"

namespace srfs4 {
namespace {

// The text of a PDF as pdftotext gives it (layout kept), "" when the tool is missing.
std::string pdfText(const std::string& pdf, int page = 0) {
  std::string cmd = "pdftotext -layout ";
  // Page 0, the default, reads the whole document. For one page, -f and -l both get its number, so
  // page 2 adds "-f 2 -l 2 ".
  if (page > 0) cmd += "-f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
  // The single quotes let the path hold spaces but not a single quote. The lone "-" sends the text
  // to standard output. The tool's errors are dropped, so a PDF it cannot read gives an empty
  // text.
  cmd += "'" + pdf + "' - 2>/dev/null";
  // pclose as the deleter closes the pipe and waits for the child on every return; the tool's exit
  // status is not looked at.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return {};
  std::string out;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  return out;
}

// The shell's "command -v" exits with 0 only when it finds the tool, so a machine without it skips
// the tests that read text instead of failing them.
bool havePdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// The page count the PDF itself gives (pdfinfo), -1 when it cannot be read.
int pdfPages(const std::string& pdf) {
  std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char buf[512];
  // The lines are read until the first that starts with "Pages:"; std::stoi skips the blanks after
  // the colon, so "Pages:   3" gives 3. A pipe that did not open ends the loop at once and leads
  // to -1.
  while (p && fgets(buf, sizeof buf, p.get()))
    if (std::string line = buf; line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return -1;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder its own, so tests running at the same
    // time in several processes do not overwrite each other's PDF and pictures.
    dir_ = std::filesystem::temp_directory_path() /
           ("srfs4_report_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    pdf_ = (dir_ / "SRFS4tester.pdf").string();
    r.GLO.EMPRESA = "EMPRESA DE PRUEBA S.A.S.";
    r.GLO.FECHA = dayNumber(2026, 7, 2);
    // Seconds since midnight: 13:05:09 is 46800 + 300 + 9 = 47109, which the header must show as
    // 13.05.09.
    r.GLO.HORA = 13 * 3600 + 5 * 60 + 9;
    r.GLO.F_I = dayNumber(2026, 1, 1);
    r.GLO.F_F = dayNumber(2026, 6, 30);
    r.GLO.USUARIO = "tester";
    r.RetVlrUVT = 52374;
    r.SYF.ANO = "2026";
  }
  // This runs after a failed ASSERT or a skip in the test body too. The tests' reports are local
  // to the body, so they are gone before their folder is.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Makes `code` the current employee of the run and prints nothing; it must come before the
  // printDetail or details.add that is to take the values. Each call sets all these fields again,
  // so a test that wants other amounts changes them after the call.
  void employee(const std::string& code) {
    r.EMP.EMPLEADO = padded(code, 20);
    r.LOC.APENMB = fixed("PEREZ GOMEZ ANA", 30);
    r.LOC.PROCEDIMTO = "1";
    r.LOC.PROCEDIMTO2 = "2";
    r.RPT.RFTE_ANT = picture(4.5, "n7.2");
    r.RPT.RFTE_ACT = picture(19, "n7.2");
    // The value keeps its two decimals here while the report prints whole amounts: 123456789.56 is
    // expected as 123,456,790.
    r.RPT.SALARIO = picture(123456789.56, "n13.2");
    r.RPT.BASE = picture(286.41, "n-14.2b");
    r.RPT.DENOM_1 = picture(6, "n7.2");
    r.EMP.F_ANTIGUEDAD = dayNumber(2020, 3, 15);
  }

  // The report of `employees` details drawn with `jobs` threads writing its
  // pictures: the PDF's bytes (its creation time blanked), the bytes of
  // each picture in the order listed, and the pages said.
  struct Drawn {
    std::string pdf;
    std::vector<std::string> pictures;
    int pages = 0;
  };
  Drawn drawWithJobs(int jobs, int employees) {
    r.reportJobs = jobs;
    auto report = openReport(r, pdf_);
    for (int i = 0; i < employees; ++i) {
      employee("E" + std::to_string(1000 + i));
      r.RPT.RFTE_ACT = picture(i % 20, "n7.2");
      r.LOC.APENMB = fixed("APELLIDO NUMERO " + std::to_string(i) + " NOMBRE", 30);
      report->printDetail(r);
    }
    report->finish(r, {});
    Drawn d;
    EXPECT_TRUE(report->complete()) << "jobs " << jobs << ": " << r.outputFailure;
    d.pages = report->pages();
    for (const std::string& path : report->pagePictures()) d.pictures.push_back(readAll(path));
    report.reset();
    d.pdf = readAll(pdf_);
    const std::size_t date = d.pdf.find("/CreationDate (D:");
    if (date != std::string::npos)
      for (std::size_t i = date + 17; i < d.pdf.size() && d.pdf[i] != ')'; ++i) d.pdf[i] = '0';
    return d;
  }
  static std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::string pdf_;
  srfs4::Run r;
};

TEST_F(ReportTest, PageHeaderHoldsItsTextsAndValues) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing";
  auto report = openReport(r, pdf_);
  employee("E001");
  report->printDetail(r);
  report->finish(r, {});
  // The page of details and the summary page, their pictures gone with the report.
  const std::vector<std::string> pictures = report->pagePictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_GT(std::filesystem::file_size(pictures[0]), 0u);
  report.reset();
  for (const std::string& picture : pictures) EXPECT_FALSE(std::filesystem::exists(picture));

  std::string text = pdfText(pdf_, 1);
  for (const char* expected :
       {"EMPRESA DE PRUEBA S.A.S.", "Página 1 de 2", "Cálculo Semestral de Retención en la Fuente",
        "Sistema - Karvel", "Fecha :", "02.07.2026", "Del :", "01.01.2026", "Al :", "30.06.2026",
        "Ref - SRFS4", "tester", "Hora :", "13.05.09", "Valor UVT :", "52,374.00",
        "Para el Año :", "2026", "Procedimiento", "Variables y/o Deducciones", "Apellidos",
        "Devengados", "AFP - FSP", "Salud Prep", "Dependiente", "Total Deduc.", "Gravable",
        "Antiguedad", "Divisor",
        // the detail
        "E001", "PEREZ GOMEZ ANA", "4.50", "19.00", "123,456,790", "286.41", "15.03.2020", "6.00"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(ReportTest, ASimulationSaysSoOnEveryPageHeader) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing";
  for (bool simulation : {false, true}) {
    r.simulation = simulation;
    auto report = openReport(r, pdf_);
    for (int i = 0; i < 40; ++i) {
      employee("E" + std::to_string(100 + i));
      report->printDetail(r);
    }
    report->finish(r, {});
    ASSERT_GE(report->pagePictures().size(), 2u);
    report.reset();
    for (int page = 1; page <= 2; ++page) {
      const bool marked = pdfText(pdf_, page).find("SIMULACIÓN - no se guardó ningún porcentaje") !=
                          std::string::npos;
      EXPECT_EQ(marked, simulation) << "page " << page;
    }
  }
}

TEST_F(ReportTest, DetailsBreakPagesAndRepeatTheHeader) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing";
  struct Case {
    bool landscape;
    int details;
    std::size_t detailPages;  // the details and their totals
  } cases[] = {
      {false, 0, 1},                  // no detail: the header alone, no totals
      {false, 13, 1},                 // 13 details of 427 and the totals fit a body of 6208
      {false, 14, 2},                 // 14 details fill it: the totals on a page of their own
      {false, 15, 2}, {true, 14, 1},  // the landscape body of 6490 holds 14 and the totals
      {true, 15, 2},  {true, 16, 2},
  };
  for (const Case& c : cases) {
    r.SYF.LANDSCAPE = c.landscape;
    auto report = openReport(r, pdf_);
    for (int i = 1; i <= c.details; ++i) {
      employee("E" + std::to_string(100 + i));
      report->printDetail(r);
    }
    report->finish(r, {});
    EXPECT_TRUE(report->complete());
    EXPECT_EQ(report->pages(), static_cast<int>(c.detailPages + 1));
    // The summary page closes the report.
    const std::size_t pages = c.detailPages + 1;
    EXPECT_EQ(report->pagePictures().size(), pages) << c.landscape << " " << c.details;
    report.reset();
    EXPECT_EQ(pdfPages(pdf_), static_cast<int>(pages)) << "the count said is the PDF's own";
    for (std::size_t page = 1; page <= pages; ++page) {
      std::string text = pdfText(pdf_, static_cast<int>(page));
      EXPECT_NE(text.find("Página " + std::to_string(page) + " de " + std::to_string(pages)),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("Cálculo Semestral de Retención en la Fuente"), std::string::npos);
      // Column captions on the pages of details only.
      EXPECT_EQ(text.find("Devengados") != std::string::npos, page <= c.detailPages) << page;
    }
    std::string lastDetails = pdfText(pdf_, static_cast<int>(c.detailPages));
    if (c.details > 0) {
      EXPECT_NE(lastDetails.find("Totales"), std::string::npos) << lastDetails;
      EXPECT_NE(pdfText(pdf_).find("E" + std::to_string(100 + c.details)), std::string::npos);
    } else {
      EXPECT_EQ(lastDetails.find("Totales"), std::string::npos) << lastDetails;
    }
    EXPECT_NE(pdfText(pdf_, static_cast<int>(pages)).find("Resumen de la ejecución"),
              std::string::npos);
  }
}

TEST_F(ReportTest, ReportThatCannotBeWrittenIsSaidAndNotKept) {
  const std::string pdf = (dir_ / "missing" / "SRFS4tester.pdf").string();
  auto report = openReport(r, pdf);
  employee("E001");
  report->printDetail(r);
  report->finish(r, {});
  EXPECT_FALSE(report->complete());
  EXPECT_EQ(report->pages(), 0);
  EXPECT_TRUE(report->pagePictures().empty());
  report.reset();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_NE(r.outputFailure.find("the report " + pdf), std::string::npos) << r.outputFailure;
  EXPECT_NE(r.outputFailure.find("no such file or folder"), std::string::npos)
      << r.outputFailure;
}

// The page pictures are drawn on threads of their own: the same pictures,
// listed in page order, every time.
TEST_F(ReportTest, PagePicturesAreListedInPageOrderAndTheSameEveryTime) {
  std::vector<std::string> first;
  for (int round = 0; round < 2; ++round) {
    auto report = openReport(r, pdf_);
    for (int i = 0; i < 100; ++i) {
      employee("E" + std::to_string(100 + i));
      report->printDetail(r);
    }
    report->finish(r, {});
    ASSERT_TRUE(report->complete());
    const std::vector<std::string>& pages = report->pagePictures();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(report->pages()));
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "SRFS4tester.page%03zu.png", i + 1);
      EXPECT_EQ(pages[i], (dir_ / name).string());
      std::ifstream in(pages[i], std::ios::binary);
      pictures.push_back(std::string(std::istreambuf_iterator<char>(in), {}));
      EXPECT_FALSE(pictures.back().empty()) << name;
    }
    if (round == 0)
      first = pictures;
    else
      EXPECT_TRUE(pictures == first);
  }
}

// Whatever the threads that write the pictures (one, the machine's cores,
// the most allowed), the PDF and every picture are byte for byte those of
// one thread, and the PDF reads the same.
TEST_F(ReportTest, TheSameReportWhateverTheJobs) {
  const Drawn one = drawWithJobs(1, 300);
  ASSERT_GT(one.pages, 20);
  ASSERT_EQ(one.pictures.size(), static_cast<std::size_t>(one.pages));
  const std::string text = pdfText(pdf_);
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int jobs : {0, 2, 4, std::min(cores, kMostReportJobs), kMostReportJobs}) {
    const Drawn d = drawWithJobs(jobs, 300);
    EXPECT_EQ(d.pages, one.pages) << "jobs " << jobs;
    EXPECT_TRUE(d.pdf == one.pdf) << "jobs " << jobs << ": the PDF differs";
    ASSERT_EQ(d.pictures.size(), one.pictures.size()) << "jobs " << jobs;
    for (std::size_t i = 0; i < d.pictures.size(); ++i)
      EXPECT_TRUE(d.pictures[i] == one.pictures[i]) << "jobs " << jobs << ": picture " << i + 1;
    if (!havePdftotext()) continue;
    EXPECT_EQ(pdfPages(pdf_), one.pages) << "jobs " << jobs << ": the count said is the PDF's own";
    EXPECT_EQ(pdfText(pdf_), text) << "jobs " << jobs;
  }
}

// The most threads at once over a long report, several rounds: every
// picture written, in page order, the same as one thread's.
TEST_F(ReportTest, ManyPictureThreadsAtOnce) {
  const Drawn one = drawWithJobs(1, 900);
  for (int round = 0; round < 3; ++round) {
    const Drawn d = drawWithJobs(kMostReportJobs, 900);
    ASSERT_EQ(d.pictures.size(), one.pictures.size()) << "round " << round;
    for (std::size_t i = 0; i < d.pictures.size(); ++i)
      ASSERT_TRUE(d.pictures[i] == one.pictures[i]) << "round " << round << ": picture " << i + 1;
    EXPECT_TRUE(d.pdf == one.pdf) << "round " << round;
  }
}

// With the process's turn at Cairo's text given, the report measures and
// draws only while holding it (a page at a time, not the whole report), waits
// while another thread holds it, and is byte for byte the report drawn
// without it.
TEST_F(ReportTest, DrawsOnlyHoldingTheTurnGivenAndTheSameReport) {
  const Drawn alone = drawWithJobs(2, 200);
  DrawingTurn turn;
  r.drawingTurn = &turn;
  const Drawn held = drawWithJobs(2, 200);
  EXPECT_EQ(turn.drawnOutside(), 0u);
  EXPECT_GT(turn.timesTaken(), static_cast<std::size_t>(held.pages)) << "a page at a time";
  EXPECT_EQ(held.pages, alone.pages);
  EXPECT_TRUE(held.pdf == alone.pdf);
  EXPECT_TRUE(held.pictures == alone.pictures);

  // Another thread's drawing holds the turn: the report waits for it.
  std::unique_lock other(turn);
  auto drawn = std::async(std::launch::async, [&] { return drawWithJobs(1, 20).pages; });
  EXPECT_EQ(drawn.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  other.unlock();
  ASSERT_EQ(drawn.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_GT(drawn.get(), 0);
  EXPECT_EQ(turn.drawnOutside(), 0u);
}

// The hook itself: measuring without the turn is counted, with it is not.
TEST(DrawingTurnHook, MeasuringOutsideTheTurnIsCounted) {
  DrawingTurn turn;
  Font font;
  {
    BandLayout layout(&turn);  // made outside the turn: counted once
    layout.place({Text{0, 0, "A"}}, 1000, font, font);
    EXPECT_EQ(turn.drawnOutside(), 2u);
    std::lock_guard held(turn);
    EXPECT_TRUE(turn.ownedHere());
    layout.place({Text{0, 0, "A"}}, 1000, font, font);
    EXPECT_EQ(turn.drawnOutside(), 2u);
  }
  EXPECT_FALSE(turn.ownedHere());
  std::lock_guard held(turn);
  bool elsewhere = true;
  std::thread([&] { elsewhere = turn.ownedHere(); }).join();
  EXPECT_FALSE(elsewhere) << "held by this thread, not by another";
}

TEST(ReportJobs, AskedOrAsTheMachineHasCores) {
  EXPECT_EQ(reportJobs(1), 1);
  EXPECT_EQ(reportJobs(5), 5);
  EXPECT_EQ(reportJobs(kMostReportJobs + 10), kMostReportJobs);
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int asked : {0, -3}) EXPECT_EQ(reportJobs(asked), std::min(cores, 8)) << asked;
}

// A picture that cannot be written ends the report at its page: the
// failure is said, the pictures before it are listed, none after it is
// left, and the PDF is not kept.
TEST_F(ReportTest, APagePictureThatCannotBeWrittenEndsTheReport) {
  const std::filesystem::path blocked = dir_ / "SRFS4tester.page003.png";
  for (int jobs : {1, 3, 8, 0}) {
    std::filesystem::create_directories(blocked);  // a folder where the picture goes
    r.outputFailure.clear();
    r.reportJobs = jobs;
    auto report = openReport(r, pdf_);
    for (int i = 0; i < 100; ++i) {
      employee("E" + std::to_string(100 + i));
      report->printDetail(r);
    }
    report->finish(r, {});
    EXPECT_FALSE(report->complete()) << "jobs " << jobs;
    EXPECT_EQ(report->pages(), 0) << "jobs " << jobs;
    EXPECT_NE(r.outputFailure.find("page picture " + blocked.string()), std::string::npos)
        << "jobs " << jobs << ": " << r.outputFailure;
    EXPECT_EQ(report->pagePictures(),
              (std::vector<std::string>{(dir_ / "SRFS4tester.page001.png").string(),
                                        (dir_ / "SRFS4tester.page002.png").string()}))
        << "jobs " << jobs;
    EXPECT_FALSE(std::filesystem::exists(pdf_)) << "jobs " << jobs;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"SRFS4tester.page001.png", "SRFS4tester.page002.png"}))
        << "jobs " << jobs;
    report.reset();  // its pictures go with it
    std::filesystem::remove_all(blocked);
  }
}

// The totals are the sums of the amounts as printed; the last page sums the
// changes up, draws the new percentages and lists who was left out and why.
TEST_F(ReportTest, TotalsAndTheSummaryPage) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing";
  std::vector<SkippedEmployee> skipped;
  for (int i = 0; i < 60; ++i)
    skipped.push_back({"S" + std::to_string(1000 + i), "OMITIDO NUMERO " + std::to_string(i),
                       i == 59 ? "Sin ingresos en el período" : "Ingresó después del período"});
  auto report = openReport(r, pdf_);
  struct Employee {
    const char* code;
    double before, after, salario;
  } employees[] = {
      {"E001", 4.5, 19, 123456789.56},  // printed 123,456,790
      {"E002", 10, 8.25, 1000000.49},   // printed 1,000,000
      {"E003", 0, 0, 0.5},              // printed 1
  };
  for (const Employee& e : employees) {
    employee(e.code);
    r.RPT.RFTE_ANT = picture(e.before, "n7.2");
    r.RPT.RFTE_ACT = picture(e.after, "n7.2");
    r.RPT.SALARIO = picture(e.salario, "n13.2");
    r.RPT.DED_STP = picture(1500, "n12");
    report->printDetail(r);
  }
  report->finish(r, skipped);
  const std::size_t pages = report->pagePictures().size();
  report.reset();
  ASSERT_GE(pages, 3u);
  std::string details = pdfText(pdf_, 1);
  EXPECT_NE(details.find("Totales"), std::string::npos) << details;
  EXPECT_NE(details.find("3 empleados"), std::string::npos) << details;
  EXPECT_NE(details.find("124,456,791"), std::string::npos)
      << details;  // 123,456,790 + 1,000,000 + 1
  EXPECT_NE(details.find("4,500"), std::string::npos) << details;

  std::string summary = pdfText(pdf_, 2);
  for (const char* expected :
       {"Resumen de la ejecución", "Empleados calculados", "Porcentaje mayor que el anterior",
        "Mayor aumento (puntos)", "+14.50 (E001)", "Mayor disminución (puntos)", "-1.75 (E002)",
        "Distribución del nuevo porcentaje", "18-19", "Empleados no calculados (60)", "S1000",
        "OMITIDO NUMERO 0", "Ingresó después del período"})
    EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
  // The employees left out go on on the next page, the last of them too.
  std::string all = pdfText(pdf_);
  EXPECT_NE(all.find("(continuación)"), std::string::npos);
  EXPECT_NE(all.find("S1059"), std::string::npos);
  EXPECT_NE(all.find("Sin ingresos en el período"), std::string::npos);
  EXPECT_NE(pdfText(pdf_, static_cast<int>(pages))
                .find("Página " + std::to_string(pages) + " de " + std::to_string(pages)),
            std::string::npos);
}

// A run that printed nothing while it went (a web run) gets the same report
// from the details it kept.
TEST_F(ReportTest, ReportAfterTheRunFromKeptDetails) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing";
  RunResults kept;
  EXPECT_FALSE(writeReportAfterRun(r, kept, pdf_).ok());  // nothing kept
  kept.keepDetails = true;
  employee("E001");
  kept.calculated(r);
  employee("E002");
  kept.calculated(r);
  Status st = writeReportAfterRun(r, kept, pdf_);
  ASSERT_TRUE(st.ok()) << st.text;
  std::string text = pdfText(pdf_);
  // Without a history, the run's user prepared it: the others sign by hand.
  for (const char* expected : {"Página 1 de 2", "Página 2 de 2", "E001", "E002", "Totales",
                               "2 empleados", "246,913,580", "Resumen de la ejecución", "Firmas",
                               "Elaboró", "Revisó", "Aprobó", "02/07/2026"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(e.path().extension(), ".png") << e.path();  // no page pictures
}

TEST_F(ReportTest, FontReplacementReachesEveryText) {
  if (!havePdftotext()) GTEST_SKIP() << "pdftotext missing";
  r.SYF.SLCFONT = true;
  r.SYF.TYPEFACE = "Liberation Serif";
  r.SYF.FONTSIZE = 7;
  r.SYF.FONTSTYLE = 2;
  auto report = openReport(r, pdf_);
  employee("E001");
  report->printDetail(r);
  report->finish(r, {});
  report.reset();
  std::string cmd = "pdffonts '" + pdf_ + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string fonts;
  char buf[512];
  while (p && fgets(buf, sizeof buf, p.get())) fonts += buf;
  if (fonts.empty()) GTEST_SKIP() << "pdffonts missing";
  EXPECT_NE(fonts.find("Serif"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("LiberationSans"), std::string::npos) << fonts;
}

}  // namespace
}  // namespace srfs4
