// The progress a run publishes for a watcher on another thread.
#include "core/run_progress.h"

#include <gtest/gtest.h>
#include <thread>

namespace srfs4 {
namespace {

using Phase = RunProgress::Phase;

TEST(RunProgress, CountsTheEmployeesBegunAndGoesOnlyForward) {
  RunProgress p;
  RunProgress::Snapshot s = p.read();
  EXPECT_EQ(s.phase, Phase::Starting);
  EXPECT_EQ(s.employees, 0);
  EXPECT_EQ(s.exportPath, "");

  // The start line is shown but counts nobody; each employee line counts one.
  p.line("  iniciando SRFS4 syf:tmpfile out/SRFS4web.txt");
  EXPECT_EQ(p.read().employees, 0);
  EXPECT_EQ(p.read().phase, Phase::Starting);
  EXPECT_EQ(p.read().line, "  iniciando SRFS4 syf:tmpfile out/SRFS4web.txt");
  p.line(" Procesando el Empleado E0001");
  p.line(" Procesando el Empleado E0002");
  p.line(" Procesando el Empleado");  // not the employee line: it ends before the code
  s = p.read();
  EXPECT_EQ(s.employees, 2);
  EXPECT_EQ(s.phase, Phase::Employees);
  EXPECT_EQ(s.line, " Procesando el Empleado");

  // A phase starts its steps at nought; steps never read past their total.
  p.enter(Phase::Workbook);
  p.step(500, 1200);
  EXPECT_EQ(p.read().stepDone, 500);
  EXPECT_EQ(p.read().stepTotal, 1200);
  p.step(1500, 1200);
  EXPECT_EQ(p.read().stepDone, 1200);
  p.enter(Phase::Report);
  s = p.read();
  EXPECT_EQ(s.phase, Phase::Report);
  EXPECT_EQ(s.stepDone, 0);
  EXPECT_EQ(s.stepTotal, 0);

  // Going back is ignored, and so is an employee line after the pass.
  p.step(3, 40);
  p.enter(Phase::Workbook);
  p.line(" Procesando el Empleado E0003");
  s = p.read();
  EXPECT_EQ(s.phase, Phase::Report);
  EXPECT_EQ(s.stepDone, 3);
  EXPECT_EQ(s.employees, 3);
}

// The run's thread publishes while another reads: every snapshot tells a
// story that only goes forward, and the export file is known before the
// workbook is begun (the order the run publishes them in).
TEST(RunProgress, AWatcherOnAnotherThreadSeesItGoForward) {
  constexpr long kEmployees = 20000, kPages = 300;
  RunProgress p;
  std::thread run([&]() {
    for (long i = 0; i < kEmployees; ++i) p.line(" Procesando el Empleado E" + std::to_string(i));
    p.exportComplete("out/SRFS4web.txt");
    p.enter(Phase::Workbook);
    for (long i = 1; i <= kEmployees; ++i) p.step(i, kEmployees);
    p.enter(Phase::Report);
    for (long i = 1; i <= kPages; ++i) p.step(i, kPages);
    p.enter(Phase::History);
  });
  RunProgress::Snapshot last;
  for (;;) {
    const RunProgress::Snapshot s = p.read();
    ASSERT_GE(s.employees, last.employees);
    ASSERT_GE(static_cast<int>(s.phase), static_cast<int>(last.phase));
    ASSERT_LE(s.stepDone, s.stepTotal);
    if (s.phase >= Phase::Workbook) {
      ASSERT_EQ(s.employees, kEmployees);
      ASSERT_EQ(s.exportPath, "out/SRFS4web.txt");
    }
    if (s.phase == Phase::Employees) {
      ASSERT_EQ(s.line.rfind(" Procesando el Empleado E", 0), 0u);
    }
    last = s;
    if (s.phase == Phase::History) break;
  }
  run.join();
}

}  // namespace
}  // namespace srfs4
