// The GTK backend's desktop services against the real session services that run_session.sh
// starts: gnome-keyring, dunst, a StatusNotifierWatcher, and X11 key grabs.
#include "framework/backends/gtk/gtk_backend.h"
#include "framework/backends/gtk/glib_ptr.h"
#include "framework/backends/gtk/session_bus_check.h"
#include "framework/core/platform.h"
#include "tests/e2e/backend_smoke/smoke_host.h"
#include "tests/e2e/faults/private_desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/default_handler.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace zanto::test {
namespace {

bool have_session_bus() {
  return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}

// Asks for a notification from a worker thread while the loop runs, and gives the outcome; the
// loop ends when it arrives.
std::optional<fw::Result<>> notify_from_worker(fw::Platform& platform, SmokeHost& host,
                                               const std::string& body) {
  std::optional<fw::Result<>> outcome;
  std::thread worker;
  host.run([&] {
    worker = std::thread([&] {
      platform.notify({"fw-smoke", "Smoke", body, "", ""}, [&](fw::Result<> shown) {
        outcome = std::move(shown);
        platform.post([&] { platform.quit(0); });
      });
    });
  });
  worker.join();
  return outcome;
}

TEST(GtkCredentialStore, RoundTripsBinarySecretsAndTellsMissingEntriesApart) {
  if (!have_session_bus())
    GTEST_FAIL() << "no session bus (run inside tests/e2e/run_session.sh)";
  auto platform = fw::gtk::create_platform();
  auto& store = platform->credential_store();
  const std::string service = "fw.smoke." + std::to_string(getpid());
  const std::vector<std::uint8_t> secret{0x00, 0x01, 0xff, 'a', 0x00, 0x7f};
  const std::vector<std::uint8_t> replacement{'n', 'e', 'w'};

  // The store blocks on D-Bus, so it is used from a worker thread as the framework does.
  std::async(std::launch::async, [&] {
    auto missing = store.get(service, "entry");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, fw::CredentialFailure::NoEntry);

    ASSERT_TRUE(store.set(service, "entry", secret));
    auto read = store.get(service, "entry");
    ASSERT_TRUE(read) << read.error().description;
    EXPECT_EQ(*read, secret);

    ASSERT_TRUE(store.set(service, "entry", replacement));
    EXPECT_EQ(store.get(service, "entry").value_or(std::vector<std::uint8_t>{}), replacement);
    // Another name under the same service is another entry.
    EXPECT_FALSE(store.get(service, "other"));

    ASSERT_TRUE(store.remove(service, "entry"));
    auto gone = store.get(service, "entry");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, fw::CredentialFailure::NoEntry);
    auto removed_again = store.remove(service, "entry");
    ASSERT_FALSE(removed_again);
    EXPECT_EQ(removed_again.error().kind, fw::CredentialFailure::NoEntry);
  }).get();
}

// Runs in a child process started by the next test, with a bus address nobody listens on.
TEST(GtkCredentialStore, UnreachableServiceProbe) {
  if (!std::getenv("FW_SMOKE_UNREACHABLE_BUS_PROBE"))
    GTEST_SKIP() << "runs only as the child of ReportsAnUnreachableSessionBusAsUnavailable";
  auto platform = fw::gtk::create_platform();
  auto result = platform->credential_store().get("fw.smoke", "entry");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, fw::CredentialFailure::Unavailable);
  SmokeHost host(*platform);
  ASSERT_TRUE(platform->init(host));
  // Without a bus there is no notification service either: an error, not a hang.
  auto shown = notify_from_worker(*platform, host, "no bus");
  ASSERT_TRUE(shown) << "no answer";
  EXPECT_FALSE(*shown);
  // Nor a tray host: the icon falls back or goes unseen, and the program carries on.
  {
    fw::TraySpec tray;
    tray.id = "no-host";
    tray.icon_width = tray.icon_height = 1;
    tray.icon_rgba = {0, 0, 0, 255};
    tray.menu.items = {fw::MenuItem::item("quit", "Quit")};
    EXPECT_TRUE(platform->create_tray(tray));
    EXPECT_TRUE(platform->set_menu_item_text("quit", "Quit now"));
  }
}

TEST(GtkCredentialStore, ReportsAnUnreachableSessionBusAsUnavailable) {
  // GLib keeps the first session bus connection for the process's life (and a forked copy of it
  // is unusable), so the probe runs in a freshly started process.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  auto probe =
      zanto::test::ChildProcess::spawn(
          {self, "--gtest_filter=GtkCredentialStore.UnreachableServiceProbe", "--gtest_brief=1"},
          {.environment = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fw-smoke-bus"},
                           {"FW_SMOKE_UNREACHABLE_BUS_PROBE", "1"}}})
          .value();
  probe.close_input();
  while (auto line = probe.read_line(std::chrono::seconds(90)))
    std::cout << *line << '\n';
  EXPECT_EQ(probe.wait(), 0) << "the probe did not see an Unavailable error";
}

// Before the toolkit starts: a bus that answers is kept; one that takes the connection and never
// speaks is dropped within the limit, and the process then meets no bus at once.
TEST(SessionBusCheck, KeepsABusThatAnswersAndDropsOneThatNeverSpeaks) {
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!session)
    GTEST_FAIL() << "no session bus (run inside tests/e2e/run_session.sh)";
  const std::string session_address = session;
  EXPECT_EQ(fw::gtk::drop_session_bus_unless_it_answers(), fw::gtk::SessionBus::Answers);
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), session_address);

  auto folder = TempDir::create();
  ASSERT_TRUE(folder) << folder.error();
  const StalledBus stalled(*folder / "bus");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", stalled.address().c_str(), 1);
  EXPECT_EQ(fw::gtk::drop_session_bus_unless_it_answers(std::chrono::milliseconds(300)),
            fw::gtk::SessionBus::Dropped);
  fw::gtk::GErrorSlot error;
  const auto bus = fw::gtk::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  EXPECT_FALSE(bus) << "the stalled bus is still the process's bus";
}

class DesktopTest : public PlatformTest {
protected:
};

TEST_F(DesktopTest, NotificationsReachTheDaemonFromAnyThread) {
  if (!have_session_bus())
    GTEST_FAIL() << "no session bus (run inside tests/e2e/run_session.sh)";
  auto shown = notify_from_worker(*platform, *host, "from a worker");
  ASSERT_TRUE(shown) << "no answer";
  EXPECT_TRUE(*shown) << shown->error().message;
}

TEST_F(DesktopTest, DirectoriesNameTheApplication) {
  auto dirs = platform->directories("com.example.smoke");
  ASSERT_TRUE(dirs.roaming_data);
  EXPECT_EQ(dirs.roaming_data->filename(), "com.example.smoke");
  ASSERT_TRUE(dirs.local_data);
  EXPECT_EQ(dirs.local_data->filename(), "com.example.smoke");
  EXPECT_TRUE(dirs.downloads);
}

TEST_F(DesktopTest, MonitorsAndCursorAreReported) {
  auto monitors = platform->monitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_GT(monitors[0].size.width, 0u);
  EXPECT_GT(monitors[0].size.height, 0u);
  EXPECT_GE(monitors[0].scale_factor, 1.0);
  EXPECT_TRUE(platform->cursor_position());
}

TEST_F(DesktopTest, OpenerReportsFailureWithoutHanging) {
  // No handler is registered for this scheme; the failure must come back, from any thread.
  auto from_worker = std::async(std::launch::async,
                                [&] { return platform->open_url("fw-smoke-unhandled://nothing"); });
  std::thread waiter;
  const bool finished = host->run([&] {
    // The worker's launch is posted to this loop; wait for it without blocking the loop.
    waiter = std::thread([&] {
      from_worker.wait();
      platform->post([&] { platform->quit(0); });
    });
  });
  waiter.join();
  ASSERT_TRUE(finished);
  auto result = from_worker.get();
  EXPECT_FALSE(result);
  EXPECT_FALSE(platform->open_url("not a url"));
}

// The desktop's handler for web and mail links is a stand-in that appends the URL it is started
// with to a file, so the test sees exactly what the desktop was handed.
class OpenerTest : public PlatformTest {
protected:
  void SetUp() override {
    auto created = TempDir::create();
    ASSERT_TRUE(created) << created.error();
    folder.emplace(std::move(*created));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const auto path = *folder / name;
      std::filesystem::create_directories(path);
      ::setenv(name, path.c_str(), 1);
    }
    const auto browser = *folder / "stand-in-browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log().string() << "'\n";
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    register_default_handler("fw-smoke-browser.desktop", browser.string() + " %u",
                             {"https", "mailto"});
    PlatformTest::SetUp();
  }

  std::filesystem::path log() const { return *folder / "opened.log"; }

  // The URLs the stand-in was started with, once `count` of them have arrived (each launch is a
  // process of its own, so they arrive in any order) or 30 seconds have passed; sorted.
  std::vector<std::string> opened(std::size_t count) const {
    std::vector<std::string> urls;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      urls.clear();
      std::istringstream lines(file_contents(log()));
      for (std::string line; std::getline(lines, line);)
        urls.push_back(line);
      if (urls.size() >= count)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    std::sort(urls.begin(), urls.end());
    return urls;
  }

  std::optional<TempDir> folder;
};

// Valid links that an RFC 3986 check refuses (a lone "%", "%00") reach the desktop exactly as the
// URL parser writes them, from the main thread and from a worker alike.
TEST_F(OpenerTest, HandsTheDesktopEachUrlAsTheParserWritesIt) {
  struct Case {
    std::string given;
    std::string handed;
  };
  const std::vector<Case> cases = {
      {"https://example.com/search?q=100%", "https://example.com/search?q=100%"},
      {"https://example.com/%zz", "https://example.com/%zz"},
      {"https://example.com/a%00b", "https://example.com/a%00b"},
      {"https://example.com/notes#50%", "https://example.com/notes#50%"},
      {"HTTPS://Example.COM/a b?c d", "https://example.com/a%20b?c%20d"},
      {"mailto:someone@example.com?subject=100% sure",
       "mailto:someone@example.com?subject=100%%20sure"},
  };
  std::vector<fw::Result<>> on_main;
  std::vector<fw::Result<>> on_worker;
  std::thread worker;
  const bool finished = host->run([&] {
    for (const auto& c : cases)
      on_main.push_back(platform->open_url(c.given));
    worker = std::thread([&] {
      for (const auto& c : cases)
        on_worker.push_back(platform->open_url(c.given));
      platform->post([&] { platform->quit(0); });
    });
  });
  worker.join();
  ASSERT_TRUE(finished);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(on_main[i]) << cases[i].given << ": " << on_main[i].error().message;
    EXPECT_TRUE(on_worker[i]) << cases[i].given << ": " << on_worker[i].error().message;
    expected.insert(expected.end(), 2, cases[i].handed);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened(expected.size()), expected);
}

} // namespace
} // namespace zanto::test
