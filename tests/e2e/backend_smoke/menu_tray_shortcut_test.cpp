// Menus and global shortcuts of the GTK backend, driven from outside the process the way a user
// would: keys through the X server (xdotool). The tray has its own tests (tray_test.cpp).
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/foreign_key_grab.h"
#include "tests/e2e/backend_smoke/smoke_host.h"
#include "tests/support/run_and_capture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>

namespace zanto::test {
namespace {

// 'self' alone blocks inline scripts, so the page loads its script from /loaded.js as a separate
// asset.
constexpr const char* kMenuPagePolicy = "default-src 'self'";

class DesktopInputTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if (IsSkipped())
      return;
    host->assets["/index.html"] =
        html_page("<!doctype html><html><head><script src=\"/loaded.js\"></script></head>"
                  "<body><input id=\"field\" value=\"text\"></body></html>",
                  kMenuPagePolicy);
    // The page invokes "loaded" only after its load event, which the menu test takes as the moment
    // the window can receive keys.
    host->assets["/loaded.js"] =
        script_file("addEventListener('load', () => window.__FW_INTERNALS__.invoke('loaded'));");
  }

  // Every worker thread must be joined before the vector is destroyed, since destroying a joinable
  // std::thread terminates the program.
  void TearDown() override {
    for (auto& worker : workers)
      worker.join();
  }

  // Runs `action` off the loop (xdotool, D-Bus clients) so the loop keeps answering.
  void off_loop(std::function<void()> action) { workers.emplace_back(std::move(action)); }

  fw::WindowSpec main_spec() const {
    fw::WindowSpec spec;
    spec.label = "main";
    spec.url = "index.html";
    spec.title = "smoke";
    return spec;
  }

  std::vector<std::thread> workers;
};

// Pressing Ctrl+Shift+N fires "new", which then disables that item and sends Ctrl+Shift+N and
// Ctrl+O; only "open" may follow, and it quits the loop, so exactly two events are recorded.
TEST_F(DesktopInputTest, MenuAcceleratorsActivateEnabledItemsOnly) {
  fw::Menu menu;
  menu.items.push_back(fw::MenuItem::submenu(
      "File", {fw::MenuItem::item("new", "New", "CmdOrCtrl+Shift+N"), fw::MenuItem::separator(),
               fw::MenuItem::item("open", "Open", "CmdOrCtrl+O"),
               fw::MenuItem::predefined_item(fw::PredefinedItem::Copy)}));
  std::optional<fw::Result<>> rename;
  std::optional<fw::Result<>> unknown;
  host->commands["loaded"] = [&](fw::PageCall& call) {
    call.settle(true, nullptr);
    // Renaming an existing id must succeed, while changing an unknown id must return an error
    // rather than be ignored.
    rename = platform->set_menu_item_text("new", "New Window");
    unknown = platform->set_menu_item_enabled("missing", false);
    ASSERT_TRUE(platform->set_focus("main"));
    off_loop([] { (void)run_shell("xdotool key --clearmodifiers ctrl+shift+n"); });
  };
  host->menu_event_hook = [&](const std::string& id) {
    if (id == "new") {
      // Disabled items ignore their accelerator: the next event must be "open".
      ASSERT_TRUE(platform->set_menu_item_enabled("new", false));
      off_loop([] { (void)run_shell("xdotool key --clearmodifiers ctrl+shift+n ctrl+o"); });
    } else {
      platform->quit(0);
    }
  };

  ASSERT_TRUE(host->run([&] {
    ASSERT_TRUE(platform->set_app_menu(menu));
    ASSERT_TRUE(platform->create_window(main_spec()));
  }));
  ASSERT_TRUE(rename && *rename);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(*unknown);
  EXPECT_EQ(host->menu_events, (std::vector<std::string>{"new", "open"}));
}

// The handler quits on its first call, so only the press is recorded; a second registration of the
// same combination and one already grabbed by another X client must both fail.
TEST_F(DesktopInputTest, GlobalShortcutFiresOnPressAndRefusesTakenCombinations) {
  std::vector<bool> states;
  std::optional<fw::Result<>> duplicate;
  std::optional<fw::Result<>> taken;
  ASSERT_TRUE(host->run([&] {
    ASSERT_TRUE(platform->register_shortcut("Alt+Shift+Space", [&](bool pressed) {
      states.push_back(pressed);
      platform->quit(0);
    }));
    duplicate = platform->register_shortcut("Alt+Shift+Space", [](bool) {});
    {
      // The grab lives only in this block, so Ctrl+F9 is released again before the key press is
      // sent.
      ForeignKeyGrab grab("F9", ForeignKeyGrab::Modifier::Control);
      ASSERT_TRUE(grab);
      taken = platform->register_shortcut("CmdOrCtrl+F9", [](bool) {});
    }
    off_loop([] { (void)run_shell("xdotool key alt+shift+space"); });
  }));
  EXPECT_EQ(states, std::vector<bool>{true});
  ASSERT_TRUE(duplicate);
  EXPECT_FALSE(*duplicate);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(*taken) << "a combination another client holds must be refused";
  EXPECT_TRUE(platform->unregister_shortcut("Alt+Shift+Space"));
  // Unregistering a second time fails because the combination is no longer registered.
  EXPECT_FALSE(platform->unregister_shortcut("Alt+Shift+Space"));
  // An unknown key name fails at registration.
  EXPECT_FALSE(platform->register_shortcut("Alt+Shift+NoSuchKey", [](bool) {}));
}

} // namespace
} // namespace zanto::test
