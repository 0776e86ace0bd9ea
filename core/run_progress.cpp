/*
 * Passes a run's state between threads: atomics hold the numbers, a mutex guards the two texts.
 * enter() stores the phase last and read() loads it first, so a phase once seen brings what was
 * published before it. The other values may be newer than that phase.
 */
#include "core/run_progress.h"

namespace srfs4 {

void RunProgress::line(std::string_view text) {
  // A text shorter than the prefix gives a shorter substr and compares unequal.
  const bool employee = text.substr(0, kEmployeeLine.size()) == kEmployeeLine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    line_.assign(text);
  }
  if (employee) {
    employees_.fetch_add(1, std::memory_order_relaxed);
    if (phase_.load(std::memory_order_relaxed) < static_cast<int>(Phase::Employees))
      enter(Phase::Employees);
  }
}

void RunProgress::enter(Phase phase) {
  const int p = static_cast<int>(phase);
  // Entering the current phase again returns here too, so its steps are kept.
  if (p <= phase_.load(std::memory_order_relaxed)) return;
  stepTotal_.store(0, std::memory_order_relaxed);
  stepDone_.store(0, std::memory_order_relaxed);
  phase_.store(p, std::memory_order_release);
}

void RunProgress::step(long done, long total) {
  stepTotal_.store(total, std::memory_order_relaxed);
  stepDone_.store(done, std::memory_order_relaxed);
}

void RunProgress::exportComplete(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  exportPath_ = path;
}

void RunProgress::begin() {
  started_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

RunProgress::Snapshot RunProgress::read() const {
  Snapshot s;
  s.phase = static_cast<Phase>(phase_.load(std::memory_order_acquire));
  s.employees = employees_.load(std::memory_order_relaxed);
  s.stepTotal = stepTotal_.load(std::memory_order_relaxed);
  s.stepDone = stepDone_.load(std::memory_order_relaxed);
  // The two loads may fall between the stores of step() or enter(); 1500 of 1200 reads as 1200.
  if (s.stepDone > s.stepTotal) s.stepDone = s.stepTotal;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s.line = line_;
    s.exportPath = exportPath_;
  }
  const Clock::duration since(Clock::now().time_since_epoch().count() -
                              started_.load(std::memory_order_relaxed));
  s.elapsedMs =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  return s;
}

}  // namespace srfs4
