#include "framework/core/runtime.h"
#include "framework/os/thread_stop.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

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

TEST(Runtime, BlockingWorkGetsAThreadUpToTheBoundAndQueuesBeyondIt) {
  constexpr int kMaxThreads = 4;
  Runtime runtime(1, kMaxThreads);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::mutex mutex;
  std::set<std::thread::id> threads;
  auto note_thread = [&] {
    std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
  };

  // Up to the bound, every blocked task has a thread of its own: all of them get to run.
  std::latch all_blocked(kMaxThreads);
  for (int i = 0; i < kMaxThreads; ++i)
    runtime.spawn([&, released] {
      note_thread();
      all_blocked.count_down();
      released.wait();
    });
  all_blocked.wait();

  // Beyond it, work waits for a free worker instead of starting more threads.
  constexpr int kQueued = 8;
  std::latch queued_done(kQueued);
  for (int i = 0; i < kQueued; ++i)
    runtime.spawn([&] {
      note_thread();
      queued_done.count_down();
    });
  release.set_value();
  queued_done.wait();
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(kMaxThreads));
}

// Calls back into the pool from its destructor, as an owner going away may.
struct SpawnsWhenDestroyed {
  Runtime& runtime;
  std::promise<void>& destroyed;
  ~SpawnsWhenDestroyed() {
    runtime.spawn([] {});
    destroyed.set_value();
  }
};

TEST(Runtime, TasksAreDestroyedOutsideThePoolLock) {
  Runtime runtime(1, 1);
  // After running.
  std::promise<void> after_run;
  auto after_run_done = after_run.get_future();
  runtime.spawn([guard = std::make_shared<SpawnsWhenDestroyed>(runtime, after_run)] {});
  EXPECT_EQ(after_run_done.wait_for(std::chrono::seconds(10)), std::future_status::ready);

  // Dropped unstarted at shutdown: the only worker is busy, so the second task is queued.
  std::promise<void> release;
  std::promise<void> busy;
  runtime.spawn([&, released = release.get_future().share()] {
    busy.set_value();
    released.wait();
  });
  busy.get_future().wait();
  std::promise<void> dropped;
  auto dropped_done = dropped.get_future();
  runtime.spawn([guard = std::make_shared<SpawnsWhenDestroyed>(runtime, dropped)] {});
  // The busy task ignores the stop; no need to wait for it here.
  EXPECT_EQ(runtime.shutdown(std::chrono::milliseconds(0)), Runtime::Drained::No);
  EXPECT_EQ(dropped_done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.set_value();
}

// Counts the workers whose thread has ended: its thread-local objects are destroyed at exit.
std::atomic<int> g_threads_ended{0};
struct CountsThreadEnd {
  bool armed = false;
  ~CountsThreadEnd() {
    if (armed)
      ++g_threads_ended;
  }
};
thread_local CountsThreadEnd t_thread_end;

TEST(Runtime, ShutdownStopsRunningTasksAndJoinsTheirWorkers) {
  g_threads_ended = 0;
  constexpr int kTasks = 3;
  std::atomic<int> stopped{0};
  std::latch running(kTasks);
  Runtime runtime(1, kTasks);
  for (int i = 0; i < kTasks; ++i)
    runtime.spawn([&] {
      t_thread_end.armed = true;
      running.count_down();
      // As a transfer waiting on a silent server does.
      while (!os::stop_requested_for_this_thread())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++stopped;
    });
  running.wait();
  std::atomic<bool> queued_ran{false};
  runtime.spawn([&] { queued_ran = true; });

  EXPECT_EQ(runtime.shutdown(std::chrono::seconds(60)), Runtime::Drained::Yes);
  EXPECT_EQ(stopped.load(), kTasks);
  // Joined, not left to end some time later.
  EXPECT_EQ(g_threads_ended.load(), kTasks);
  EXPECT_FALSE(queued_ran.load()) << "work that had not started ran after the shutdown";
  // No work is taken any more.
  runtime.spawn([&] { queued_ran = true; });
  EXPECT_EQ(runtime.shutdown(), Runtime::Drained::Yes);
  EXPECT_FALSE(queued_ran.load());
}

TEST(Runtime, ShutdownGivesUpAtItsDeadlineOnATaskThatDoesNotStop) {
  std::promise<void> release;
  std::latch running(1);
  Runtime runtime(1);
  runtime.spawn([&running, released = release.get_future().share()] {
    running.count_down();
    released.wait();
  });
  running.wait();
  EXPECT_EQ(runtime.shutdown(std::chrono::milliseconds(10)), Runtime::Drained::No);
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
