#include "framework/core/runtime.h"

#include <algorithm>
#include <asio.hpp>
#include <deque>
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
  std::deque<std::function<void()>> queue;
  std::size_t idle = 0;
  std::size_t live = 0;
  bool stopping = false;

  asio::io_context timers;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> timer_guard;
  std::thread timer_thread;

  Impl(std::size_t core, std::size_t max)
      : core_threads(core), max_threads(std::max({max, core, std::size_t{1}})) {}

  void spawn(std::function<void()> task) {
    std::unique_lock lock(mutex);
    if (stopping)
      return; // `task` is destroyed on return, after the lock is released
    queue.push_back(std::move(task));
    // Idle workers that were woken but have not yet taken a task still count as idle: grow
    // unless there is an idle worker for every queued task.
    if (queue.size() <= idle || live >= max_threads) {
      wake.notify_one();
      return;
    }
    // Every worker is busy (perhaps blocked on I/O): grow rather than wait.
    ++live;
    // Workers own the pool state, so a worker still busy at shutdown outlives the Runtime safely.
    std::thread([self = shared_from_this()] { self->work(); }).detach();
  }

  void work() {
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

void Runtime::shutdown() {
  // Work not yet started is dropped (its owners are going away), outside the lock.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping)
      return;
    impl_->stopping = true;
    dropped.swap(impl_->queue);
  }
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
}

} // namespace fw
