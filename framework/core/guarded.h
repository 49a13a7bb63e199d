#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <optional>
#include <utility>

namespace fw {

// A value behind a mutex, seen and changed in place by whoever holds it. A holder left by an
// exception may have changed the value halfway, so the guard then stays broken for the rest of
// the run: lock() answers nothing, and shared state never acts on a half-written value.
//
// Thread contract: any thread. lock() blocks while another thread holds the value; hold it only
// for short stretches, never across a network wait.
template <class T>
class Guarded {
public:
  class Hold {
  public:
    Hold(Hold&&) noexcept = default;
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    ~Hold() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_)
        owner_->broken_ = true;
    }

    [[nodiscard]] T& operator*() const noexcept { return owner_->value_; }
    [[nodiscard]] T* operator->() const noexcept { return &owner_->value_; }

  private:
    friend class Guarded;
    Hold(Guarded& owner, std::unique_lock<std::mutex> lock) noexcept
        : owner_(&owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Nothing when an earlier holder failed while holding the value.
  [[nodiscard]] std::optional<Hold> lock() {
    std::unique_lock lock(mutex_);
    if (broken_)
      return std::nullopt;
    return Hold(*this, std::move(lock));
  }

  // lock() without waiting: nothing when another thread holds the value now, or when the guard
  // is broken.
  [[nodiscard]] std::optional<Hold> try_lock() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || broken_)
      return std::nullopt;
    return Hold(*this, std::move(lock));
  }

  // lock(), with `broken` as the error when the guard is broken.
  template <class E>
  [[nodiscard]] std::expected<Hold, E> lock_or(E broken) {
    if (auto hold = lock())
      return std::move(*hold);
    return std::unexpected(std::move(broken));
  }

private:
  std::mutex mutex_;
  T value_{};           // guarded by mutex_
  bool broken_ = false; // guarded by mutex_
};

} // namespace fw
