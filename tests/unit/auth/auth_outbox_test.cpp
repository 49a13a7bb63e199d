// AuthOutbox on an injected monotonic clock, and the JSON forms of what it holds.
#include "src/auth/outbox/auth_outbox.h"

#include <gtest/gtest.h>
#include <memory>

namespace zanto {
namespace {

using namespace std::chrono_literals;

// Test clock whose time point is shared through a pointer, so the function handed to AuthOutbox
// sees every later advance or direct change.
struct ManualClock {
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>();
  MonotonicClock clock() const {
    // Captures the pointer by value, so the function stays valid after the ManualClock that made
    // it is gone.
    return [now = now] { return *now; };
  }
  void advance(std::chrono::seconds by) const { *now += by; }
};

// Token values that only need to be distinct.
const auth::AuthTokens kTokens{"id.token.sig", "access", "refresh"};

// A result 599 s old is handed out once, and the next take finds nothing; at 600 s a result is too
// old. The expired take also drops the entry, so moving the clock back does not bring it back.
TEST(AuthOutbox, HandsAResultOutOnceAndOnlyWithinSixHundredSeconds) {
  ManualClock time;
  AuthOutbox outbox(time.clock());
  EXPECT_FALSE(outbox.take());

  outbox.put(kTokens);
  time.advance(599s);
  EXPECT_EQ(outbox.take(), AuthResult(kTokens));
  EXPECT_FALSE(outbox.take());

  outbox.put(AuthError{"Sign-in was cancelled"});
  time.advance(600s);
  EXPECT_FALSE(outbox.take());
  // The stale entry went with that take: going back in time brings nothing back.
  *time.now -= 600s;
  EXPECT_FALSE(outbox.take());
}

// The second put replaces the first and restarts the age: 1000 s after the first put but only 500
// s after the second, the error is still returned.
TEST(AuthOutbox, ALaterResultReplacesOneNotYetTakenAndRestartsTheAge) {
  ManualClock time;
  AuthOutbox outbox(time.clock());
  outbox.put(kTokens);
  time.advance(500s);
  outbox.put(AuthError{"Sign-in expired. Please start again."});
  time.advance(500s);
  EXPECT_EQ(outbox.take(), AuthResult(AuthError{"Sign-in expired. Please start again."}));
}

// The clock throws during the second put, and from then on the outbox stays broken. A later put
// with a working clock is dropped, and take finds nothing, not even the first tokens.
TEST(AuthOutbox, AHolderThatFailsBreaksItForGood) {
  bool fail = false;
  auto now = std::chrono::steady_clock::time_point();
  AuthOutbox outbox([&] {
    if (fail)
      throw std::runtime_error("clock failed");
    return now;
  });
  outbox.put(kTokens);
  fail = true;
  outbox.put(AuthError{"lost"});
  fail = false;
  outbox.put(AuthError{"dropped"});
  EXPECT_FALSE(outbox.take());
}

// Compact JSON with keys in written order: tokens as idToken, accessToken and refreshToken, and a
// result tagged by kind and carrying either tokens or message.
TEST(AuthResultJson, WritesTheCompactFormsInKeyOrder) {
  EXPECT_EQ(serialize_auth_tokens(kTokens).dump(),
            R"({"idToken":"id.token.sig","accessToken":"access","refreshToken":"refresh"})");
  EXPECT_EQ(serialize_auth_result(kTokens).dump(),
            R"({"kind":"tokens","tokens":{"idToken":"id.token.sig","accessToken":"access",)"
            R"("refreshToken":"refresh"}})");
  EXPECT_EQ(serialize_auth_result(AuthError{"Sign-in was cancelled"}).dump(),
            R"({"kind":"error","message":"Sign-in was cancelled"})");
}

} // namespace
} // namespace zanto
