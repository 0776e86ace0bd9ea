// The thread that sends a run's batches of writes while the run goes on
// calculating (see host/write_queue.cpp). One thread for the whole run,
// started on first use: a thread started for every batch can wait a
// millisecond or more to be scheduled, which is what a batch takes to send.
// Internal to host/.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "host/connection.h"

namespace srfs4 {

class WriteSender {
 public:
  WriteSender() = default;
  ~WriteSender();
  WriteSender(const WriteSender&) = delete;
  WriteSender& operator=(const WriteSender&) = delete;

  using Answers = std::vector<WriteResult>;

  // Runs db.executeBatch(writes) on the sending thread; `writes` and `db`
  // must stay as they are until the answers are taken. Jobs run one after
  // the other in the order they were sent.
  std::future<Answers> send(Connection& db, const std::vector<Write>& writes);
  // Runs `task` (a commit, say) on the sending thread, under the same rule.
  std::future<Answers> send(std::function<Answers()> task);

 private:
  struct Job {
    std::function<Answers()> work;
    std::promise<Answers> answers;
  };
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: started after the members it uses, joined first
};

}  // namespace srfs4
