// The notification-area icon in the running program: how it is built, what set_badge makes it
// show, and what its icon and menu do.
#include "src/base/web_app_origin.h"
#include "src/commands/shell_commands.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/web_app.h"
#include "tests/support/run_and_capture.h"

#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

// U+2026, the single-character ellipsis used in menu texts and at the end of shortened workspace
// names.
const std::string kEllipsis = "\u2026";

// A missing tray records a non-fatal failure and returns a default spec, so the test goes on and
// its later checks fail against empty fields.
fw::TraySpec tray(RunningApp& running) {
  auto spec = running.page().tray("main");
  if (!spec) {
    ADD_FAILURE() << "the program has no tray icon \"main\"";
    return {};
  }
  return *spec;
}

// The pointer points into `spec`, so it is valid only while that spec lives; null comes back after
// a failure is recorded.
const fw::MenuItem* item(const fw::TraySpec& spec, const std::string& id) {
  for (const auto& entry : spec.menu.items)
    if (entry.id == id)
      return &entry;
  ADD_FAILURE() << "no tray item " << id;
  return nullptr;
}

// One line per entry, "id|text|accelerator" and " disabled" where it is, "---" for a separator.
std::vector<std::string> describe(const fw::Menu& menu) {
  std::vector<std::string> lines;
  for (const auto& entry : menu.items) {
    if (entry.kind == fw::MenuItemKind::Separator) {
      lines.push_back("---");
      continue;
    }
    // An entry with no accelerator still ends with a bar, as in "tray-open|Open Zanto|".
    lines.push_back(entry.id + "|" + entry.text + "|" + entry.accelerator.value_or("") +
                    (entry.enabled ? "" : " disabled"));
  }
  return lines;
}

// The whole menu is compared in order, so adding, moving, renaming or re-enabling any entry must
// change this list.
TEST(BuildTray, ShowsTheGlyphTheTooltipAndTheThirteenEntries) {
  RunningApp running;
  const auto spec = tray(running);
  EXPECT_EQ(spec.id, "main");
  EXPECT_EQ(spec.tooltip, "Zanto");
  EXPECT_TRUE(spec.icon_is_template);
  EXPECT_FALSE(spec.menu_on_left_click);
  EXPECT_EQ(describe(spec.menu), (std::vector<std::string>{
                                     "tray-workspace|Zanto| disabled",
                                     "tray-approvals|No posts waiting for review| disabled",
                                     "---",
                                     "tray-new-post|New Post|CmdOrCtrl+N",
                                     "tray-kefo|Ask Kefo" + kEllipsis + "|Alt+Shift+Space",
                                     "tray-search|Search" + kEllipsis + "|CmdOrCtrl+K",
                                     "---",
                                     "tray-open|Open Zanto|",
                                     "tray-calendar|Calendar|",
                                     "tray-settings|Settings" + kEllipsis + "|CmdOrCtrl+,",
                                     "tray-updates|Check for Updates" + kEllipsis + "|",
                                     "---",
                                     "tray-quit|Quit Zanto|CmdOrCtrl+Q",
                                 }));

  // The decoded glyph: black wherever it is drawn, transparent around it.
  ASSERT_EQ(spec.icon_width, 36u);
  ASSERT_EQ(spec.icon_height, 36u);
  ASSERT_EQ(spec.icon_rgba.size(), 36u * 36u * 4u);
  std::size_t drawn = 0, clear = 0;
  // Pixels are four bytes, RGBA, so alpha is at p + 3.
  for (std::size_t p = 0; p < spec.icon_rgba.size(); p += 4) {
    const auto alpha = spec.icon_rgba[p + 3];
    if (alpha == 0) {
      ++clear;
      continue;
    }
    ++drawn;
    // The OR of the three colour channels is zero only when all three are zero.
    EXPECT_EQ(spec.icon_rgba[p] | spec.icon_rgba[p + 1] | spec.icon_rgba[p + 2], 0)
        << "pixel " << p / 4 << " is not black";
  }
  // Of 1296 pixels, more than 129 must be drawn and more than 324 clear, so neither an empty nor a
  // filled square passes.
  EXPECT_GT(drawn, 36u * 36u / 10);
  EXPECT_GT(clear, 36u * 36u / 4);
  // Byte 3 is the alpha of pixel 0, the top-left corner.
  EXPECT_EQ(spec.icon_rgba[3], 0) << "the corners are transparent";

  // Where the glyph is not tinted to suit the panel (Linux trays), the colour icon at the sizes
  // hosts draw: mostly the product's violet (#6d42cc), which shows on light and dark panels.
  std::vector<std::uint32_t> sizes;
  for (const auto& icon : spec.untinted_icons) {
    SCOPED_TRACE(icon.width);
    sizes.push_back(icon.width);
    EXPECT_EQ(icon.height, icon.width);
    ASSERT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);
    std::size_t violet = 0;
    for (std::size_t p = 0; p < icon.rgba.size(); p += 4) {
      const int r = icon.rgba[p], g = icon.rgba[p + 1], b = icon.rgba[p + 2];
      // An opaque pixel counts when blue > red > green and blue exceeds green by over 100; #6d42cc
      // is 109, 66, 204, which passes with a gap of 138.
      violet += icon.rgba[p + 3] == 255 && b > r && r > g && b - g > 100;
    }
    // More than half of the pixels must count: for 22 px that is over 242 of 484.
    EXPECT_GT(violet, icon.rgba.size() / 4 / 2) << "not mostly violet";
  }
  // The sizes must come in this order, not just as a set.
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{22, 24, 32, 48}));
}

// Runs startup_failure_main in "tray" mode, with the XDG folders pointed into a fresh temporary
// directory, and expects status 101 and exactly this one line on standard error.
TEST(BuildTray, ANotificationAreaThatRefusesTheIconEndsSetup) {
  auto folders = test::TempDir::create().value();
  auto outcome = test::run_and_capture({ZANTO_STARTUP_FAILURE_PROGRAM, "tray"},
                                       {{"XDG_RUNTIME_DIR", folders.path().string()},
                                        {"XDG_DATA_HOME", (folders.path() / "data").string()},
                                        {"XDG_CONFIG_HOME", (folders.path() / "config").string()}});
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_EQ(outcome.standard_error,
            "error while running application: the notification area is unavailable\n");
}

// The program with window "main" showing the web application.
struct WebAppRunning {
  // Window "main" shows /inbox on the web-app origin, so set_badge calls come from an allowed
  // page.
  WebAppRunning() { running.page().force_url("main", web_app("/inbox")); }
  fw::headless::CallResult set_badge(fw::Json args) {
    return running.page().call("main", "set_badge", std::move(args));
  }
  RunningApp running;
};

struct Shown {
  std::string workspace;
  std::string review;
  bool review_enabled = false;
  std::string tooltip;
};

// Gives an empty Shown (blank strings, review disabled) when either item is missing, after item
// has recorded the failure.
Shown shown(RunningApp& running) {
  const auto spec = tray(running);
  const auto* workspace = item(spec, "tray-workspace");
  const auto* review = item(spec, "tray-approvals");
  if (!workspace || !review)
    return {};
  // The workspace line stays disabled whatever set_badge passes.
  EXPECT_FALSE(workspace->enabled) << "the workspace line is never enabled";
  return {workspace->text, review->text, review->enabled, spec.tooltip};
}

TEST(SetBadge, ShowsTheCountAndTheWorkspaceInTheTray) {
  // Byte sequences let the length cases check that the 40-character limit counts characters, not
  // bytes: 41 three-byte letters are 123 bytes, and 41 emoji are 164.
  const std::string kanji = "\xE6\xBC\xA2";      // U+6F22, 3 bytes
  const std::string rocket = "\xF0\x9F\x9A\x80"; // U+1F680, outside the BMP
  const std::string nbsp = "\xC2\xA0";
  const std::string ideographic_space = "\xE3\x80\x80"; // U+3000
  const std::string zero_width_space = "\xE2\x80\x8B";  // U+200B, not White_Space
  const std::string none_waiting = "No posts waiting for review";
  const std::string one_waiting = "Review 1 post waiting" + kEllipsis;
  const auto waiting = [&](const std::string& shown) {
    return "Review " + shown + " posts waiting" + kEllipsis;
  };
  // The tooltip names the review line only when posts are waiting; with count 0 it is plain
  // "Zanto".
  const auto tip = [](const std::string& review) { return "Zanto \u00B7 " + review; };
  struct Case {
    std::string what;
    fw::Json args;
    Shown expected;
  };
  // In order: a case without a workspace keeps the one before it.
  const std::vector<Case> cases = {
      {"one post", {{"count", 1}, {"workspace", "Acme"}}, {"Acme", one_waiting, true, tip(one_waiting)}},
      {"none waiting, workspace absent", {{"count", 0}}, {"Acme", none_waiting, false, "Zanto"}},
      {"two posts", {{"count", 2}, {"workspace", nullptr}},
       {"Acme", waiting("2"), true, tip(waiting("2"))}},
      {"99 posts", {{"count", 99}}, {"Acme", waiting("99"), true, tip(waiting("99"))}},
      {"100 posts", {{"count", 100}}, {"Acme", waiting("99+"), true, tip(waiting("99+"))}},
      {"the largest count", {{"count", 4294967295u}},
       {"Acme", waiting("99+"), true, tip(waiting("99+"))}},
      {"padded", {{"count", 0}, {"workspace", " \t Team Blue \n"}},
       {"Team Blue", none_waiting, false, "Zanto"}},
      {"padded with Unicode white space",
       {{"count", 0}, {"workspace", nbsp + ideographic_space + "Team" + nbsp + "Red" + nbsp}},
       {"Team" + nbsp + "Red", none_waiting, false, "Zanto"}},
      {"empty", {{"count", 0}, {"workspace", ""}}, {"Zanto", none_waiting, false, "Zanto"}},
      {"blanks and tabs only", {{"count", 0}, {"workspace", "  \t\t "}},
       {"Zanto", none_waiting, false, "Zanto"}},
      {"a zero-width space is not white space", {{"count", 0}, {"workspace", zero_width_space}},
       {zero_width_space, none_waiting, false, "Zanto"}},
      {"40 characters", {{"count", 0}, {"workspace", repeat("w", 40)}},
       {repeat("w", 40), none_waiting, false, "Zanto"}},
      {"41 characters", {{"count", 0}, {"workspace", repeat("w", 41)}},
       {repeat("w", 39) + kEllipsis, none_waiting, false, "Zanto"}},
      {"40 characters once trimmed", {{"count", 0}, {"workspace", "  " + repeat("w", 40) + "  "}},
       {repeat("w", 40), none_waiting, false, "Zanto"}},
      {"40 three-byte letters", {{"count", 0}, {"workspace", repeat(kanji, 40)}},
       {repeat(kanji, 40), none_waiting, false, "Zanto"}},
      {"41 three-byte letters", {{"count", 0}, {"workspace", repeat(kanji, 41)}},
       {repeat(kanji, 39) + kEllipsis, none_waiting, false, "Zanto"}},
      {"40 emoji", {{"count", 0}, {"workspace", repeat(rocket, 40)}},
       {repeat(rocket, 40), none_waiting, false, "Zanto"}},
      {"41 emoji", {{"count", 0}, {"workspace", repeat(rocket, 41)}},
       {repeat(rocket, 39) + kEllipsis, none_waiting, false, "Zanto"}},
      {"white space inside is kept", {{"count", 0}, {"workspace", repeat("w", 38) + "  x"}},
       {repeat("w", 38) + " " + kEllipsis, none_waiting, false, "Zanto"}},
  };
  // One app runs every case because later cases depend on earlier ones: "none waiting, workspace
  // absent" still shows Acme, and a null workspace keeps it too. A name over 40 characters keeps
  // 39 and adds the ellipsis, so 38 w + "  x" becomes 38 w, one space and the ellipsis. A count of
  // 100 or more shows "99+".
  WebAppRunning app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = app.set_badge(c.args);
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    // A successful set_badge answers null.
    EXPECT_EQ(answer.value, fw::Json(nullptr));
    const auto now = shown(app.running);
    EXPECT_EQ(now.workspace, c.expected.workspace);
    EXPECT_EQ(now.review, c.expected.review);
    EXPECT_EQ(now.review_enabled, c.expected.review_enabled);
    EXPECT_EQ(now.tooltip, c.expected.tooltip);
  }
}

TEST(SetBadge, RefusesOtherCallersAndBadArgumentsWithoutTouchingTheTray) {
  WebAppRunning app;
  const auto before = describe(tray(app.running).menu);
  const fw::Json args = {{"count", 3}, {"workspace", "Elsewhere"}};

  app.running.page().force_url("main", "app://localhost/index.html");
  auto answer = app.set_badge(args);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Native commands are available only to Zanto");

  app.running.page().force_url("main", "https://outside.example/");
  answer = app.set_badge(args);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Command set_badge not allowed by ACL");

  // A sender whose URL the backend could not tell.
  app.running.page().force_url("main", web_app("/inbox"));
  const auto running = app.running.app();
  // The command body is called directly, with a caller that has no URL, since a page call always
  // carries one here.
  const auto untold = set_badge(fw::CallingWindow(running, "main", std::nullopt), running,
                                running.state<TrayState>(), 3, "Elsewhere");
  ASSERT_FALSE(untold);
  EXPECT_EQ(untold.error().message, "Window unavailable");

  struct Case {
    fw::Json args;
    std::string key;
  };
  // Each refusal must name the key at fault. count is refused when absent, negative, 4294967296
  // (one past the largest accepted count), fractional, text or null; workspace is refused as a
  // number or an array.
  const std::vector<Case> bad = {
      {fw::Json::object(), "count"},
      {{{"count", -1}}, "count"},
      {{{"count", 4294967296u}}, "count"},
      {{{"count", 1.5}}, "count"},
      {{{"count", "3"}}, "count"},
      {{{"count", nullptr}}, "count"},
      {{{"count", 3}, {"workspace", 7}}, "workspace"},
      {{{"count", 3}, {"workspace", fw::Json::array({"a"})}}, "workspace"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.args.dump());
    answer = app.set_badge(c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.value.get<std::string>().starts_with("invalid args `" + c.key +
                                                            "` for command `set_badge`"))
        << answer.value.dump();
  }
  // No refused call may change the menu or the tooltip.
  EXPECT_EQ(describe(tray(app.running).menu), before);
  EXPECT_EQ(tray(app.running).tooltip, "Zanto");
}

TEST(SetBadge, AnswersNullWhenTheTrayCannotChange) {
  WebAppRunning app;
  // With the tray failing, set_badge still answers null and the tray keeps its start-up texts.
  app.running.page().fail_tray(true);
  auto answer = app.set_badge({{"count", 5}, {"workspace", "Acme"}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value, fw::Json(nullptr));
  const auto now = shown(app.running);
  EXPECT_EQ(now.workspace, "Zanto");
  EXPECT_EQ(now.review, "No posts waiting for review");
  EXPECT_FALSE(now.review_enabled);
  EXPECT_EQ(now.tooltip, "Zanto");

  app.running.page().fail_tray(false);
  // Once the tray works again, a call with only a count updates the review line.
  ASSERT_TRUE(app.set_badge({{"count", 5}}).ok);
  EXPECT_EQ(shown(app.running).review, "Review 5 posts waiting" + kEllipsis);
}

// What a test can see change in the program.
struct Observed {
  // Events are counted as those delivered to window "main", not only command events.
  std::size_t events = 0;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool operator==(const Observed&) const = default;
};

Observed observe(RunningApp& running) {
  const auto main = running.page().window("main");
  return {running.page().events("main").size(), main.visible, main.focused, main.minimized};
}

// "main" listens for zanto:command so that tray commands show up in its event list. An ASSERT in a
// void helper returns only from the helper, and the test goes on.
void listen_for_commands(RunningApp& running) {
  ASSERT_TRUE(running.page().listen("main", "zanto:command").ok);
}

// Window "main" minimised and then hidden, as by a close with keep-in-background.
void put_main_away(RunningApp& running) {
  // Minimise first, then close to the background and drop focus, so every check below starts from
  // a hidden, minimised, unfocused window.
  running.page().minimize("main");
  ASSERT_TRUE(running.page().request_close("main"));
  running.page().set_focused("main", false);
  const auto seen = observe(running);
  ASSERT_FALSE(seen.visible);
  ASSERT_TRUE(seen.minimized);
  ASSERT_FALSE(seen.focused);
}

TEST(TrayIconEvent, ALeftClickBringsMainForwardAndADoubleClickDoesNot) {
  RunningApp running;
  listen_for_commands(running);
  put_main_away(running);
  // A double-click leaves the window hidden, minimised and unfocused.
  running.page().click_tray("main", fw::TrayEventKind::DoubleClick);
  EXPECT_EQ(observe(running), (Observed{0, false, false, true}));

  // A single click shows, restores and focuses "main", sends no event and does not end the
  // program.
  running.page().click_tray("main", fw::TrayEventKind::Click);
  EXPECT_EQ(observe(running), (Observed{0, true, true, false}));
  EXPECT_FALSE(running.page().exit_code());
}

TEST(TrayMenuEvent, CommandItemsBringMainForwardThenSendTheirCommand) {
  RunningApp running;
  listen_for_commands(running);
  put_main_away(running);
  const std::vector<std::pair<std::string, std::string>> items = {
      {"tray-new-post", "new-post"},       {"tray-search", "open-search"},
      {"tray-calendar", "go-calendar"},    {"tray-settings", "open-settings"},
      {"tray-approvals", "go-approvals"},
  };
  // Events are never cleared, so `sent` is the running total and each pass waits for one more than
  // the last.
  std::size_t sent = 0;
  for (const auto& [id, command] : items) {
    SCOPED_TRACE(id);
    // Each item starts again from the hidden state, so every item must bring "main" forward
    // itself.
    put_main_away(running);
    running.page().click_tray_menu("main", id);
    const auto events = running.page().wait_for_events("main", ++sent);
    ASSERT_EQ(events.size(), sent);
    EXPECT_EQ(events.back()["event"], "zanto:command");
    EXPECT_EQ(events.back()["payload"], (fw::Json{{"command", command}}));
    // The event count must equal the items clicked so far: each item sends exactly one command.
    EXPECT_EQ(observe(running), (Observed{sent, true, true, false}));
  }
}

TEST(TrayMenuEvent, OpenBringsMainForwardAndSendsNothing) {
  RunningApp running;
  listen_for_commands(running);
  put_main_away(running);
  running.page().click_tray_menu("main", "tray-open");
  EXPECT_EQ(observe(running), (Observed{0, true, true, false}));
}

// Quick Ask and the update check are seams here; neither may touch window "main".
TEST(TrayMenuEvent, QuickAskUpdatesAndTheInformationLinesLeaveMainAlone) {
  RunningApp running;
  listen_for_commands(running);
  put_main_away(running);
  const auto away = observe(running);
  // Unknown and near-miss ids ("tray-", "", "quit", a trailing space) must be ignored just like
  // Quick Ask, Updates and the workspace line.
  for (const std::string id : {"tray-kefo", "tray-updates", "tray-workspace", "tray-", "",
                               "quit", "new-post", "tray-quit "}) {
    SCOPED_TRACE(id);
    running.page().click_tray_menu("main", id);
    EXPECT_EQ(observe(running), away);
    EXPECT_FALSE(running.page().exit_code());
  }
}

TEST(TrayMenuEvent, QuitEndsTheProgramWithZero) {
  RunningApp running;
  running.page().click_tray_menu("main", "tray-quit");
  EXPECT_EQ(running.page().exit_code(), 0);
  // stop(7) still reports 0 once Quit has ended the program.
  EXPECT_EQ(running.stop(7), 0);
}

// Without window "main" the items that bring it forward do nothing, and Quit still ends the
// program: nothing else could end it then.
TEST(TrayMenuEvent, WithMainGoneOnlyQuitActsAndItEndsTheProgramWithZero) {
  RunningApp running;
  // "main" is destroyed through the app handle, so no item can bring it forward.
  ASSERT_TRUE(running.app().window("main").destroy());
  for (const std::string id :
       {"tray-new-post", "tray-kefo", "tray-search", "tray-open", "tray-calendar",
        "tray-settings", "tray-updates", "tray-approvals", "tray-workspace"}) {
    SCOPED_TRACE(id);
    running.page().click_tray_menu("main", id);
    EXPECT_FALSE(running.page().window("main").exists);
    EXPECT_TRUE(running.page().events("main").empty());
    EXPECT_FALSE(running.page().exit_code());
  }
  // An icon click of the default kind cannot recreate "main" either.
  running.page().click_tray("main");
  EXPECT_FALSE(running.page().window("main").exists);
  EXPECT_FALSE(running.page().exit_code());

  // Quit still ends the program with 0 without window "main".
  running.page().click_tray_menu("main", "tray-quit");
  EXPECT_EQ(running.page().exit_code(), 0);
  EXPECT_EQ(running.stop(7), 0);
}

} // namespace
} // namespace zanto::testing
