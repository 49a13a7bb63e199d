/*
 * Runs calls in order on one detached thread, started by the first run, while each caller waits on
 * its own call's stage. Caller and thread share State through a shared_ptr. Each Call moves from
 * Queued to Running to Done, or is marked Abandoned by a caller whose limit passed, and every
 * stage change happens under the State mutex.
 */
#include "framework/os/serial_call_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace fw::os {
namespace {

struct Call {
  enum class Stage { Queued, Running, Done, Abandoned };
  std::function<void()> body;
  Stage stage = Stage::Queued;
};

} // namespace

struct SerialCallWorker::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Call>> queue;
  bool thread_started = false;
  bool stopping = false;
};

namespace {

// Owns the state with the worker object, so a call that returns after the owner went still
// writes into live memory.
void serve(const std::shared_ptr<SerialCallWorker::State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    // Stopping is checked before the queue, so calls still queued when the owner goes are never
    // run.
    state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
    if (state->stopping)
      return;
    const auto call = std::move(state->queue.front());
    state->queue.pop_front();
    if (call->stage == Call::Stage::Abandoned)
      continue;
    call->stage = Call::Stage::Running;
    auto body = std::move(call->body);
    // The body runs without the lock, so callers can time out and new calls can queue meanwhile.
    lock.unlock();
    try {
      body();
    } catch (...) {
      // Nothing to hand on: the caller finds nothing written (answer() gives nullopt).
    }
    body = nullptr; // its captures go outside the lock
    lock.lock();
    // A caller that timed out during the body has marked it Abandoned; that mark is kept, so Done
    // is seen only by a caller still waiting.
    if (call->stage == Call::Stage::Running)
      call->stage = Call::Stage::Done;
    state->changed.notify_all();
  }
}

} // namespace

SerialCallWorker::SerialCallWorker(std::string thread_name)
    : thread_name_(std::move(thread_name)), state_(std::make_shared<State>()) {}

SerialCallWorker::~SerialCallWorker() {
  {
    std::scoped_lock lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
}

SerialCallWorker::Outcome SerialCallWorker::run(std::function<void()> body,
                                                std::chrono::milliseconds limit,
                                                const std::function<void()>& give_up) {
  auto call = std::make_shared<Call>();
  call->body = std::move(body);
  std::unique_lock lock(state_->mutex);
  if (!state_->thread_started) {
    try {
      // The lambda copies state_, so the thread keeps State alive after the worker is destroyed;
      // 15 bytes fit the thread-name limit with its terminator.
      std::thread([state = state_, name = thread_name_.substr(0, 15)] {
        pthread_setname_np(pthread_self(), name.c_str());
        serve(state);
      }).detach();
    } catch (const std::system_error&) {
      // thread_started stays false, so the next run tries again to start the thread.
      return Outcome::NoAnswer;
    }
    state_->thread_started = true;
  }
  state_->queue.push_back(call);
  state_->changed.notify_all();
  if (state_->changed.wait_for(lock, limit, [&] { return call->stage == Call::Stage::Done; }))
    return Outcome::Done;
  const bool under_way = call->stage == Call::Stage::Running;
  call->stage = Call::Stage::Abandoned;
  lock.unlock();
  // The hook runs after the lock is released, so it cannot hold up the worker thread; a call that
  // never started needs no hook.
  if (under_way && give_up)
    give_up();
  return Outcome::NoAnswer;
}

} // namespace fw::os
