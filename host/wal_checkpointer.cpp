#include "host/wal_checkpointer.h"

#include <sqlite3.h>

namespace srfs4 {

WalCheckpointer::WalCheckpointer(std::string path) : path_(std::move(path)) {}

WalCheckpointer::~WalCheckpointer() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void WalCheckpointer::ask() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    due_ = true;
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
  wake_.notify_one();
}

void WalCheckpointer::serve() {
  sqlite3* db = nullptr;
  // Its own handle: SQLite lets one connection copy the log while another
  // writes. One that cannot be opened copies nothing (the writer's own
  // checkpoint still does).
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(db);
    db = nullptr;
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || due_; });
      if (stopping_) break;
      due_ = false;
    }
    if (db != nullptr)
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  sqlite3_close_v2(db);
}

}  // namespace srfs4
