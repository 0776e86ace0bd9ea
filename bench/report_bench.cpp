// The report's drawing timed alone, over generated details (as many as the
// run calculates of a 100,000-employee company by default): the PDF without
// pictures, as a web run draws it, then the PDF with a picture per page, as
// a run at the terminal draws it, with each number of picture writers asked.
//
//   build/srfs4_report_bench [EMPLOYEES] [JOBS,JOBS...]
//   build/srfs4_report_bench 98512 1,4,8
//
// The files go to a temporary folder, removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "run/report.h"
#include "run/report_content.h"

namespace {

using namespace srfs4;

DetailTexts generated(int i) {
  DetailTexts d;
  char text[64];
  std::snprintf(text, sizeof text, "G%08d", i);
  d[kEmpleado] = text;
  d[kNombre] = "APELLIDO" + std::to_string(i % 977) + " NOMBRE" + std::to_string(i % 131);
  d[2] = "2";
  d[3] = "2";
  std::snprintf(text, sizeof text, "%d.%02d", i % 20, i % 100);
  d[kRfteAnt] = text;
  std::snprintf(text, sizeof text, "%d.%02d", (i * 7) % 20, (i * 3) % 100);
  d[kRfteAct] = text;
  for (std::size_t f = 6; f < kDetailFields; ++f) {
    std::snprintf(text, sizeof text, "%d,%03d,%03d", static_cast<int>((i * f) % 90 + 1),
                  static_cast<int>((i * 31 + f) % 1000), static_cast<int>((i * 17 + f) % 1000));
    d[f] = text;
  }
  d[kFechaAntiguedad] = "15.03.2020";
  d[22] = "12.00";
  return d;
}

double secondsOf(const ReportInput& in, const std::string& dir, bool pictures, int* pages) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> written;
  Status st = drawReport(in, dir + "/report.pdf", pictures ? dir + "/report" : "", &written, pages);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!st.ok()) {
    std::fprintf(stderr, "report_bench: %s\n", st.text.c_str());
    std::exit(1);
  }
  std::error_code ec;
  for (const std::string& p : written) std::filesystem::remove(p, ec);
  std::filesystem::remove(dir + "/report.pdf", ec);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int employees = argc > 1 ? std::atoi(argv[1]) : 98512;
  std::vector<int> jobs;
  std::stringstream list(argc > 2 ? argv[2] : "1,4,8");
  for (std::string item; std::getline(list, item, ',');) jobs.push_back(std::atoi(item.c_str()));
  if (employees < 0 || jobs.empty()) {
    std::fprintf(stderr, "usage: srfs4_report_bench [EMPLOYEES] [JOBS,JOBS...]\n");
    return 2;
  }
  char pattern[] = "/tmp/srfs4-report-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("report_bench: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;

  ReportDetails details;
  for (int i = 0; i < employees; ++i) details.add(generated(i));
  ReportInput in;
  in.header = {"EMPRESA GENERADA S.A.S.", "04.01.2027", "01.06.2025", "31.05.2026", "root",
               "13.05.09", "52,374.00", "2026", true};
  in.details = &details;
  in.changes = details.changes().rows();
  in.titleFont.points = 9;
  in.titleFont.bold = true;

  int pages = 0;
  const double pdf = secondsOf(in, dir, false, &pages);
  std::printf("%d employees, %d pages; machine cores %u\n", employees, pages,
              std::thread::hardware_concurrency());
  std::printf("PDF alone (a web run's report): %.2f s\n", pdf);
  std::printf("%6s %10s %8s\n", "jobs", "seconds", "x jobs 1");
  double first = 0;
  for (int j : jobs) {
    in.jobs = j;
    const double s = secondsOf(in, dir, true, &pages);
    if (first == 0) first = s;
    std::printf("%6d %10.2f %8.2f\n", reportJobs(j), s, first / s);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
