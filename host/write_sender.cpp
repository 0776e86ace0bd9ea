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
    job_.emplace(Job{std::move(task), {}});
    answers = job_->answers.get_future();
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
  wake_.notify_one();
  return answers;
}

void WriteSender::serve() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
      // A batch handed over is sent even when the run is closing: its
      // answers are awaited.
      if (!job_) return;
      job = std::move(*job_);
      job_.reset();
    }
    try {
      job.answers.set_value(job.work());
    } catch (...) {
      job.answers.set_exception(std::current_exception());
    }
  }
}

}  // namespace srfs4
