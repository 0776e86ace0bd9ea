// Ctrl-C and SIGTERM during a command that talks to a database: the
// database is told to stop what it runs (a PostgreSQL server would otherwise
// go on with a runaway filter after the program is gone), then the program
// ends as the signal asks. What the run committed stays committed; its open
// transaction is rolled back by the database when the connection goes.
//
// No signal handler runs: the two signals are blocked in every thread and a
// thread of the watch takes them with sigwait, so nothing is shared with a
// handler and no global state is needed. Create the watch before any other
// thread (threads inherit the blocked signals).
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "i18n/lang.h"

namespace srfs4::app {

class InterruptWatch {
 public:
  // `onInterrupt` runs on the watch's thread when a signal comes, before
  // the program ends (it must be safe to call while the command runs: a
  // connection's interrupt()).
  // `lang`: of the line said when the signal comes.
  explicit InterruptWatch(std::function<void()> onInterrupt, const Lang& lang = Lang::english());
  // Stops watching; a signal that came meanwhile then takes its usual effect.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  void watch();

  std::function<void()> onInterrupt_;
  std::string line_;  // made before any signal: the watching thread only writes it
  sigset_t watched_{};
  sigset_t previous_{};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace srfs4::app
