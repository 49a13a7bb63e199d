// Quick Ask in the running program: the window setup builds, the shortcut that toggles it, where
// it lands, and its commands from the right and the wrong callers.
#include "src/quick_ask/quick_ask_commands.h"
#include "src/quick_ask/shortcut_registered.h"
#include "src/startup/startup_seams.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/windows.h"

#include <atomic>
#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

using namespace std::chrono_literals;

const std::string kShortcut = "Alt+Shift+Space";

fw::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h,
                    double scale) {
  return fw::Monitor{"m", {x, y}, {w, h}, scale};
}

// The bar visible with its page, the web app in window "main" listening for commands.
struct BarOpen {
  explicit BarOpen(std::function<void(fw::headless::Controller&)> prepare = {})
      : running(std::move(prepare)) {
    running.page().force_url("main", web_app_url("/inbox"));
    listening = running.page().listen("main", "zanto:command").ok;
    running.page().press_shortcut(kShortcut);
  }
  fw::headless::CallResult submit(const std::string& text) {
    return running.page().call("quick-ask", "quick_ask_submit", {{"text", text}});
  }
  fw::headless::CallResult take() { return running.page().call("main", "quick_ask_take"); }

  RunningApp running;
  bool listening = false;
};

TEST(QuickAskWindow, SetupBuildsTheBarHiddenWithItsAttributesAndRegistersTheShortcut) {
  RunningApp running;
  const auto bar = running.page().window("quick-ask");
  ASSERT_TRUE(bar.exists);
  EXPECT_FALSE(bar.visible);
  EXPECT_EQ(bar.url, kQuickAskPage);
  const fw::WindowSpec& spec = bar.spec;
  EXPECT_EQ(spec.title, "Ask Kefo");
  EXPECT_EQ(spec.inner_size.width, 640);
  EXPECT_EQ(spec.inner_size.height, 64);
  EXPECT_FALSE(spec.min_inner_size);
  EXPECT_FALSE(spec.decorations);
  EXPECT_TRUE(spec.transparent);
  EXPECT_TRUE(spec.always_on_top);
  EXPECT_TRUE(spec.skip_taskbar);
  EXPECT_FALSE(spec.resizable);
  EXPECT_FALSE(spec.shadow);
  EXPECT_TRUE(spec.visible_on_all_workspaces);
  EXPECT_EQ(spec.visibility, fw::Visibility::Hidden);

  // Only the program's own pages load in it.
  EXPECT_FALSE(running.page().navigate("quick-ask", web_app_url("/")));
  EXPECT_FALSE(running.page().navigate("quick-ask", "https://outside.example/"));
  EXPECT_FALSE(running.page().navigate("quick-ask", "http://shell.localhost/quick-ask.html"));
  EXPECT_FALSE(running.page().navigate("quick-ask", "not a url"));
  EXPECT_TRUE(running.page().navigate("quick-ask", "app://localhost/index.html"));
  EXPECT_EQ(running.page().window("quick-ask").url, "app://localhost/index.html");

  EXPECT_EQ(running.page().registered_shortcuts(), std::vector<std::string>{kShortcut});
  EXPECT_TRUE(running.app().state<ShortcutRegistered>().registered);
}

TEST(QuickAskWindow, AShortcutHeldElsewhereLeavesStartUpGoing) {
  RunningApp running(
      [](fw::headless::Controller& environment) { environment.fail_shortcut_registration(true); });
  EXPECT_FALSE(running.app().state<ShortcutRegistered>().registered);
  EXPECT_TRUE(running.page().window("main").exists);
  EXPECT_TRUE(running.page().window("quick-ask").exists);
}

TEST(QuickAskWindow, TheShortcutTogglesTheBarOnTheMonitorUnderTheCursor) {
  RunningApp running([](fw::headless::Controller& environment) {
    environment.set_monitors({monitor(0, 0, 1920, 1080, 1.0), monitor(1920, 0, 2880, 1620, 1.5)});
  });
  auto& page = running.page();
  const auto press_and_place = [&](std::optional<fw::PhysicalPosition> cursor) {
    page.set_cursor(cursor);
    page.press_shortcut(kShortcut);
    const auto bar = page.window("quick-ask");
    EXPECT_TRUE(bar.visible);
    EXPECT_TRUE(bar.focused);
    page.press_shortcut(kShortcut);
    EXPECT_FALSE(page.window("quick-ask").visible) << "the next press hides it";
    return std::pair{bar.position.x, bar.position.y};
  };
  using Place = std::pair<std::int32_t, std::int32_t>;
  // The first monitor at scale 1, then the second at 1.5: mx + (mw - 960) / 2, my + mh - 414.
  EXPECT_EQ(press_and_place(fw::PhysicalPosition{100, 100}), (Place{640, 804}));
  EXPECT_EQ(press_and_place(fw::PhysicalPosition{3000, 1619}), (Place{2880, 1206}));
  // The first monitor's right edge belongs to the second.
  EXPECT_EQ(press_and_place(fw::PhysicalPosition{1920, 0}), (Place{2880, 1206}));
  EXPECT_EQ(press_and_place(fw::PhysicalPosition{1919, 1079}), (Place{640, 804}));
  // Its bottom edge belongs to none: the bar stays where it was, as it does outside every
  // monitor and when the cursor cannot be read.
  EXPECT_EQ(press_and_place(fw::PhysicalPosition{500, 1080}), (Place{640, 804}));
  EXPECT_EQ(press_and_place(fw::PhysicalPosition{-5, -5}), (Place{640, 804}));
  EXPECT_EQ(press_and_place(std::nullopt), (Place{640, 804}));
  page.set_monitors({});
  EXPECT_EQ(press_and_place(fw::PhysicalPosition{100, 100}), (Place{640, 804}));
}

TEST(QuickAskWindow, ABarThatWasClosedStaysGone) {
  RunningApp running;
  EXPECT_FALSE(running.page().request_close("quick-ask"));
  ASSERT_FALSE(running.page().window("quick-ask").exists);
  running.page().press_shortcut(kShortcut);
  EXPECT_FALSE(running.page().window("quick-ask").exists);
  EXPECT_EQ(running.app().window_labels(), std::vector<std::string>{"main"});
}

TEST(QuickAskSubmit, TrimsCountsCharactersAndHandsTheTextToTheWebApp) {
  struct Case {
    std::string name;
    std::string text;
    std::string refusal; // "" when accepted
    std::string stored;
  };
  const std::string letter = "\xE3\x81\x82"; // あ, three bytes
  const std::vector<Case> cases = {
      {"blanks and line breaks", " \t\r\n \n", "Type something to ask Kefo", ""},
      {"Unicode blanks only", "\xE3\x80\x80\xC2\xA0\xE2\x80\xA8", "Type something to ask Kefo",
       ""},
      {"trimmed at both ends", "\xE3\x80\x80 What is new?\n\xE2\x80\x83", "", "What is new?"},
      {"inner blanks kept", "  one\n\ntwo  ", "", "one\n\ntwo"},
      {"4000 three-byte letters", repeat(letter, 4000), "", repeat(letter, 4000)},
      {"4000 letters with blanks around", "  " + repeat("a", 4000) + "\n", "", repeat("a", 4000)},
      {"4001 three-byte letters", repeat(letter, 4001), "That's too long for Quick Ask", ""},
      {"4001 four-byte letters", repeat("\xF0\x9F\x98\x80", 4001), "That's too long for Quick Ask",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BarOpen bar;
    ASSERT_TRUE(bar.listening);
    ASSERT_TRUE(bar.running.page().window("quick-ask").visible);
    const auto answer = bar.submit(c.text);
    const auto events = bar.running.page().events("main");
    if (!c.refusal.empty()) {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.value, c.refusal);
      EXPECT_TRUE(bar.running.page().window("quick-ask").visible) << "the bar stays open";
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(bar.take().value.is_null()) << "the outbox was not touched";
      continue;
    }
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    EXPECT_TRUE(answer.value.is_null());
    EXPECT_FALSE(bar.running.page().window("quick-ask").visible);
    const auto main = bar.running.page().window("main");
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(main.focused);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "zanto:command");
    EXPECT_EQ(events[0]["payload"], (fw::Json{{"command", "ask-kefo"}}));
    const auto taken = bar.take();
    ASSERT_TRUE(taken.ok) << taken.value.dump();
    EXPECT_EQ(taken.value, c.stored);
    EXPECT_TRUE(bar.take().value.is_null()) << "a second take finds the slot empty";
  }
}

TEST(QuickAskSubmit, ALaterSubmitReplacesATextNotYetTaken) {
  BarOpen bar;
  ASSERT_TRUE(bar.submit("first").ok);
  bar.running.page().press_shortcut(kShortcut);
  ASSERT_TRUE(bar.submit("second").ok);
  EXPECT_EQ(bar.take().value, "second");
}

// The program's outbox reads a clock the test sets: 1799 seconds after the submit the text is
// handed out, from 1800 on it is not, and a clock set back before the submit makes it unreadable.
TEST(QuickAskTake, HandsTheTextOutOnlyWithin1800SecondsOnTheSystemClock) {
  auto now = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000);
  startup_seams().system_clock = [now] {
    return std::chrono::system_clock::time_point(std::chrono::seconds(now->load()));
  };
  struct Case {
    std::int64_t later;
    bool handed_out;
  };
  for (const auto& c : {Case{0, true}, Case{1799, true}, Case{1800, false}, Case{86400, false},
                        Case{-1, false}}) {
    SCOPED_TRACE(c.later);
    BarOpen bar;
    const std::int64_t submitted = now->load();
    ASSERT_TRUE(bar.submit("ask later").ok);
    *now = submitted + c.later;
    EXPECT_EQ(bar.take().value, c.handed_out ? fw::Json("ask later") : fw::Json(nullptr));
    // Taken or too old, the slot is empty now, even with the clock back where it was.
    *now = submitted;
    EXPECT_TRUE(bar.take().value.is_null());
  }
  startup_seams().system_clock = nullptr;
}

TEST(QuickAskResize, KeepsTheWidthAndHoldsTheHeightBetween64And136) {
  BarOpen bar;
  for (const auto& [asked, set] : std::vector<std::pair<double, double>>{
           {10, 64}, {64, 64}, {100, 100}, {112.5, 112.5}, {136, 136}, {500, 136}, {-1e308, 64}}) {
    SCOPED_TRACE(asked);
    const auto answer = bar.running.page().call("quick-ask", "quick_ask_resize", {{"height", asked}});
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    EXPECT_TRUE(answer.value.is_null());
    const auto size = bar.running.page().window("quick-ask").inner_size;
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, set);
  }
  const auto text = bar.running.page().call("quick-ask", "quick_ask_resize", {{"height", "80"}});
  EXPECT_FALSE(text.ok);
  EXPECT_NE(text.value.get<std::string>().find("invalid args `height`"), std::string::npos);
}

TEST(QuickAskHide, HidesTheBarAndKeepsItsPage) {
  BarOpen bar;
  const auto answer = bar.running.page().call("quick-ask", "quick_ask_hide");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_TRUE(answer.value.is_null());
  const auto window = bar.running.page().window("quick-ask");
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(window.url, kQuickAskPage);
}

// The permission tables turn most wrong callers away; behind them each body's own guard refuses
// whatever still reaches it, before doing anything.
TEST(QuickAskCommands, RefuseEveryCallerButTheirOwnBeforeDoingAnything) {
  BarOpen bar;
  auto& page = bar.running.page();
  const auto app = bar.running.app();
  auto& outbox = app.state<QuickAskOutbox>();
  ASSERT_TRUE(bar.submit("kept").ok);
  page.press_shortcut(kShortcut);
  ASSERT_TRUE(page.window("quick-ask").visible);

  // The page's own commands, from window "main" (loader and web app).
  for (const std::string& url : {std::string("app://localhost/index.html"), web_app_url("/")}) {
    SCOPED_TRACE(url);
    page.force_url("main", url);
    const auto main = caller_showing(app, "main");
    EXPECT_EQ(quick_ask_hide(main, app).error().message, "Not allowed");
    EXPECT_EQ(quick_ask_resize(main, app, 100).error().message, "Not allowed");
    EXPECT_EQ(quick_ask_submit(main, app, outbox, "stolen").error().message, "Not allowed");
    EXPECT_EQ(page.call("main", "quick_ask_submit", {{"text", "stolen"}}).value,
              "Command quick_ask_submit not allowed by ACL");
  }
  // The bar showing an outside page is no longer the bar.
  page.force_url("quick-ask", "https://outside.example/");
  const auto outside = caller_showing(app, "quick-ask");
  EXPECT_EQ(quick_ask_submit(outside, app, outbox, "stolen").error().message, "Not allowed");
  page.force_url("quick-ask", kQuickAskPage);

  // The web app's take, from the bar's page.
  const auto quick_ask = caller_showing(app, "quick-ask");
  EXPECT_EQ(quick_ask_take(quick_ask, outbox).error().message,
            "Native commands are available only to Zanto");
  EXPECT_EQ(page.call("quick-ask", "quick_ask_take").value,
            "Command quick_ask_take not allowed by ACL");

  // A call whose sender's URL the backend could not tell.
  const fw::CallingWindow untold(app, "quick-ask", std::nullopt);
  EXPECT_EQ(quick_ask_hide(untold, app).error().message, "Window unavailable");
  EXPECT_EQ(quick_ask_submit(untold, app, outbox, "x").error().message, "Window unavailable");

  const auto window = page.window("quick-ask");
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.inner_size.height, 64);
  EXPECT_EQ(page.events("main").size(), 1u) << "only the first, accepted submit was announced";
  page.force_url("main", web_app_url("/"));
  EXPECT_EQ(bar.take().value, "kept");
}

} // namespace
} // namespace zanto::testing
