#pragma once

#include "src/auth/outbox/auth_outbox.h"
#include "src/auth/service/unix_clock.h"

namespace zanto {

// The clocks sign-in reads: the system clock in Unix seconds (a callback's age, an ID token's
// expiry) and the monotonic clock (AuthOutbox).
struct SignInClocks {
  auth::UnixClock system = auth::system_unix_seconds;
  MonotonicClock monotonic = std::chrono::steady_clock::now;
};

// The real clocks, or in test builds those a test set before starting the program. Any thread.
[[nodiscard]] SignInClocks sign_in_clocks();

#ifdef ZANTO_TEST_BUILD
// Test builds only: the clocks the program uses from its next start on. Call it before `run`.
void set_sign_in_clocks(SignInClocks clocks);
#endif

} // namespace zanto
