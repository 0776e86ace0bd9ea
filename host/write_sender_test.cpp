// The thread that sends a run's batches: each batch reaches the connection
// whole and in the order handed over (also while one is on its way), off the caller's thread; a
// failure of the connection comes back to the caller; a sender let go while a batch is on its way
// finishes that batch first.
#include "host/write_sender.h"

#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "tests/fixture.h"

namespace srfs4 {
namespace {

// A connection that records the batches it is given and the thread they
// come on; a batch whose first statement is "THROW" fails with an exception.
class RecordingConnection : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;
  std::vector<std::vector<std::string>> batches;
  std::vector<std::thread::id> threads;
  std::chrono::milliseconds delay{0};

  std::vector<WriteResult> executeBatch(const std::vector<Write>& writes) override {
    std::this_thread::sleep_for(delay);
    if (!writes.empty() && writes.front().sql == "THROW")
      throw std::runtime_error("the connection broke");
    batches.emplace_back();
    for (const Write& w : writes) batches.back().push_back(w.sql);
    threads.push_back(std::this_thread::get_id());
    return std::vector<WriteResult>(writes.size(), {Status::success(), 1});
  }
};

std::vector<Write> batchOf(std::initializer_list<const char*> statements) {
  std::vector<Write> writes;
  for (const char* sql : statements) writes.push_back(Write{sql, {}, false});
  return writes;
}

TEST(WriteSender, SendsEachBatchWholeInOrderOffTheCallersThread) {
  testing::Fixture fx;
  RecordingConnection db(fx.db());
  std::vector<std::vector<Write>> batches = {batchOf({"A1", "A2"}), batchOf({"B1"}),
                                             batchOf({"C1", "C2", "C3"})};
  db.delay = std::chrono::milliseconds(5);
  {
    WriteSender sender;
    // Handed over before the first is done: they wait their turn.
    std::vector<std::future<WriteSender::Answers>> answers;
    for (const auto& batch : batches) answers.push_back(sender.send(db, batch));
    for (std::size_t i = 0; i < batches.size(); ++i)
      EXPECT_EQ(answers[i].get().size(), batches[i].size());
  }
  ASSERT_EQ(db.batches.size(), 3u);
  EXPECT_EQ(db.batches[0], (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(db.batches[1], (std::vector<std::string>{"B1"}));
  EXPECT_EQ(db.batches[2], (std::vector<std::string>{"C1", "C2", "C3"}));
  for (std::thread::id t : db.threads) {
    EXPECT_NE(t, std::this_thread::get_id());
    EXPECT_EQ(t, db.threads.front()) << "one thread for the whole run";
  }
}

TEST(WriteSender, AFailureOfTheConnectionReachesTheCaller) {
  testing::Fixture fx;
  RecordingConnection db(fx.db());
  WriteSender sender;
  const std::vector<Write> broken = batchOf({"THROW"});
  EXPECT_THROW(sender.send(db, broken).get(), std::runtime_error);
  // The thread goes on with the next batch.
  const std::vector<Write> next = batchOf({"D1"});
  EXPECT_EQ(sender.send(db, next).get().size(), 1u);
}

TEST(WriteSender, ABatchOnItsWayIsFinishedBeforeTheSenderGoes) {
  testing::Fixture fx;
  RecordingConnection db(fx.db());
  db.delay = std::chrono::milliseconds(50);
  const std::vector<Write> batch = batchOf({"E1"});
  std::future<std::vector<WriteResult>> answers;
  {
    WriteSender sender;
    answers = sender.send(db, batch);
  }
  ASSERT_EQ(db.batches.size(), 1u);
  EXPECT_EQ(answers.get().size(), 1u);
}

}  // namespace
}  // namespace srfs4
