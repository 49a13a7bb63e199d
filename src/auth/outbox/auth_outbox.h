#pragma once

#include "src/auth/outbox/auth_result.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace zanto {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// How long a delivered sign-in result may still be taken, on the monotonic clock.
inline constexpr std::chrono::seconds kAuthResultLifetime{600};

// The single-slot mailbox of sign-in results: a put replaces the slot, a take empties it and
// answers the result only while fewer than kAuthResultLifetime have passed since its put. Tokens
// live here in memory only.
//
// Thread contract: one instance, shared, used from any thread. The mutex is held only to swap
// the slot. When a holder fails while holding it, the outbox is broken for the rest of the run:
// put drops its result and take answers nothing.
class AuthOutbox {
public:
  explicit AuthOutbox(MonotonicClock clock = std::chrono::steady_clock::now)
      : clock_(std::move(clock)) {}

  void put(AuthResult result);
  [[nodiscard]] std::optional<AuthResult> take();

private:
  struct Entry {
    std::chrono::steady_clock::time_point at;
    AuthResult result;
  };
  // Runs `change` on the slot under the mutex; false when the outbox is (or becomes) broken.
  bool with_slot(const std::function<void(std::optional<Entry>&)>& change);

  MonotonicClock clock_;
  std::mutex mutex_;
  std::optional<Entry> slot_; // guarded by mutex_
  bool broken_ = false;       // guarded by mutex_
};

} // namespace zanto
