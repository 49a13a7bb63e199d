#pragma once

#include <functional>

namespace fw {

// Keeps a callback registered with the application; destroying it (or `unsubscribe`) removes
// the callback. Move-only. Unsubscribing is safe from any thread, from inside the callback and
// after the application has gone; the callback is not called for events that begin after
// `unsubscribe` returns (one already under way on the main thread may still finish).
class [[nodiscard]] Subscription {
public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      unsubscribe();
      cancel_ = std::exchange(other.cancel_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { unsubscribe(); }

  void unsubscribe() {
    if (auto cancel = std::exchange(cancel_, {}))
      cancel();
  }
  bool active() const { return static_cast<bool>(cancel_); }

private:
  std::function<void()> cancel_;
};

} // namespace fw
