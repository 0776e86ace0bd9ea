// The turn at Cairo's text. Cairo 1.16 keeps the glyphs of every font of the
// process in one cache, and two threads drawing or measuring text at once can
// deadlock inside it once that cache is full. Whoever owns the threads of a
// process (the server, or a command for itself) owns one turn and hands it
// to every drawer, which holds it around each piece of Cairo work (a page,
// a band, finishing or destroying a surface) and never around file syncs or
// a whole long document, so that the others draw in between.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>

namespace srfs4 {

class DrawingTurn {
 public:
  DrawingTurn() = default;
  DrawingTurn(const DrawingTurn&) = delete;
  DrawingTurn& operator=(const DrawingTurn&) = delete;

  // BasicLockable, for std::lock_guard.
  void lock() {
    m_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    taken_.fetch_add(1, std::memory_order_relaxed);
  }
  void unlock() {
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    m_.unlock();
  }

  // Whether the calling thread holds the turn.
  bool ownedHere() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  // Said by a drawer as its Cairo work starts: counts the work begun
  // without the turn (none, unless a drawer forgot to take it).
  void noteDrawing() const {
    if (!ownedHere()) outside_.fetch_add(1, std::memory_order_relaxed);
  }

  std::size_t timesTaken() const { return taken_.load(std::memory_order_relaxed); }
  std::size_t drawnOutside() const { return outside_.load(std::memory_order_relaxed); }

 private:
  std::mutex m_;
  std::atomic<std::thread::id> owner_{};
  std::atomic<std::size_t> taken_{0};
  mutable std::atomic<std::size_t> outside_{0};
};

// The turn given, or `own` when none was (a command, a test).
inline DrawingTurn& turnOr(DrawingTurn* given, DrawingTurn& own) {
  return given != nullptr ? *given : own;
}

}  // namespace srfs4
