/*
 * Runs batches of writes one at a time on a thread started by the first send. send queues a job
 * under the mutex and returns its future; serve takes jobs from the front and runs them unlocked,
 * passing the result or the exception through the promise. The destructor lets the queue drain
 * before it joins.
 */
#include "host/write_sender.h"

#include <exception>

namespace srfs4 {

WriteSender::~WriteSender() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::future<WriteSender::Answers> WriteSender::send(Connection& db,
                                                    const std::vector<Write>& writes) {
  return send([&db, &writes] { return db.executeBatch(writes); });
}

std::future<WriteSender::Answers> WriteSender::send(std::function<Answers()> task) {
  std::future<Answers> answers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{std::move(task), {}});
    // Taken under the lock, since serve may move the job out once it is released.
    answers = jobs_.back().answers.get_future();
  }
  // thread_ is tested and set outside the mutex, so calls to send must not overlap.
  if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
  wake_.notify_one();
  return answers;
}

void WriteSender::serve() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // A batch handed over is sent even when the run is closing: its
      // answers are awaited.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job.answers.set_value(job.work());
    } catch (...) {
      job.answers.set_exception(std::current_exception());
    }
  }
}

}  // namespace srfs4
