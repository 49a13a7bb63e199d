#include "framework/core/runtime.h"

#include "framework/os/thread_stop.h"

#include <algorithm>
#include <asio.hpp>
#include <deque>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace fw {

// Workers above the core size retire after this long without work.
static constexpr auto kIdleRetire = std::chrono::seconds(30);

struct Runtime::Impl : std::enable_shared_from_this<Runtime::Impl> {
  std::size_t core_threads;
  std::size_t max_threads;
  std::mutex mutex;
  std::condition_variable wake;
  // Signalled whenever a worker leaves its loop.
  std::condition_variable left;
  std::deque<std::function<void()>> queue;
  std::size_t idle = 0;
  std::size_t live = 0;
  bool stopping = false;
  // Every worker started and not yet joined, and those of them that have left their loop.
  std::map<std::thread::id, std::thread> threads;
  std::vector<std::thread::id> finished;
  // Asked of the running tasks at shutdown (framework/os/thread_stop.h).
  std::stop_source stop;
  // The answer of the first shutdown, for later calls.
  std::optional<Drained> drained;

  asio::io_context timers;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> timer_guard;
  std::thread timer_thread;

  Impl(std::size_t core, std::size_t max)
      : core_threads(core), max_threads(std::max({max, core, std::size_t{1}})) {}

  void spawn(std::function<void()> task) {
    std::vector<std::thread> ended;
    {
      std::unique_lock lock(mutex);
      if (stopping)
        return; // `task` is destroyed on return, after the lock is released
      ended = take_finished();
      queue.push_back(std::move(task));
      // Idle workers that were woken but have not yet taken a task still count as idle: grow
      // unless there is an idle worker for every queued task.
      if (queue.size() <= idle || live >= max_threads) {
        wake.notify_one();
      } else {
        // Every worker is busy (perhaps blocked on I/O): grow rather than wait. Workers own the
        // pool state, so one still busy after a shutdown's deadline outlives the Runtime safely.
        ++live;
        std::thread worker([self = shared_from_this()] { self->work(); });
        const auto id = worker.get_id();
        threads.emplace(id, std::move(worker));
      }
    }
    join(ended);
  }

  // The threads of workers that have left their loop, out of the map. Under the lock.
  std::vector<std::thread> take_finished() {
    std::vector<std::thread> ended;
    for (const auto id : finished) {
      // Absent when a shutdown past its deadline let the worker go.
      if (auto found = threads.find(id); found != threads.end()) {
        ended.push_back(std::move(found->second));
        threads.erase(found);
      }
    }
    finished.clear();
    return ended;
  }

  // Outside the lock: a worker that has left its loop needs it no more, so this waits only for
  // its thread to wind down.
  static void join(std::vector<std::thread>& ended) {
    for (auto& thread : ended) {
      if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // the pool's last owner let go on one of its own workers
      else
        thread.join();
    }
  }

  void work() {
    const os::ThreadStopScope scope(stop.get_token());
    std::unique_lock lock(mutex);
    for (;;) {
      if (queue.empty()) {
        if (stopping)
          break;
        ++idle;
        bool woke = wake.wait_for(lock, kIdleRetire, [&] { return stopping || !queue.empty(); });
        --idle;
        if (!woke && live > core_threads)
          break;
        continue;
      }
      auto task = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      task();
      // Destroyed before relocking: its captures may call back into the pool.
      task = nullptr;
      lock.lock();
    }
    --live;
    finished.push_back(std::this_thread::get_id());
    left.notify_all();
  }

  Drained drain(std::chrono::milliseconds deadline) {
    std::vector<std::thread> ended;
    Drained answer = Drained::Yes;
    {
      std::unique_lock lock(mutex);
      // Called from one of the workers (the last owner let go there): it cannot wait for itself.
      const std::size_t self = threads.contains(std::this_thread::get_id()) ? 1 : 0;
      left.wait_for(lock, deadline, [&] { return live == self; });
      ended = take_finished();
      if (live > self)
        answer = Drained::No;
      if (live > 0) {
        // Left to finish on their own; each holds the pool state it needs.
        for (auto& [id, thread] : threads)
          thread.detach();
        threads.clear();
      }
      drained = answer;
      left.notify_all();
    }
    join(ended);
    return answer;
  }
};

namespace {

class AsioTimer : public Runtime::Timer, public std::enable_shared_from_this<AsioTimer> {
public:
  AsioTimer(std::shared_ptr<Runtime::Impl> rt, std::chrono::milliseconds period,
            std::function<void()> task, bool repeat)
      : rt_(rt), timer_(rt->timers), period_(period), task_(std::move(task)), repeat_(repeat) {}

  void arm() {
    timer_.expires_after(period_);
    std::weak_ptr<AsioTimer> weak = shared_from_this();
    timer_.async_wait([weak](const asio::error_code& ec) {
      if (ec)
        return;
      auto self = weak.lock();
      if (!self || self->cancelled_)
        return;
      self->rt_->spawn(self->task_);
      if (self->repeat_)
        self->arm();
    });
  }

  void cancel() override {
    // Posted handlers own the timer, which owns the pool state: after shutdown nothing would run
    // them, so they must not be queued then (and a stopped pool fires no timer anyway).
    std::lock_guard lock(rt_->mutex);
    if (rt_->stopping)
      return;
    asio::post(rt_->timers, [self = shared_from_this()] {
      self->cancelled_ = true;
      self->timer_.cancel();
    });
  }

  ~AsioTimer() override = default;

private:
  // Shared: the asio timer must not outlive the io_context it was made from.
  std::shared_ptr<Runtime::Impl> rt_;
  asio::steady_timer timer_;
  std::chrono::milliseconds period_;
  std::function<void()> task_;
  bool repeat_;
  bool cancelled_ = false;
};

// Cancels the timer when the caller drops its handle.
class TimerHandle : public Runtime::Timer {
public:
  explicit TimerHandle(std::shared_ptr<AsioTimer> timer) : timer_(std::move(timer)) {}
  ~TimerHandle() override { timer_->cancel(); }
  void cancel() override { timer_->cancel(); }

private:
  std::shared_ptr<AsioTimer> timer_;
};

} // namespace

Runtime::Runtime(std::size_t core_threads, std::size_t max_threads)
    : impl_(std::make_shared<Impl>(core_threads, max_threads)) {
  impl_->timer_guard.emplace(impl_->timers.get_executor());
  impl_->timer_thread = std::thread([impl = impl_.get()] { impl->timers.run(); });
}

Runtime::~Runtime() {
  shutdown();
}

void Runtime::spawn(std::function<void()> task) {
  impl_->spawn(std::move(task));
}

static std::shared_ptr<Runtime::Timer> start_timer(const std::shared_ptr<Runtime::Impl>& impl,
                                                   std::chrono::milliseconds period,
                                                   std::function<void()> task, bool repeat) {
  auto timer = std::make_shared<AsioTimer>(impl, period, std::move(task), repeat);
  std::lock_guard lock(impl->mutex);
  if (!impl->stopping)
    asio::post(impl->timers, [timer] { timer->arm(); });
  return std::make_shared<TimerHandle>(timer);
}

std::shared_ptr<Runtime::Timer> Runtime::after(std::chrono::milliseconds delay,
                                               std::function<void()> task) {
  return start_timer(impl_, delay, std::move(task), false);
}

std::shared_ptr<Runtime::Timer> Runtime::every(std::chrono::milliseconds period,
                                               std::function<void()> task) {
  return start_timer(impl_, period, std::move(task), true);
}

Runtime::Drained Runtime::shutdown(std::chrono::milliseconds deadline) {
  // Work not yet started is dropped (its owners are going away), outside the lock.
  std::deque<std::function<void()>> dropped;
  {
    std::unique_lock lock(impl_->mutex);
    if (impl_->stopping) {
      // A second caller waits for the first one's answer.
      impl_->left.wait(lock, [&] { return impl_->drained.has_value(); });
      return *impl_->drained;
    }
    impl_->stopping = true;
    dropped.swap(impl_->queue);
  }
  impl_->stop.request_stop();
  impl_->wake.notify_all();
  dropped.clear();
  impl_->timer_guard.reset();
  impl_->timers.stop();
  if (impl_->timer_thread.joinable())
    impl_->timer_thread.join();
  // Run what was posted before the stop once more, without starting anything: queued handlers
  // hold their timers, and their timers the pool state, which would otherwise never be freed.
  impl_->timers.restart();
  impl_->timers.poll();
  return impl_->drain(deadline);
}

} // namespace fw
