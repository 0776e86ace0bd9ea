// The watch of Ctrl-C and SIGTERM: sigwait on a thread of its own.
#include "cli/interrupt_watch.h"

#include <unistd.h>

#include <cstring>

namespace srfs4::app {

namespace {

// The watch's own wake-up at its end (blocked and waited for like the others).
constexpr int kWakeSignal = SIGUSR2;

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt, const Lang& lang)
    : onInterrupt_(std::move(onInterrupt)),
      line_("srfs4: " +
            tr(lang,
               "interrupted; the database is told to stop. The employees saved before stay "
               "saved, the others are unchanged") +
            "\n") {
  sigemptyset(&watched_);
  sigaddset(&watched_, SIGINT);
  sigaddset(&watched_, SIGTERM);
  sigaddset(&watched_, kWakeSignal);
  pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
  thread_ = std::thread([this] { watch(); });
}

InterruptWatch::~InterruptWatch() {
  done_ = true;
  pthread_kill(thread_.native_handle(), kWakeSignal);
  thread_.join();
  // A pending wake-up is taken here, so that it never reaches the program.
  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, kWakeSignal);
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, kWakeSignal) == 1) {
    int sig = 0;
    sigwait(&wake, &sig);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void InterruptWatch::watch() {
  for (;;) {
    int sig = 0;
    if (sigwait(&watched_, &sig) != 0) continue;
    if (sig == kWakeSignal) {
      if (done_) return;
      continue;
    }
    ssize_t ignored = ::write(STDERR_FILENO, line_.data(), line_.size());
    (void)ignored;
    if (onInterrupt_) onInterrupt_();
    // The signal's own effect: the program ends as it would have.
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::raise(sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    return;
  }
}

}  // namespace srfs4::app
