// The PDF files of many supports (see support_files.h).
#include "explain/support_files.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "explain/support_pdf.h"

namespace srfs4::app {

namespace {

// Supports waiting for each queue at most: a few per thread.
constexpr std::size_t kWaiting = 32;

// Threads for the supports' own PDFs: a few, as the machine has cores (one
// more draws the PDF with all of them).
std::size_t ownThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 8);
}

struct Item {
  std::size_t index = 0;
  std::shared_ptr<const Support> support;
  std::string file, who;
};

}  // namespace

struct SupportFiles::State {
  Lang lang = Lang::english();
  bool eachOwn = false;
  std::optional<SupportPdfWriter> all;

  // Cairo 1.16 shares one glyph cache among threads and can deadlock two of
  // them drawing text at once: the PDFs of these threads are drawn in turn
  // (each writer holds it for each piece of Cairo work), while their files
  // are synced to the disk and renamed side by side.
  DrawingTurn ownTurn;
  DrawingTurn* turn = &ownTurn;

  std::mutex m;
  std::condition_variable more, room;
  std::deque<Item> forAll, forOwn;
  bool ended = false;
  std::size_t added = 0;
  std::vector<std::optional<std::string>> own;  // by index: the file, or nullopt
  std::vector<std::string> ownFailure;          // by index: "who: why" ("" none)
  std::string allFailure;                       // the combined PDF stopped early
  std::vector<std::thread> threads;

  // The PDF with all of them: the supports in the order they came.
  void drawAll() {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(m);
        more.wait(lock, [&] { return !forAll.empty() || ended; });
        if (forAll.empty()) return;
        item = std::move(forAll.front());
        forAll.pop_front();
      }
      room.notify_all();
      try {
        all->add(*item.support);
      } catch (const std::exception& e) {
        std::lock_guard lock(m);
        if (allFailure.empty()) allFailure = e.what();
      }
    }
  }

  // The supports' own PDFs, any of them as it comes.
  void drawOwn() {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(m);
        more.wait(lock, [&] { return !forOwn.empty() || ended; });
        if (forOwn.empty()) return;
        item = std::move(forOwn.front());
        forOwn.pop_front();
      }
      room.notify_all();
      Status st;
      try {
        SupportPdfWriter pdf(item.file, lang, *turn);
        pdf.add(*item.support);
        pdf.close();
        st = pdf.finish();
      } catch (const std::exception& e) {
        st = Status::error(e.what());
      }
      std::lock_guard lock(m);
      if (st.ok())
        own[item.index] = item.file;
      else
        ownFailure[item.index] = item.who + ": " + st.text;
    }
  }
};

SupportFiles::SupportFiles(std::string combined, bool eachOwn, const Lang& lang,
                           DrawingTurn* turn)
    : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.lang = lang;
  s.eachOwn = eachOwn;
  if (turn != nullptr) s.turn = turn;
  s.all.emplace(std::move(combined), lang, *s.turn);
  s.threads.emplace_back([&s] { s.drawAll(); });
  if (eachOwn)
    for (std::size_t i = 0; i < ownThreads(); ++i) s.threads.emplace_back([&s] { s.drawOwn(); });
}

SupportFiles::~SupportFiles() {
  if (!s_->threads.empty()) finish(true);
}

void SupportFiles::add(Support support, std::string ownFile, std::string who) {
  State& s = *s_;
  auto shared = std::make_shared<const Support>(std::move(support));
  std::unique_lock lock(s.m);
  s.room.wait(lock, [&] {
    return s.forAll.size() < kWaiting && (!s.eachOwn || s.forOwn.size() < kWaiting);
  });
  const std::size_t index = s.added++;
  s.forAll.push_back({index, shared, {}, who});
  if (s.eachOwn) {
    s.own.emplace_back();
    s.ownFailure.emplace_back();
    s.forOwn.push_back({index, std::move(shared), std::move(ownFile), std::move(who)});
  }
  lock.unlock();
  s.more.notify_all();
}

SupportFiles::Result SupportFiles::finish(bool discard) {
  State& s = *s_;
  {
    std::lock_guard lock(s.m);
    s.ended = true;
  }
  s.more.notify_all();
  for (std::thread& t : s.threads) t.join();
  s.threads.clear();
  Result out;
  for (std::size_t i = 0; i < s.own.size(); ++i) {
    if (s.own[i]) out.files.push_back(*s.own[i]);
    if (!s.ownFailure[i].empty()) out.failed.push_back(s.ownFailure[i]);
  }
  // The writer removes its temporary file when it is not finished.
  if (discard) {
    s.all.reset();
    out.combined = Status::error("discarded");
    return out;
  }
  out.combined = s.allFailure.empty() ? s.all->finish() : Status::error(s.allFailure);
  s.all.reset();
  return out;
}

}  // namespace srfs4::app
