// The program's tray icon as a panel sees it on the session bus: registered with the session's
// StatusNotifierWatcher, its tooltip and menu read over D-Bus, its icon and menu items driven
// through Activate and dbusmenu's Event.
#include "tests/e2e/backend_smoke/tray_client.h"
#include "tests/e2e/program/program_test.h"
#include "tests/e2e/program/x_windows.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

const std::string kEllipsis = "\u2026";

// "label" and " disabled" where it is, "---" for a separator.
std::vector<std::string> describe(const std::vector<TrayClient::MenuEntry>& entries) {
  std::vector<std::string> lines;
  for (const auto& entry : entries)
    lines.push_back(entry.type == "separator" ? "---"
                                              : entry.label + (entry.enabled ? "" : " disabled"));
  return lines;
}

std::optional<std::int32_t> id_of(const std::vector<TrayClient::MenuEntry>& entries,
                                  const std::string& label) {
  for (const auto& entry : entries)
    if (entry.label == label)
      return entry.id;
  return std::nullopt;
}

class TrayProgramTest : public ProgramTest {
protected:
  // The program's item: the session runs one program at a time, and an item whose program has
  // gone no longer answers for its Id.
  std::optional<TrayClient::Item> find_program_item() {
    return client.find_item(
        [&](const TrayClient::Item& item) { return client.string_property(item, "Id") == "main"; });
  }

  TrayClient client;
};

TEST_F(TrayProgramTest, RegistersWithTheWatcherAndAnswersClicksAndBadges) {
  auto web_app = start_web_app({"--scenario", "tray"});
  auto program = start_program();
  auto listening = web_app.wait_report("listening", 60s);
  ASSERT_TRUE(listening) << "the web app never listened for commands";
  ASSERT_EQ((*listening)["value"]["ok"], true) << listening->dump();

  const auto item = find_program_item();
  ASSERT_TRUE(item) << "no tray item registered with the watcher";
  EXPECT_EQ(client.tooltip_title(*item), "Zanto");
  // The colour icon at each size hosts draw, not the black glyph that vanishes on dark panels:
  // mostly the product's violet (#6d42cc), in the pixmaps' ARGB byte order.
  const auto pixmaps = client.icon_pixmaps(*item);
  ASSERT_TRUE(pixmaps);
  std::vector<std::int32_t> sizes;
  for (const auto& pixmap : *pixmaps) {
    SCOPED_TRACE(pixmap.width);
    sizes.push_back(pixmap.width);
    EXPECT_EQ(pixmap.height, pixmap.width);
    ASSERT_EQ(pixmap.bytes.size(), std::size_t(pixmap.width) * pixmap.height * 4);
    std::size_t violet = 0;
    for (std::size_t p = 0; p < pixmap.bytes.size(); p += 4) {
      const int r = pixmap.bytes[p + 1], g = pixmap.bytes[p + 2], b = pixmap.bytes[p + 3];
      violet += pixmap.bytes[p] == 255 && b > r && r > g && b - g > 100;
    }
    EXPECT_GT(violet, pixmap.bytes.size() / 4 / 2) << "not mostly violet";
  }
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{22, 24, 32, 48}));
  EXPECT_EQ(client.bool_property(*item, "ItemIsMenu"), false);
  const auto menu_path = client.string_property(*item, "Menu");
  ASSERT_TRUE(menu_path);
  const auto menu = client.menu(*item, *menu_path);
  ASSERT_TRUE(menu);
  EXPECT_EQ(describe(*menu), (std::vector<std::string>{
                                 "Zanto disabled",
                                 "No posts waiting for review disabled",
                                 "---",
                                 "New Post",
                                 "Ask Kefo" + kEllipsis,
                                 "Search" + kEllipsis,
                                 "---",
                                 "Open Zanto",
                                 "Calendar",
                                 "Settings" + kEllipsis,
                                 "Check for Updates" + kEllipsis,
                                 "---",
                                 "Quit Zanto",
                             }));

  // Closed with keep-in-background on (no settings file): hidden, and a left click on the icon
  // brings it back with the keyboard focus.
  XWindowId main = 0;
  ASSERT_TRUE(wait_until([&] { return (main = shown_window_of(program.pid())) != 0; }, 30s))
      << "window main was never shown";
  ASSERT_TRUE(request_close(main));
  ASSERT_TRUE(wait_until([&] { return !is_viewable(main); }, 30s)) << "closing did not hide main";
  ASSERT_TRUE(client.call_item(*item, "Activate"));
  EXPECT_TRUE(wait_until([&] { return is_viewable(main) && has_focus(main); }, 30s))
      << "Activate did not bring main forward";

  // A menu item clicked through dbusmenu reaches its action: the web app gets "new-post", and
  // answers with set_badge.
  const auto new_post = id_of(*menu, "New Post");
  ASSERT_TRUE(new_post);
  ASSERT_TRUE(client.click(*item, *menu_path, *new_post));
  auto command = web_app.wait_report("command:new-post", 30s);
  ASSERT_TRUE(command) << "the New Post item never reached the web app";
  EXPECT_EQ((*command)["value"]["payload"], (nlohmann::json{{"command", "new-post"}}));
  auto badge = web_app.wait_report("badge", 30s);
  ASSERT_TRUE(badge);
  EXPECT_EQ((*badge)["value"]["ok"], true) << badge->dump();

  const std::string review = "Review 99+ posts waiting" + kEllipsis;
  std::optional<std::string> tooltip;
  std::optional<std::vector<TrayClient::MenuEntry>> after;
  EXPECT_TRUE(wait_until(
      [&] {
        tooltip = client.tooltip_title(*item);
        after = client.menu(*item, *menu_path);
        return tooltip == "Zanto \u00B7 " + review && after && after->size() == menu->size() &&
               describe(*after)[0] == "Team Blue disabled" && describe(*after)[1] == review;
      },
      30s))
      << "the tray shows " << tooltip.value_or("no tooltip") << " and "
      << (after ? ::testing::PrintToString(describe(*after)) : "no menu");
}

std::string describe(const std::optional<ScreenPoint>& point) {
  return point ? std::to_string(point->x) + "," + std::to_string(point->y) : "nowhere";
}

// Under a window manager, which places a window that comes without a position of its own (openbox
// centres it), window "main" comes back where it was: at the position the window state saved,
// after a close to the background and the tray's "Open Zanto"; at the position the user moved it
// to, after another close and a left click on the icon. "Quit Zanto" then ends the program with 0
// and saves that position.
TEST_F(TrayProgramTest, MainComesBackWhereItWasAndQuitSavesThatPlace) {
  auto window_manager = start_window_manager();
  ASSERT_TRUE(window_manager) << window_manager.error();
  const ScreenPoint saved{120, 60};
  const ScreenPoint moved{200, 90};
  const auto state_file = folders->app_config() / ".window-state.json";
  save_main_window_state(folders->app_config(), saved.x, saved.y, 960, 640);

  // This page leaves keepInBackground as it is (unset: a close hides the window).
  auto web_app = start_web_app({"--scenario", "tray"});
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("listening", 60s)) << "the web app never loaded";
  XWindowId main = 0;
  ASSERT_TRUE(wait_until([&] { return (main = shown_window_of(program.pid())) != 0; }, 30s))
      << "window main was never shown";
  std::optional<ScreenPoint> at;
  const auto comes_to = [&](const ScreenPoint& where) {
    return wait_until([&] { return is_viewable(main) && (at = frame_position(main)) == where; },
                      30s);
  };
  ASSERT_TRUE(comes_to(saved)) << "restored at " << describe(at);

  const auto item = find_program_item();
  ASSERT_TRUE(item) << "no tray item registered with the watcher";
  const auto menu_path = client.string_property(*item, "Menu");
  ASSERT_TRUE(menu_path);
  const auto menu = client.menu(*item, *menu_path);
  ASSERT_TRUE(menu);
  const auto open = id_of(*menu, "Open Zanto");
  const auto quit = id_of(*menu, "Quit Zanto");
  ASSERT_TRUE(open && quit);
  const auto close_to_background = [&] {
    return request_close(main) && wait_until([&] { return !is_viewable(main); }, 30s);
  };

  ASSERT_TRUE(close_to_background()) << "closing did not hide main";
  ASSERT_TRUE(client.click(*item, *menu_path, *open));
  EXPECT_TRUE(comes_to(saved)) << "Open Zanto showed it at " << describe(at);

  ASSERT_EQ(std::system(("xdotool windowmove " + std::to_string(main) + " " +
                         std::to_string(moved.x) + " " + std::to_string(moved.y))
                            .c_str()),
            0);
  // Where the window manager put the moved frame is what must be kept.
  ASSERT_TRUE(wait_until([&] { return (at = frame_position(main)) && *at != saved; }, 30s));
  const ScreenPoint placed = *at;
  ASSERT_TRUE(close_to_background()) << "closing did not hide main";
  ASSERT_TRUE(client.call_item(*item, "Activate"));
  EXPECT_TRUE(comes_to(placed)) << "a left click showed it at " << describe(at) << ", not at "
                                << describe(placed);

  ASSERT_TRUE(client.click(*item, *menu_path, *quit));
  ASSERT_TRUE(wait_until([&] { return has_exited(program.pid()); }, 30s))
      << "Quit Zanto did not end the program";
  auto status = program.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
  const auto state = nlohmann::json::parse(std::ifstream(state_file), nullptr, false);
  ASSERT_TRUE(state.contains("main")) << state.dump();
  EXPECT_EQ(describe(ScreenPoint(state["main"].value("x", -1), state["main"].value("y", -1))),
            describe(placed))
      << state.dump();
}

} // namespace
} // namespace zanto::test
