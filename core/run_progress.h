// How far a run has got, for a watcher on another thread (the page of
// srfs4 serve): the run's thread publishes, any thread reads. Publishing
// costs an atomic store or a short uncontended lock, never a database write,
// so the run goes as fast watched as not.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace srfs4 {

class RunProgress {
 public:
  // What the run is doing, in the order a run goes through them.
  enum class Phase {
    Starting,   // settings, set-up check, selection
    Employees,  // the employee pass, its last results committed, the export file closed
    Workbook,   // the workbook written from the export file
    Report,     // the report drawn from the run's details
    History,    // the run's end and summary recorded in the history
  };

  // A progress line of the procedure; one that begins an employee counts it.
  void line(std::string_view text);
  // The run enters a phase (never goes back): its steps start again at 0.
  void enter(Phase phase);
  // `done` of `total` steps of the phase (rows written, pages drawn).
  void step(long done, long total);
  // The export file stands complete under its name: its rows may be read
  // while the run makes its other files.
  void exportComplete(const std::string& path);

  struct Snapshot {
    long employees = 0;  // employees begun
    std::string line;    // the last progress line
    Phase phase = Phase::Starting;
    long stepDone = 0, stepTotal = 0;  // 0 of 0: the phase has no steps to count
    std::string exportPath;            // "" until the export file is complete
    long elapsedMs = 0;                // milliseconds since the run began
  };
  Snapshot read() const;

  // The run starts now: its time is counted from here.
  void begin();

  // The text of a progress line that begins an employee.
  static constexpr std::string_view kEmployeeLine = " Procesando el Empleado ";

 private:
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::rep> started_{Clock::now().time_since_epoch().count()};
  std::atomic<long> employees_{0};
  std::atomic<int> phase_{0};
  std::atomic<long> stepDone_{0}, stepTotal_{0};
  mutable std::mutex mutex_;  // the texts
  std::string line_, exportPath_;
};

}  // namespace srfs4
