#include "src/quick_ask/outbox.h"

#include <gtest/gtest.h>

namespace zanto {
namespace {

using namespace std::chrono_literals;

struct ManualClock {
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1000000s);
  SystemClock reader() {
    return [this] { return now; };
  }
};

TEST(QuickAskOutbox, HandsATextOutOnceWithinItsLifetime) {
  const struct {
    std::chrono::milliseconds age;
    bool handed_out;
  } cases[] = {
      {0ms, true},      {1799s, true},  {1799s + 999ms, true}, // fewer than 1800 whole seconds
      {1800s, false},   {1801s, false}, {-1ms, false},         // the clock was set back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age.count());
    ManualClock clock;
    QuickAskOutbox outbox(clock.reader());
    outbox.put("question");
    clock.now += c.age;
    EXPECT_EQ(outbox.take(), c.handed_out ? std::optional<std::string>("question") : std::nullopt);
    // Whatever the age, the take emptied the slot.
    clock.now -= c.age;
    EXPECT_EQ(outbox.take(), std::nullopt);
  }
}

TEST(QuickAskOutbox, ALaterPutReplacesTheTextAndItsTime) {
  ManualClock clock;
  QuickAskOutbox outbox(clock.reader());
  EXPECT_EQ(outbox.take(), std::nullopt);
  outbox.put("first");
  clock.now += 1000s;
  outbox.put("second");
  clock.now += 1000s; // 2000 s after the first put, 1000 s after the second
  EXPECT_EQ(outbox.take(), "second");
}

} // namespace
} // namespace zanto
