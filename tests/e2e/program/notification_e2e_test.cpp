// The web app's notifications from the real program: what reaches the session's notification
// daemon (dunst, which reads markup in the body) and what it shows; a bus without a daemon; and
// a frozen daemon or bus, which must not hold the window.
#include "tests/e2e/faults/private_desktop.h"
#include "tests/e2e/program/program_test.h"
#include "tests/support/file_contents.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <pango/pango.h>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

// Puts a stand-in for GNOME's settings program first on PATH and names GNOME as the desktop; the
// stand-in writes its arguments to the file it answers.
std::filesystem::path fake_gnome_settings(const std::filesystem::path& root) {
  const auto bin = root / "bin";
  std::filesystem::create_directories(bin);
  const auto record = root / "settings-args";
  const auto script = bin / "gnome-control-center";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  return record;
}

// The lines of the first Notify call that dbus-monitor prints, from its arguments to its
// expiry time.
std::vector<std::string> first_notify_call(ChildProcess& monitor) {
  std::vector<std::string> lines;
  bool in_call = false;
  while (auto line = monitor.read_line(20s)) {
    if (line->find("member=Notify") != std::string::npos)
      in_call = true;
    else if (in_call)
      lines.push_back(*line);
    if (in_call && line->starts_with("   int32 "))
      break;
  }
  return lines;
}

// The text dunst draws for its notification with `summary`: its message (the daemon's own
// format, summary and body, as Pango markup) as Pango renders it. Closing the notifications
// moves them into dunst's history, where their messages can be read.
std::optional<std::string> text_dunst_shows(const std::string& summary) {
  std::optional<std::string> shown;
  wait_until(
      [&] {
        capture("dunstctl close-all");
        const auto history = fw::Json::parse(capture("dunstctl history"), nullptr, false);
        if (history.is_discarded() || !history.contains("data"))
          return false;
        for (const auto& entry : history["data"][0]) {
          if (entry["summary"]["data"] != summary)
            continue;
          const std::string markup = entry["message"]["data"];
          gchar* text = nullptr;
          if (pango_parse_markup(markup.c_str(), -1, 0, nullptr, &text, nullptr, nullptr)) {
            shown = text;
            g_free(text);
          } else {
            shown = "(not valid markup) " + markup;
          }
          return true;
        }
        return false;
      },
      30s);
  return shown;
}

// dunst advertises "body-markup": the body must arrive escaped so that the notification shows
// exactly the text the web app sent, and carry the program's icon and desktop entry. The Notify
// call is watched on its way with dbus-monitor; the daemon's answer is what lets notify answer
// null.
TEST_F(ProgramTest, NotificationFromTheWebAppShowsItsTextsAsSentWithTheProgramsIcon) {
  const auto settings_args = fake_gnome_settings(folders->root());
  auto monitor = ChildProcess::spawn(
      {"dbus-monitor", "--session",
       "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"},
      ChildPipes::StdinAndStdout);
  ASSERT_TRUE(monitor) << monitor.error();
  // Its first line comes once it watches the bus.
  ASSERT_TRUE(monitor->read_line(20s)) << "dbus-monitor did not start";

  auto web_app = start_web_app({"--scenario", "shell-commands"});
  auto program = start_program();
  auto notified = web_app.wait_report("notify", 60s);
  ASSERT_TRUE(notified) << "the web app never reported its notify call";
  EXPECT_EQ((*notified)["value"]["ok"], true) << notified->dump();
  EXPECT_TRUE((*notified)["value"]["value"].is_null()) << notified->dump();

  // Cut to 120 characters.
  const std::string title = "E2E notice " + std::string(109, 'n');
  const std::string body = "From <b>the</b> web app & R&D <i> \xF0\x9F\x9A\x80";
  const auto call = first_notify_call(*monitor);
  ASSERT_GE(call.size(), 4u) << "no Notify call seen";
  EXPECT_EQ(call[0], "   string \"Zanto\"");
  EXPECT_EQ(call[2], "   string \"zanto-desktop\"") << "the icon name";
  EXPECT_EQ(call[3], "   string \"" + title + "\"");
  // The hint's name, then its value on the next line.
  auto hint = std::find_if(call.begin(), call.end(), [](const std::string& line) {
    return line.ends_with("string \"desktop-entry\"");
  });
  ASSERT_NE(hint, call.end()) << "no desktop-entry hint";
  ASSERT_NE(std::next(hint), call.end());
  EXPECT_TRUE(std::next(hint)->ends_with("variant             string \"zanto-desktop\""))
      << *std::next(hint);

  EXPECT_EQ(text_dunst_shows(title), title + "\n" + body);

  auto settings = web_app.wait_report("settings", 30s);
  ASSERT_TRUE(settings);
  EXPECT_EQ((*settings)["value"]["ok"], true) << settings->dump();
  EXPECT_TRUE(wait_until([&] { return file_contents(settings_args) == "notifications\n"; }, 30s))
      << "the desktop's settings program was not started with its notifications panel";
}

// A session bus of its own with no notification daemon on it, and a desktop whose settings the
// shell does not know.
TEST_F(ProgramTest, WithoutANotificationDaemonNotifySaysItCouldNotShow) {
  const PrivateDesktop desktop(folders->root() / "desktop",
                               {.keyring = Keyring::None, .notifications = false, .tray_host = false});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", desktop.address().c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "fixture-desktop", 1);

  auto web_app = start_web_app({"--scenario", "shell-commands"});
  auto program = start_program();
  auto notified = web_app.wait_report("notify", 60s);
  ASSERT_TRUE(notified) << "the web app never reported its notify call";
  EXPECT_EQ((*notified)["value"]["ok"], false) << notified->dump();
  EXPECT_EQ((*notified)["value"]["error"], "Could not show notification");

  auto settings = web_app.wait_report("settings", 30s);
  ASSERT_TRUE(settings);
  EXPECT_EQ((*settings)["value"]["ok"], false) << settings->dump();
  EXPECT_EQ((*settings)["value"]["error"], "Could not open notification settings");
}

enum class Stalled { Daemon, Bus };

void PrintTo(Stalled stalled, std::ostream* out) {
  *out << (stalled == Stalled::Daemon ? "Daemon" : "Bus");
}

class NotifyStallTest : public ProgramTest, public ::testing::WithParamInterface<Stalled> {};

// A notification daemon, or the whole session bus, that stops answering mid-run: notify answers
// "Could not show notification" within a few seconds, and the window answers the page's other
// calls all the while. The figures are printed; the bounds are generous, far above a working
// run's and far below the whole wait that a held window shows.
TEST_P(NotifyStallTest, NotifyFailsInTimeAndTheWindowKeepsAnswering) {
  PrivateDesktop desktop(folders->root() / "desktop",
                         {.keyring = Keyring::None, .notifications = true, .tray_host = false});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", desktop.address().c_str(), 1);

  auto web_app = start_web_app({"--scenario", "notify-stall"});
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("ready", 60s)) << "the web app never loaded";
  if (GetParam() == Stalled::Daemon)
    desktop.freeze_notifications();
  else
    desktop.freeze_bus();
  ASSERT_TRUE(web_app.post("/control/action?name=go", 10s));

  auto notified = web_app.wait_report("notify", 60s);
  ASSERT_TRUE(notified) << "the web app never reported its notify call";
  const auto& value = (*notified)["value"];
  std::cout << "notify answered after " << value["elapsedMs"].get<double>() << " ms; "
            << value["beats"] << " other calls answered meanwhile, the longest wait "
            << value["maxGapMs"].get<double>() << " ms\n";
  EXPECT_EQ(value["answer"]["ok"], false) << notified->dump();
  EXPECT_EQ(value["answer"]["error"], "Could not show notification");
  EXPECT_LT(value["elapsedMs"].get<double>(), 15000.0);
  EXPECT_GE(value["beats"].get<int>(), 5) << "the window did not answer while notify waited";
  EXPECT_LT(value["maxGapMs"].get<double>(), 2500.0);
}

INSTANTIATE_TEST_SUITE_P(Frozen, NotifyStallTest,
                         ::testing::Values(Stalled::Daemon, Stalled::Bus),
                         [](const auto& info) {
                           return info.param == Stalled::Daemon ? std::string("Daemon")
                                                                : std::string("Bus");
                         });

} // namespace
} // namespace zanto::test
