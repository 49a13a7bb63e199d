// The GTK backend's tray icon as a panel sees it: a StatusNotifierItem found through the test
// session's watcher, read and driven over D-Bus; and, on a bus without a watcher, the XEmbed
// fallback and the move to the watcher once one starts.
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/smoke_host.h"
#include "tests/e2e/backend_smoke/tray_client.h"
#include "tests/e2e/backend_smoke/xembed_tray_manager.h"
#include "tests/support/child_process.h"

#include <cstdlib>
#include <filesystem>
#include <future>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

namespace zanto::test {
namespace {

// The test icon is 36 x 36 pixels of four bytes, 5184 bytes in all.
constexpr std::uint32_t kSide = 36;

// Channel `c` (0 = R .. 3 = A) of pixel `p` of a 36 x 36 image whose channels all differ, so a
// swapped channel shows.
std::uint8_t channel(std::size_t p, std::size_t c) {
  static constexpr std::size_t kFactor[] = {1, 3, 7, 11};
  // Pixel 2 gives R 2, G 7, B 16, A 25; the cast wraps large values, so pixel 100's alpha 1103
  // becomes 79.
  return static_cast<std::uint8_t>(p * kFactor[c] + c);
}

std::vector<std::uint8_t> test_icon() {
  // Row-major RGBA: the four channels of pixel 0, then those of pixel 1, and so on.
  std::vector<std::uint8_t> rgba;
  for (std::size_t p = 0; p < kSide * kSide; ++p)
    for (std::size_t c = 0; c < 4; ++c)
      rgba.push_back(channel(p, c));
  return rgba;
}

fw::TraySpec tray_spec(std::string id) {
  fw::TraySpec spec;
  spec.id = std::move(id);
  spec.icon_width = spec.icon_height = kSide;
  spec.icon_rgba = test_icon();
  spec.tooltip = "Smoke";
  spec.menu_on_left_click = false;
  // The test reads the layout by position: 0 is the disabled "status", 1 the separator, 2 "save"
  // with an underscore and a shortcut, 3 "quit", whose click ends the run.
  spec.menu.items = {fw::MenuItem::item("status", "Nothing waiting", std::nullopt, false),
                     fw::MenuItem::separator(),
                     fw::MenuItem::item("save", "Save_as", "CmdOrCtrl+Shift+S"),
                     fw::MenuItem::item("quit", "Quit")};
  return spec;
}

// Filled by the worker thread and read by the test body only after the worker is joined.
struct Observed {
  std::optional<TrayClient::Item> item;
  std::optional<std::string> id, category, status, title, menu_path, tooltip, tooltip_after;
  std::optional<bool> item_is_menu;
  std::optional<std::vector<TrayClient::Pixmap>> pixmaps;
  std::optional<std::vector<TrayClient::MenuEntry>> layout, layout_after;
  bool activated = false;
  bool clicked_disabled = false;
  bool clicked_quit = false;
};

class TrayTest : public PlatformTest {
protected:
  // Joining in TearDown means an assertion that leaves the test body early cannot destroy a
  // joinable thread, which would call std::terminate.
  void TearDown() override { join(); }
  void join() {
    if (worker.joinable())
      worker.join();
  }
  std::thread worker;
};

TEST_F(TrayTest, StatusNotifierItemPublishesIconTooltipAndMenuAndTakesClicks) {
  ASSERT_TRUE(std::getenv("DBUS_SESSION_BUS_ADDRESS")) << "the session has no bus";
  Observed seen;
  std::promise<void> updated;
  std::promise<void> activated;
  // Set by the tray hook on the loop thread and checked only after run returns.
  std::optional<fw::Result<bool>> shown_after_click;

  fw::WindowSpec window;
  window.label = "main";
  window.url = "index.html";
  window.title = "smoke";
  host->assets["/index.html"] = html_page("<!doctype html><p>main</p>", "default-src 'self'");
  // Wired as the program wires it: a left click brings the main window forward.
  host->tray_event_hook = [&](const std::string&, fw::TrayEventKind kind) {
    if (kind != fw::TrayEventKind::Click)
      return;
    (void)platform->show("main");
    (void)platform->set_focus("main");
    shown_after_click = platform->is_visible("main");
    activated.set_value();
  };
  // Any tray menu event ends the loop with status 0; the checks below then require that it was
  // "quit".
  host->tray_menu_event_hook = [&](const std::string&, const std::string&) { platform->quit(0); };

  // The worker ends the loop by posting a quit with status 3; run still returns true, and the
  // missing observations fail the checks afterwards.
  auto fail_run = [&] { platform->post([&] { platform->quit(3); }); };
  ASSERT_TRUE(host->run([&] {
    ASSERT_TRUE(platform->create_window(window));
    ASSERT_TRUE(platform->hide("main"));
    ASSERT_TRUE(platform->create_tray(tray_spec("smoke-tray")));
    EXPECT_FALSE(platform->create_tray(tray_spec("smoke-tray"))) << "tray ids are unique";
    // The worker makes blocking D-Bus calls, which must stay off the loop of the process being
    // tested.
    worker = std::thread([&] {
      TrayClient client;
      seen.item = client.find_item();
      if (!seen.item)
        return fail_run();
      const auto& item = *seen.item;
      seen.id = client.string_property(item, "Id");
      seen.category = client.string_property(item, "Category");
      seen.status = client.string_property(item, "Status");
      seen.title = client.string_property(item, "Title");
      seen.item_is_menu = client.bool_property(item, "ItemIsMenu");
      seen.menu_path = client.string_property(item, "Menu");
      seen.pixmaps = client.icon_pixmaps(item);
      seen.tooltip = client.tooltip_title(item);
      if (!seen.menu_path)
        return fail_run();
      seen.layout = client.menu(item, *seen.menu_path);
      // Exactly four entries are required because entries 0 and 3 are clicked by index below.
      if (!seen.layout || seen.layout->size() != 4)
        return fail_run();

      // A host may send a click for a disabled entry; it must not reach the program.
      seen.clicked_disabled = client.click(item, *seen.menu_path, (*seen.layout)[0].id);
      // The updates run on the loop through post; the worker waits on `updated` so its second
      // reads see them.
      platform->post([&] {
        EXPECT_TRUE(platform->set_menu_item_text("status", "Review 3 posts waiting…"));
        EXPECT_TRUE(platform->set_menu_item_enabled("status", true));
        EXPECT_TRUE(platform->set_menu_item_enabled("save", false));
        EXPECT_TRUE(platform->set_tray_tooltip("smoke-tray", "Smoke · Review 3 posts waiting…"));
        updated.set_value();
      });
      updated.get_future().wait();
      seen.layout_after = client.menu(item, *seen.menu_path);
      seen.tooltip_after = client.tooltip_title(item);

      seen.activated = client.call_item(item, "Activate");
      if (!seen.activated)
        return fail_run();
      // Waits until the Click hook has shown the window before clicking Quit, whose menu event
      // ends the loop.
      activated.get_future().wait();
      seen.clicked_quit = client.click(item, *seen.menu_path, (*seen.layout)[3].id);
      if (!seen.clicked_quit)
        fail_run();
    });
  }));
  join();

  ASSERT_TRUE(seen.item) << "the watcher never listed the item";
  EXPECT_EQ(seen.id, "smoke-tray");
  EXPECT_EQ(seen.category, "ApplicationStatus");
  EXPECT_EQ(seen.status, "Active");
  EXPECT_EQ(seen.title, "Smoke");
  EXPECT_EQ(seen.item_is_menu, false) << "a left click must reach the program, not open a menu";

  ASSERT_TRUE(seen.pixmaps);
  ASSERT_EQ(seen.pixmaps->size(), 1u);
  const auto& pixmap = seen.pixmaps->front();
  EXPECT_EQ(pixmap.width, 36);
  EXPECT_EQ(pixmap.height, 36);
  std::vector<std::uint8_t> argb;
  for (std::size_t p = 0; p < kSide * kSide; ++p)
    for (std::size_t c : {3, 0, 1, 2})
      argb.push_back(channel(p, c));
  EXPECT_EQ(pixmap.bytes, argb) << "pixels must be ARGB32 in network byte order";
  EXPECT_EQ(seen.tooltip, "Smoke");
  EXPECT_EQ(seen.tooltip_after, "Smoke · Review 3 posts waiting…");

  ASSERT_TRUE(seen.layout);
  ASSERT_EQ(seen.layout->size(), 4u);
  const auto& before = *seen.layout;
  EXPECT_EQ(before[0].label, "Nothing waiting");
  EXPECT_FALSE(before[0].enabled);
  EXPECT_EQ(before[1].type, "separator");
  EXPECT_EQ(before[2].label, "Save__as") << "a literal underscore is not a mnemonic mark";
  EXPECT_TRUE(before[2].enabled);
  EXPECT_EQ(before[2].shortcut,
            (std::vector<std::vector<std::string>>{{"Control", "Shift", "s"}}));
  EXPECT_EQ(before[3].label, "Quit");
  EXPECT_TRUE(before[3].enabled);

  ASSERT_TRUE(seen.layout_after);
  ASSERT_EQ(seen.layout_after->size(), 4u);
  EXPECT_EQ((*seen.layout_after)[0].label, "Review 3 posts waiting…");
  EXPECT_TRUE((*seen.layout_after)[0].enabled);
  EXPECT_FALSE((*seen.layout_after)[2].enabled);

  EXPECT_TRUE(seen.activated);
  EXPECT_EQ(host->tray_events, (std::vector<std::pair<std::string, fw::TrayEventKind>>{
                                   {"smoke-tray", fw::TrayEventKind::Click}}));
  // The hook must have run and is_visible must have succeeded before its value is checked.
  ASSERT_TRUE(shown_after_click && *shown_after_click);
  EXPECT_TRUE(**shown_after_click) << "the click did not bring the main window back";
  EXPECT_TRUE(seen.clicked_disabled);
  EXPECT_TRUE(seen.clicked_quit);
  EXPECT_EQ(host->tray_menu_events,
            (std::vector<std::pair<std::string, std::string>>{{"smoke-tray", "quit"}}))
      << "only the enabled entry's click reaches the program";
}

std::string program_path(const char* name) {
  gchar* found = g_find_program_in_path(name);
  // Falls back to the bare name when it is not on PATH, so the spawn itself reports the failure.
  std::string path = found ? found : name;
  g_free(found);
  return path;
}

// Runs in a child process on a session bus of its own that has no StatusNotifierWatcher.
TEST_F(TrayTest, WithoutWatcherProbe) {
  // The environment variable set by the parent test is what enables this probe.
  if (!std::getenv("FW_SMOKE_NO_WATCHER_PROBE"))
    GTEST_SKIP() << "runs only as the child of FallsBackToXembedAndMovesToAWatcherThatAppears";
  XembedTrayManager tray_manager;
  ASSERT_TRUE(tray_manager) << "could not take the XEmbed tray selection";
  bool docked = false;
  std::optional<TrayClient::Item> item;
  std::optional<std::string> title;
  std::optional<ChildProcess> watcher;

  const bool finished = host->run([&] {
    ASSERT_TRUE(platform->create_tray(tray_spec("probe-tray")));
    ASSERT_TRUE(platform->set_tray_tooltip("probe-tray", "Probe tooltip"));
    ASSERT_TRUE(platform->set_menu_item_text("quit", "Quit now"));
    worker = std::thread([&] {
      // The watcher starts only after the icon docked or 30 seconds passed, so the icon first uses
      // XEmbed and must then move to the new watcher.
      docked = tray_manager.wait_for_dock_from(getpid(), std::chrono::seconds(30));
      watcher.emplace(
          ChildProcess::spawn({program_path("status-notifier-watcher")}, ChildPipes::StdinAndStdout)
              .value());
      TrayClient client;
      // find_item waits up to 20 seconds for the item to register with the watcher started above.
      item = client.find_item();
      if (item)
        title = client.string_property(*item, "Title");
      platform->post([&] { platform->quit(0); });
    });
  });
  join();
  // Released only after join, because the worker thread is what filled it.
  watcher.reset();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(docked) << "with no watcher the icon must ask the XEmbed tray to dock it";
  ASSERT_TRUE(item) << "the icon did not move to the watcher that started later";
  EXPECT_EQ(title, "Probe tooltip");
}

TEST(TrayFallback, FallsBackToXembedAndMovesToAWatcherThatAppears) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "the session has no display";
  // A private bus without a watcher: the session's own has one, and GLib keeps the first bus
  // connection for the process's life.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  // dbus-run-session gives the child a bus of its own and runs this same binary filtered to the
  // probe, with the variable that enables it set.
  auto probe =
      ChildProcess::spawn(
          {program_path("dbus-run-session"), "--", self,
           "--gtest_filter=TrayTest.WithoutWatcherProbe", "--gtest_brief=1"},
          {.environment = {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"FW_SMOKE_NO_WATCHER_PROBE", "1"}}})
          .value();
  probe.close_input();
  // Relays the probe's output line by line until read_line gives nothing within 90 seconds, so its
  // failures show in this test's log.
  while (auto line = probe.read_line(std::chrono::seconds(90)))
    std::cout << *line << '\n';
  // The probe's gtest run exits with 0 only when all its checks passed.
  EXPECT_EQ(probe.wait(), 0) << "the probe failed; its output is above";
}

} // namespace
} // namespace zanto::test
