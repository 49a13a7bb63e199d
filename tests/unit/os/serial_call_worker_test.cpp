// Calls to a service that may never answer: answered in order on the worker's thread, given up
// at the caller's limit, and never run once given up before they started.
#include "framework/os/serial_call_worker.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace fw::os {
namespace {

using namespace std::chrono_literals;
// Long enough that an answering call always makes it.
constexpr auto kAnswers = 30s;
// For calls the test holds: whatever the limit, they cannot answer in time.
constexpr auto kGivesUp = 30ms;
// For a held call that must be under way before its caller gives up: an idle worker takes a call
// in microseconds.
constexpr auto kGivesUpUnderWay = 1s;

// A call that stays under way until the test releases it.
class HeldCall {
public:
  std::function<int()> body(int value) {
    return [this, value, released = released_] {
      started_.set_value();
      released.wait();
      return value;
    };
  }
  [[nodiscard]] bool started() { return started_future_.wait_for(kAnswers) == std::future_status::ready; }
  void release() { release_.set_value(); }

private:
  std::promise<void> started_;
  std::future<void> started_future_ = started_.get_future();
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

TEST(SerialCallWorker, AnswersEachCallOnItsOwnThreadInOrder) {
  SerialCallWorker worker("fw-test-calls");
  std::vector<int> order;
  std::thread::id ran_on;
  for (int value : {1, 2, 3}) {
    auto answer = worker.answer<int>(
        [&order, &ran_on, value] {
          order.push_back(value);
          ran_on = std::this_thread::get_id();
          return value * 10;
        },
        kAnswers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, value * 10);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(SerialCallWorker, AStuckCallIsGivenUpAndTheCallsBehindItAreNeverRun) {
  SerialCallWorker worker("fw-test-calls");
  ASSERT_EQ(worker.answer<int>([] { return 0; }, kAnswers), 0); // the worker is up and idle
  HeldCall held;
  bool gave_up = false;
  auto stuck = std::async(std::launch::async, [&] {
    return worker.answer<int>(held.body(1), kGivesUpUnderWay, [&] { gave_up = true; });
  });
  ASSERT_TRUE(held.started());
  bool behind_ran = false;
  EXPECT_FALSE(worker.answer<int>(
      [&] {
        behind_ran = true;
        return 2;
      },
      kGivesUp));
  EXPECT_FALSE(stuck.get());
  EXPECT_TRUE(gave_up);
  // Once the stuck call returns the worker serves again; the given-up call stays unrun.
  held.release();
  EXPECT_EQ(worker.answer<int>([] { return 3; }, kAnswers), 3);
  EXPECT_FALSE(behind_ran);
}

TEST(SerialCallWorker, GoingAwayNeverWaitsForACallUnderWay) {
  HeldCall held;
  {
    SerialCallWorker worker("fw-test-calls");
    auto stuck = std::async(std::launch::async,
                            [&] { return worker.answer<int>(held.body(1), kGivesUpUnderWay); });
    ASSERT_TRUE(held.started());
    EXPECT_FALSE(stuck.get());
  }
  // The call returns after its worker went; it writes only into what it owns.
  held.release();
}

} // namespace
} // namespace fw::os
