// The application menu in the running program: its shape, and what each item does to window
// "main", its page and the desktop.
#include "src/base/build_config.h"
#include "src/menu/zoom.h"
#include "tests/integration/support/running_app.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

// One line per entry: "id|text|accelerator", "---" for a separator, "predefined N" for a
// framework item; a submenu is its title followed by its entries.
std::vector<std::string> describe(const fw::Menu& menu) {
  // Walks only two levels: each top-level item becomes a header such as "[View]" or "[View]
  // disabled", followed by its children; deeper children are not printed. An item without an
  // accelerator ends in a bare bar, as in "about|About Zanto|".
  std::vector<std::string> lines;
  for (const auto& submenu : menu.items) {
    lines.push_back("[" + submenu.text + (submenu.enabled ? "]" : "] disabled"));
    for (const auto& item : submenu.children) {
      switch (item.kind) {
      case fw::MenuItemKind::Separator:
        lines.push_back("---");
        break;
      case fw::MenuItemKind::Predefined:
        // The number is the enum's integer value, so expected lines are built with predefined()
        // below; an item given its own text no longer matches that helper's line.
        lines.push_back("predefined " + std::to_string(static_cast<int>(item.predefined)) +
                        (item.text.empty() ? "" : " with text " + item.text));
        break;
      default:
        lines.push_back(item.id + "|" + item.text + "|" + item.accelerator.value_or("") +
                        (item.enabled ? "" : " disabled"));
      }
    }
  }
  return lines;
}

std::string predefined(fw::PredefinedItem which) {
  return "predefined " + std::to_string(static_cast<int>(which));
}

TEST(AppMenu, HasTheSevenSubmenusWithTheirItems) {
  RunningApp running;
  using P = fw::PredefinedItem;
  // Compared line by line in order, so moving, adding, disabling or renaming any item, separator
  // or accelerator fails this test.
  const std::vector<std::string> expected = {
      "[Zanto]",
      "about|About Zanto|",
      "check-updates|Check for Updates\u2026|",
      "---",
      "settings|Settings\u2026|CmdOrCtrl+,",
      "---",
      "sign-out|Sign Out|",
      "---",
      predefined(P::Hide),
      predefined(P::HideOthers),
      "---",
      "quit|Quit Zanto|CmdOrCtrl+Q",
      "[File]",
      "new-post|New Post|CmdOrCtrl+N",
      "new-kefo-chat|New Kefo Chat|CmdOrCtrl+Shift+N",
      "---",
      predefined(P::CloseWindow),
      "[Edit]",
      predefined(P::Undo),
      predefined(P::Redo),
      "---",
      predefined(P::Cut),
      predefined(P::Copy),
      predefined(P::Paste),
      predefined(P::SelectAll),
      "[View]",
      "go-home|Home|CmdOrCtrl+1",
      "go-kefo|Kefo|CmdOrCtrl+2",
      "go-content|Content|CmdOrCtrl+3",
      "go-calendar|Calendar|CmdOrCtrl+4",
      "---",
      "search|Search|CmdOrCtrl+K",
      "toggle-sidebar|Toggle Sidebar|CmdOrCtrl+\\",
      "---",
      "reload|Reload|CmdOrCtrl+R",
      "zoom-reset|Actual Size|CmdOrCtrl+0",
      "zoom-in|Zoom In|CmdOrCtrl+=",
      "zoom-out|Zoom Out|CmdOrCtrl+-",
      "---",
      predefined(P::Fullscreen),
      "[Go]",
      "back|Back|CmdOrCtrl+[",
      "forward|Forward|CmdOrCtrl+]",
      "[Window]",
      predefined(P::Minimize),
      predefined(P::Maximize),
      "[Help]",
      "help|Zanto Help Center|",
      "shortcuts|Keyboard Shortcuts|",
      "report-issue|Report an Issue|",
  };
  EXPECT_EQ(describe(running.page().app_menu()), expected);
}

// What a test can see change in the program.
struct Observed {
  std::size_t events = 0;
  std::size_t scripts = 0;
  std::size_t opened = 0;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
};

// Counts are totals since the program started, so tests compare them with the number of clicks
// made so far rather than with a change.
Observed observe(RunningApp& running) {
  const auto main = running.page().window("main");
  return {running.page().events("main").size(), main.evaluated_scripts.size(),
          running.page().opened_urls().size(), main.visible, main.focused, main.minimized};
}

// Window "main" hidden, as keep-in-background leaves it on a close, and listening for commands.
void hide_main_listening(RunningApp& running) {
  // Listening comes first so the command events sent by later clicks are recorded for main.
  ASSERT_TRUE(running.page().listen("main", "zanto:command").ok);
  ASSERT_TRUE(running.page().request_close("main"));
  ASSERT_FALSE(running.page().window("main").visible);
}

TEST(AppMenuEvent, CommandItemsBringMainForwardWithoutRestoringItThenSendTheCommand) {
  RunningApp running;
  hide_main_listening(running);
  const std::vector<std::pair<std::string, std::string>> items = {
      {"settings", "open-settings"},  {"sign-out", "sign-out"},   {"new-post", "new-post"},
      {"new-kefo-chat", "new-kefo-chat"}, {"go-home", "go-home"}, {"go-kefo", "go-kefo"},
      {"go-content", "go-content"},   {"go-calendar", "go-calendar"}, {"search", "open-search"},
      {"toggle-sidebar", "toggle-sidebar"}, {"shortcuts", "open-shortcuts"},
  };
  // Counts commands sent so far; it both alternates the state (0 hidden, 1 minimised, 2 hidden,
  // ...) and gives the total wait_for_events must reach.
  std::size_t sent = 0;
  for (const auto& [id, command] : items) {
    SCOPED_TRACE(id);
    // Alternately hidden and minimised: both come forward, a minimised one stays minimised.
    const bool minimise = sent % 2 == 1;
    if (minimise) {
      running.page().minimize("main");
    } else {
      // Unminimised before hiding so the previous round's minimised state does not carry into a
      // hidden round.
      ASSERT_TRUE(running.app().window("main").unminimize());
      ASSERT_TRUE(running.app().window("main").hide());
    }

    running.page().click_menu(id);
    // Events accumulate across rounds, so the nth click waits for n events and checks only the
    // last.
    const auto events = running.page().wait_for_events("main", ++sent);
    ASSERT_EQ(events.size(), sent);
    EXPECT_EQ(events.back()["event"], "zanto:command");
    EXPECT_EQ(events.back()["payload"], (fw::Json{{"command", command}}));
    const auto seen = observe(running);
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.focused);
    EXPECT_EQ(seen.minimized, minimise);
    EXPECT_EQ(seen.scripts, 0u);
    EXPECT_EQ(seen.opened, 0u);
  }
}

TEST(AppMenuEvent, AboutSendsOpenAboutWithoutBringingMainForward) {
  RunningApp running;
  hide_main_listening(running);
  running.page().click_menu("about");
  const auto events = running.page().wait_for_events("main", 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["payload"], (fw::Json{{"command", "open-about"}}));
  const auto seen = observe(running);
  EXPECT_FALSE(seen.visible);
  EXPECT_FALSE(seen.focused);
}

TEST(AppMenuEvent, PageItemsRunTheirScriptsInMainAndLeaveTheWindowAlone) {
  RunningApp running;
  hide_main_listening(running);
  const std::vector<std::pair<std::string, std::string>> items = {
      {"back", "history.back()"},
      {"forward", "history.forward()"},
      {"reload", "location.reload()"},
      {"zoom-reset", "document.body.style.zoom = '1'"},
      {"zoom-in", "document.body.style.zoom = String(Math.min(2, Math.max(0.5, "
                  "parseFloat(document.body.style.zoom || '1') + (0.1))))"},
      {"zoom-out", "document.body.style.zoom = String(Math.min(2, Math.max(0.5, "
                   "parseFloat(document.body.style.zoom || '1') + (-0.1))))"},
  };
  for (const auto& [id, script] : items) {
    SCOPED_TRACE(id);
    running.page().click_menu(id);
    // back() is this click's script; the count check after the loop shows each click ran exactly
    // one.
    EXPECT_EQ(running.page().window("main").evaluated_scripts.back(), script);
  }
  const auto seen = observe(running);
  EXPECT_EQ(seen.scripts, items.size());
  EXPECT_FALSE(seen.visible);
  EXPECT_FALSE(seen.focused);
  EXPECT_EQ(seen.events, 0u);
}

TEST(AppMenuEvent, HelpItemsOpenTheirAddressesInTheBrowserOnly) {
  RunningApp running;
  hide_main_listening(running);
  running.page().click_menu("help");
  running.page().click_menu("report-issue");
  EXPECT_EQ(running.page().opened_urls(),
            (std::vector<std::string>{std::string(build_config::kHelpUrl),
                                      std::string(build_config::kContactUrl)}));
  // A browser that cannot be started changes nothing else.
  running.page().fail_open_url(true);
  running.page().click_menu("help");
  const auto seen = observe(running);
  // Still two: the third open was made to fail and is not counted.
  EXPECT_EQ(seen.opened, 2u);
  EXPECT_FALSE(seen.visible);
  EXPECT_EQ(seen.events, 0u);
  EXPECT_EQ(seen.scripts, 0u);
  // No exit code means the program is still running.
  EXPECT_FALSE(running.page().exit_code());
}

// The update check is not built yet; the item must still neither show nor send anything.
TEST(AppMenuEvent, CheckForUpdatesShowsNoWindowAndUnknownIdsDoNothing) {
  RunningApp running;
  hide_main_listening(running);
  // Near misses of real ids are included: a different case, a trailing space, the empty id, tray
  // ids and names of predefined items.
  for (const std::string id : {"check-updates", "tray-quit", "tray-show", "", "Quit",
                               "quit ", "zoom", "hide", "copy"}) {
    SCOPED_TRACE(id);
    running.page().click_menu(id);
    const auto seen = observe(running);
    EXPECT_FALSE(seen.visible);
    EXPECT_FALSE(seen.focused);
    EXPECT_EQ(seen.events, 0u);
    EXPECT_EQ(seen.scripts, 0u);
    EXPECT_EQ(seen.opened, 0u);
    EXPECT_FALSE(running.page().exit_code());
  }
}

TEST(AppMenuEvent, QuitEndsTheProgramWithZero) {
  RunningApp running;
  running.page().click_menu("quit");
  EXPECT_EQ(running.page().exit_code(), 0);
  // The program had already ended with 0, so stop reports that code rather than the 7 it was
  // given.
  EXPECT_EQ(running.stop(7), 0);
}

TEST(AppMenuEvent, NothingHappensWhileMainIsGone) {
  RunningApp running;
  // With main destroyed no item may act, quit included.
  ASSERT_TRUE(running.app().window("main").destroy());
  for (const std::string id :
       {"quit", "about", "check-updates", "help", "report-issue", "back", "forward", "reload",
        "zoom-reset", "zoom-in", "zoom-out", "settings", "sign-out", "new-post", "new-kefo-chat",
        "go-home", "go-kefo", "go-content", "go-calendar", "search", "toggle-sidebar",
        "shortcuts"}) {
    SCOPED_TRACE(id);
    running.page().click_menu(id);
    EXPECT_FALSE(running.page().window("main").exists);
    EXPECT_TRUE(running.page().opened_urls().empty());
    EXPECT_TRUE(running.page().events("main").empty());
    EXPECT_FALSE(running.page().exit_code());
  }
  EXPECT_EQ(running.stop(7), 7) << "quit must not have ended the program";
}

// Runs `scripts` one after another against a page whose body has no zoom yet, and answers the
// body's zoom after each.
std::vector<std::string> run_in_page(const std::vector<std::string>& scripts) {
  // The fake document starts with an empty zoom, so the first script reads it as 1. The indirect
  // (0, eval) runs each script in global scope, where document is the fake one, and one line with
  // the zoom is printed per script.
  const std::string program = R"(
globalThis.document = { body: { style: { zoom: '' } } };
for (const script of JSON.parse(process.argv[1])) {
  (0, eval)(script);
  console.log(document.body.style.zoom);
}
)";
  // The scripts go in as one JSON array in argv[1]; stdout is piped so each printed zoom can be
  // read back as a line.
  auto node = test::ChildProcess::spawn({ZANTO_NODE, "-e", program, fw::Json(scripts).dump()},
                                        test::ChildPipes::StdinAndStdout);
  if (!node) {
    ADD_FAILURE() << node.error();
    return {};
  }
  std::vector<std::string> zooms;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    // Each line may take up to 20 seconds; on a failure reading stops, leaving fewer zooms than
    // scripts for the caller's size check.
    auto line = node->read_line(std::chrono::seconds(20));
    if (!line) {
      ADD_FAILURE() << line.error();
      break;
    }
    zooms.push_back(*line);
  }
  return zooms;
}

TEST(StepZoom, StaysBetweenHalfAndTwice) {
  RunningApp running;
  std::vector<std::string> ids = {"zoom-in"};
  // One plus fifteen gives sixteen zoom-ins at indices 0 to 15, then twenty-five zoom-outs at 16
  // to 40, a reset at 41 and a zoom-in at 42: 43 clicks in all.
  ids.insert(ids.end(), 15, "zoom-in");
  ids.insert(ids.end(), 25, "zoom-out");
  ids.push_back("zoom-reset");
  ids.push_back("zoom-in");
  for (const auto& id : ids)
    running.page().click_menu(id);
  const auto scripts = running.page().window("main").evaluated_scripts;
  // One evaluated script per click, so index i of zooms follows click i.
  ASSERT_EQ(scripts.size(), ids.size());

  const auto zooms = run_in_page(scripts);
  ASSERT_EQ(zooms.size(), ids.size());
  // The empty zoom reads as 1, so the first step gives 1.1. Each step adds 0.1 until the clamp
  // holds 2 from about index 10. The outs fall by 0.1 to the 0.5 floor by about index 30 and stay
  // there to 40. The reset gives 1 and one more step gives 1.1.
  EXPECT_EQ(zooms[0], "1.1") << "from an unset zoom";
  EXPECT_EQ(zooms[15], "2");
  EXPECT_EQ(zooms[40], "0.5");
  EXPECT_EQ(zooms[41], "1");
  EXPECT_EQ(zooms[42], "1.1");
  for (std::size_t i = 0; i < zooms.size(); ++i) {
    SCOPED_TRACE(i);
    // Every value, floating rounding included, must stay within the clamp.
    const double zoom = std::stod(zooms[i]);
    EXPECT_GE(zoom, 0.5);
    EXPECT_LE(zoom, 2.0);
  }
  // Ties the zoom-in script the menu ran to the text step_zoom_script builds for a step of 0.1.
  EXPECT_EQ(step_zoom_script(0.1), scripts[0]);
}

} // namespace
} // namespace zanto::testing
