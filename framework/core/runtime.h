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

  // Stops accepting work, drops work not yet started and stops the timers; tasks already
  // running finish on their own.
  void shutdown();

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
