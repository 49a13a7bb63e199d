#include "framework/core/runtime.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(Runtime, BlockedTasksDoNotHoldUpOthers) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> ran;
  Runtime runtime(1);
  // More blocked tasks than core threads.
  for (int i = 0; i < 4; ++i)
    runtime.spawn([released] { released.wait(); });
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.set_value();
}

TEST(Runtime, TimersFireUnlessCancelledOrDropped) {
  std::promise<void> fired;
  std::atomic<int> cancelled_runs{0};
  std::promise<void> later;
  Runtime runtime;
  auto kept = runtime.after(std::chrono::milliseconds(1), [&] { fired.set_value(); });
  EXPECT_EQ(fired.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

  auto cancelled = runtime.after(std::chrono::milliseconds(1), [&] { ++cancelled_runs; });
  cancelled->cancel();
  // A timer armed after the cancelled one fires; by then the cancelled one would have too.
  auto marker = runtime.after(std::chrono::milliseconds(20), [&] { later.set_value(); });
  later.get_future().wait();
  EXPECT_EQ(cancelled_runs.load(), 0);
}

TEST(Runtime, RepeatingTimerRunsUntilCancelled) {
  std::atomic<int> runs{0};
  std::promise<void> three;
  Runtime runtime;
  auto timer = runtime.every(std::chrono::milliseconds(1), [&] {
    if (++runs == 3)
      three.set_value();
  });
  EXPECT_EQ(three.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  timer->cancel();
}

} // namespace
} // namespace fw
