#pragma once

#include "framework/core/guarded.h"
#include "src/auth/outbox/auth_result.h"

#include <chrono>
#include <functional>
#include <optional>

namespace zanto {

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// How long a delivered sign-in result may still be taken, on the monotonic clock.
inline constexpr std::chrono::seconds kAuthResultLifetime{600};

// The single-slot mailbox of sign-in results: a put replaces the slot, a take empties it and
// answers the result only while fewer than kAuthResultLifetime have passed since its put. Tokens
// live here in memory only.
//
// Thread contract: one instance, shared, used from any thread. The slot is held only to swap it.
// When a holder fails while holding it, the outbox is broken for the rest of the run: put drops
// its result and take answers nothing.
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
  MonotonicClock clock_;
  fw::Guarded<std::optional<Entry>> slot_;
};

} // namespace zanto
