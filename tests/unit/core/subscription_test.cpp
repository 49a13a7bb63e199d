// The extension API plug-ins and the program use: subscriptions that end with their handle, and
// plug-ins added while other threads look them up.
#include "tests/unit/core/headless_app_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace fw {
namespace {

using SubscriptionTest = HeadlessAppTest;

// Every window gets the same absolute URL, so these tests never depend on page-address conversion;
// the Result is returned for the caller to assert on.
Result<> open_window(const AppHandle& app, const std::string& label) {
  WindowSpec spec;
  spec.label = label;
  spec.url = "https://app.example/";
  return app.create_window(spec);
}

TEST_F(SubscriptionTest, CallbacksRunUntilTheirSubscriptionEnds) {
  auto app = handle();
  std::vector<std::string> seen;
  auto created =
      app.on_window_created([&](const WindowHandle& w) { seen.push_back("created " + w.label()); });
  auto events = app.on_window_event([&](const WindowHandle& w, WindowEvent& event) {
    // Only focus events are recorded, so any other window event is left out of the expected list.
    if (event.kind == WindowEvent::Kind::Focused)
      seen.push_back("focused " + w.label());
  });
  auto menu = app.on_menu_event([&](AppHandle, const std::string& id) { seen.push_back(id); });
  auto tray = app.on_tray_event([&](AppHandle, const TrayEvent& event) {
    seen.push_back(event.tray_id +
                   (event.kind == TrayEvent::Kind::MenuItem ? " item " + event.item_id : " click"));
  });

  ASSERT_TRUE(open_window(app, "one"));
  headless::controller().set_focused("one", true);
  headless::controller().click_menu("quit");
  headless::controller().click_tray("tray");
  headless::controller().click_tray_menu("tray", "show");
  // Comparing the whole vector checks that each event reached exactly one callback, once, in the
  // order the controller raised them.
  EXPECT_EQ(seen, (std::vector<std::string>{"created one", "focused one", "quit", "tray click",
                                            "tray item show"}));

  seen.clear();
  // Four ways to end a subscription follow: unsubscribe, destroying a moved-to handle at the end
  // of a block, assigning an empty Subscription, and unsubscribe again for the tray.
  created.unsubscribe();
  { auto gone = std::move(events); }
  menu = Subscription();
  tray.unsubscribe();
  ASSERT_TRUE(open_window(app, "two"));
  headless::controller().set_focused("two", true);
  headless::controller().click_menu("quit");
  headless::controller().click_tray("tray");
  EXPECT_TRUE(seen.empty());
}

TEST_F(SubscriptionTest, ExitSubscribersRunOnceWhenTheLoopEnds) {
  std::atomic<int> exits = 0;
  auto kept = handle().on_exit([&](AppHandle) { ++exits; });
  // This callback would add 100, so a count of exactly 1 shows that the unsubscribed callback
  // never ran and the kept one ran once.
  auto dropped = handle().on_exit([&](AppHandle) { exits += 100; });
  dropped.unsubscribe();
  headless::controller().quit(0);
  // Joining the loop thread makes sure the exit callbacks have run before the count is read.
  loop_.join();
  EXPECT_EQ(exits, 1);
}

TEST_F(SubscriptionTest, AWeakHandleDoesNotKeepTheApplication) {
  WeakAppHandle weak = handle().weak();
  EXPECT_TRUE(weak.lock());
  headless::controller().quit(0);
  loop_.join();
  // With the loop ended and the fixture's own reference released, the weak handle has nothing left
  // to lock.
  app_.reset();
  EXPECT_FALSE(weak.lock());
}

struct CountingPlugin : Plugin {
  std::string name() const override { return "counting"; }
  Result<> initialize(AppHandle&) override { return {}; }
};
struct OtherPlugin : Plugin {
  std::string name() const override { return "other"; }
  Result<> initialize(AppHandle&) override { return {}; }
};

TEST_F(SubscriptionTest, PluginsAreFoundWhileOthersAreAdded) {
  auto app = handle();
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done)
      EXPECT_EQ(app.plugin<OtherPlugin>(), nullptr);
  });
  // Adding the same plug-in type 500 times succeeds each time. Meanwhile the reader keeps looking
  // up a type that was never added and must see nullptr throughout.
  for (int i = 0; i < 500; ++i)
    ASSERT_TRUE(app.add_plugin(std::make_shared<CountingPlugin>()));
  done = true;
  reader.join();
  EXPECT_NE(app.plugin<CountingPlugin>(), nullptr);
}

} // namespace
} // namespace fw
