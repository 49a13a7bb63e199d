#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace fw {

// The async run time: tasks on worker threads and timers.
//
// Tasks may block on I/O (HTTP, credential store, files). The pool grows a thread whenever every
// worker is busy, up to `max_threads`, so a task that waits on a server which never answers
// cannot hold up other tasks until that many are blocked at once; beyond it, work waits in the
// queue for the next free worker. Idle workers above the core size retire after a while. Timers
// run on a dedicated asio thread and hand their callback to the pool.
//
// Tasks are destroyed outside the pool's lock, so a task's captures may call back into the
// Runtime (spawn another task, arm a timer) from their destructors.
//
// Ending: `shutdown` stops taking work, drops what has not started, stops the timers and asks
// the running tasks to stop: each task runs under the pool's stop token
// (framework/os/thread_stop.h), so HTTP transfers end within about a second. It then joins the
// workers, waiting no longer than its deadline. Tasks should hold a WeakAppHandle rather than an
// AppHandle while they wait to run, so that the application is not kept alive by work that will
// never start.
//
// Thread-safe: every method may be called from any thread.
class Runtime {
public:
  // Enough for every blocking operation the program runs at once (probes, downloads, credential
  // calls), small enough that a flood of work cannot exhaust the process's threads.
  static constexpr std::size_t kDefaultMaxThreads = 64;

  // `max_threads` is raised to `core_threads` (and to 1) when smaller.
  explicit Runtime(std::size_t core_threads = 2, std::size_t max_threads = kDefaultMaxThreads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a worker thread, or queues it while `max_threads` workers are busy; never
  // waits.
  void spawn(std::function<void()> task);

  class Timer;
  // Runs `task` on a worker after `delay`, unless the returned timer is cancelled or destroyed
  // first. Keep the handle while the timer should stay armed.
  [[nodiscard]] std::shared_ptr<Timer> after(std::chrono::milliseconds delay,
                                             std::function<void()> task);
  // Runs `task` every `period` (first run after one period) until the timer is cancelled.
  [[nodiscard]] std::shared_ptr<Timer> every(std::chrono::milliseconds period,
                                             std::function<void()> task);

  // How long `shutdown` waits for running tasks by default: longer than a cancelled transfer
  // takes to notice, short enough that ending the program never seems to hang.
  static constexpr std::chrono::milliseconds kShutdownDeadline{5000};

  enum class Drained { Yes, No };
  // Stops accepting work, drops work not yet started, stops the timers, asks the running tasks
  // to stop and joins every worker that ends within `deadline`. Blocks the caller that long at
  // most. Answers No when a task was still running at the deadline: its worker is then left to
  // finish on its own (it keeps the pool's state alive). Later calls answer at once. Never call
  // it from one of this pool's tasks.
  Drained shutdown(std::chrono::milliseconds deadline = kShutdownDeadline);

  struct Impl;

private:
  std::shared_ptr<Impl> impl_;
};

class Runtime::Timer {
public:
  virtual ~Timer() = default;
  virtual void cancel() = 0;
};

} // namespace fw
