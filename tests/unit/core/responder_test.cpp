/*
 * A Responder wraps a callback that takes a success flag and a JSON value, and calls it exactly
 * once. The first resolve, reject or respond settles it, and destroying it unsettled rejects. It
 * can also be moved to another thread and settled there.
 */
#include "framework/core/invoke.h"

#include <gtest/gtest.h>
#include <thread>

namespace fw {
namespace {

struct Settled {
  int count = 0;
  bool ok = false;
  Json value;
};

Responder recording(Settled& settled) {
  // Settled is captured by reference, so each test declares it before the responder and it
  // outlives the responder.
  return Responder([&settled](bool ok, Json value) {
    ++settled.count;
    settled.ok = ok;
    settled.value = std::move(value);
  });
}

TEST(Responder, SettlesOnceWhateverFollows) {
  Settled settled;
  {
    auto responder = recording(settled);
    responder.resolve(Json{{"status", "ok"}});
    responder.reject("too late");
  }
  EXPECT_EQ(settled.count, 1);
  EXPECT_TRUE(settled.ok);
}

TEST(Responder, DroppedUnsettledRejectsSoNoPageWaitsForever) {
  Settled settled;
  { auto responder = recording(settled); }
  EXPECT_EQ(settled.count, 1);
  EXPECT_FALSE(settled.ok);
}

TEST(Responder, MovesIntoAnotherThreadAndSettlesThere) {
  Settled settled;
  auto responder = recording(settled);
  std::thread task([r = std::move(responder)]() mutable {
    r.respond(fw::Result<>(fail("Could not save settings")));
  });
  task.join();
  EXPECT_EQ(settled.count, 1);
  EXPECT_EQ(settled.value, Json("Could not save settings"));
}

} // namespace
} // namespace fw
