#pragma once

#include "framework/core/error.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fw::gtk {

// A result that another thread fills in, waited for with a bound. Shared by the waiter and the
// worker, so a worker that finishes after the waiter gave up writes into live memory.
// Thread-safe.
class PendingResult {
public:
  void set(Result<> result) {
    {
      std::scoped_lock lock(mutex_);
      if (result_)
        return;
      result_ = std::move(result);
    }
    ready_.notify_all();
  }

  // Waits at most `limit`; on time-out answers `timeout_message`.
  Result<> wait_for(std::chrono::milliseconds limit, const std::string& timeout_message) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, limit, [this] { return result_.has_value(); }))
      return fail(timeout_message);
    return *result_;
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<Result<>> result_;
};

// Settles a PendingResult with an error if the closure holding it is dropped unrun (for example
// a task posted to a loop that has ended).
class SettleOnDrop {
public:
  SettleOnDrop(std::shared_ptr<PendingResult> pending, std::string message)
      : pending_(std::move(pending)), message_(std::move(message)) {}
  SettleOnDrop(SettleOnDrop&&) noexcept = default;
  SettleOnDrop& operator=(SettleOnDrop&&) noexcept = default;
  SettleOnDrop(const SettleOnDrop&) = delete;
  SettleOnDrop& operator=(const SettleOnDrop&) = delete;
  ~SettleOnDrop() {
    if (pending_)
      pending_->set(fail(message_));
  }
  PendingResult& operator*() const { return *pending_; }
  const std::shared_ptr<PendingResult>& shared() const { return pending_; }

private:
  std::shared_ptr<PendingResult> pending_;
  std::string message_;
};

} // namespace fw::gtk
