// Copies an SQLite database's write-ahead log back into the database file on
// a thread and a handle of its own, while the connection that wrote it goes
// on writing (host/sqlite_connection.cpp). A commit then does not wait for
// the copy and the file's sync; a traced run commits a hundred megabytes of
// log lines. Internal to host/.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace srfs4 {

class WalCheckpointer {
 public:
  explicit WalCheckpointer(std::string path);
  ~WalCheckpointer();  // a copy under way is finished first
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // A copy is due: the thread makes one (several asks while it copies make
  // one more, not several). It never waits for readers or writers, so it may
  // copy only part of the log; the writer's own checkpoint bounds the log.
  void ask();

 private:
  void serve();

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: started after the members it uses, joined first
};

}  // namespace srfs4
