// The real program under X, against the fixture web app on its compiled-in origin. Each test
// starts its own program process (and fixture server) in private XDG folders.
#include "tests/e2e/program/program_test.h"
#include "tests/e2e/program/x_windows.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

// The file's bytes in lower-case hex, as the fixture prints what it served; nullopt when it cannot
// be read.
std::optional<std::string> file_hex(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::nullopt;
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (auto it = std::istreambuf_iterator<char>(file); it != std::istreambuf_iterator<char>();
       ++it) {
    const auto byte = static_cast<unsigned char>(*it);
    hex += digits[byte >> 4];
    hex += digits[byte & 0xf];
  }
  return hex;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

TEST_F(ProgramTest, LoaderProbesTheWebAppAndReplacesItself) {
  auto web_app = start_web_app();
  auto program = start_program();

  auto loaded = web_app.wait_report("loaded", 60s);
  ASSERT_TRUE(loaded) << "the web app never loaded";
  EXPECT_EQ((*loaded)["url"], origin_url() + "/");
  EXPECT_EQ((*loaded)["value"]["hasBridge"], true);
  // The probe came first: a HEAD of the login path, then the page itself.
  std::vector<std::string> requests;
  for (const auto& line : web_app.lines)
    if (line.contains("request"))
      requests.push_back(line["request"]);
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0], "HEAD /login");
  EXPECT_EQ(requests[1], "GET /");
}

TEST_F(ProgramTest, WebAppGetsAnswersForGrantedCommandsAndTheRefusalForOthers) {
  auto web_app = start_web_app();
  auto program = start_program();

  auto granted = web_app.wait_report("granted", 60s);
  ASSERT_TRUE(granted);
  EXPECT_EQ((*granted)["value"]["ok"], true) << granted->dump();
  EXPECT_TRUE((*granted)["value"]["value"].is_null()) << granted->dump();

  auto refused = web_app.wait_report("refused", 10s);
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["value"]["ok"], false);
  EXPECT_EQ((*refused)["value"]["error"], "Command quick_ask_hide not allowed by ACL");
}

TEST_F(ProgramTest, CrossOriginFrameInsideTheWebAppCannotInvoke) {
  auto web_app = start_web_app();
  auto program = start_program();

  auto frame = web_app.wait_report("frame", 60s);
  ASSERT_TRUE(frame) << "the frame never reported";
  EXPECT_EQ((*frame)["value"]["origin"], "null") << "the frame must have an opaque origin";
  EXPECT_EQ((*frame)["value"]["viaParent"], "blocked");
  EXPECT_EQ((*frame)["value"]["viaParentDocument"], "blocked");
  EXPECT_EQ((*frame)["value"]["ownBridge"], "undefined");
}

TEST_F(ProgramTest, LoaderWaitsOutAnUnreachableWebAppThenMovesOn) {
  // The first probe gets no answer (offline), the second a server error (trouble); the loader
  // keeps retrying on its own and opens the web app once it answers.
  auto web_app = start_web_app({"--login-drop", "1", "--login-fail", "1"});
  auto program = start_program();

  auto loaded = web_app.wait_report("loaded", 90s);
  ASSERT_TRUE(loaded) << "the loader did not move on when the web app came up";
  int probes = 0;
  for (const auto& line : web_app.lines)
    if (line.value("request", "") == "HEAD /login")
      ++probes;
  EXPECT_GE(probes, 3);
}

// The second launch ends at once; its link reaches the running copy, whose web app listens to
// the app-wide deep-link event.
TEST_F(ProgramTest, SecondLaunchHandsTheDeepLinkToTheRunningWebApp) {
  auto web_app = start_web_app();
  auto first = start_program();
  auto listening = web_app.wait_report("listening", 60s);
  ASSERT_TRUE(listening);
  ASSERT_EQ((*listening)["value"]["ok"], true) << listening->dump();

  auto second = start_program({"zanto-desktop://open?path=%2Fdeep%2Froute"});
  auto status = second.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);

  auto event = web_app.wait_report("deep-link", 30s);
  ASSERT_TRUE(event) << "the running instance's page got no event";
  EXPECT_EQ((*event)["value"]["event"], "deep-link://new-url");
  EXPECT_EQ((*event)["value"]["payload"],
            nlohmann::json::array({"zanto-desktop://open?path=%2Fdeep%2Froute"}));
}

TEST_F(ProgramTest, ScreenshotShowsTheWebApp) {
  auto web_app = start_web_app();
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("loaded", 60s));

  // The fixture page is one flat colour; part of the screen must show it. A few captures cover a
  // frame that is still on its way to the X server.
  const auto shot = folders->root() / "screen.png";
  double share = 0;
  for (int attempt = 0; attempt < 20 && share < 0.05; ++attempt)
    share = screen_colour("rgb(200,40,120)", shot).share;
  EXPECT_GE(share, 0.05) << "the web app's colour covers " << share << " of the screen";
}

// Menu accelerators typed into window "main" through the X server: the zoom items change the
// page's own zoom, the command items reach the web app, and Quit ends the program with 0.
TEST_F(ProgramTest, MenuAcceleratorsReachTheirActions) {
  auto web_app = start_web_app();
  auto program = start_program();
  auto listening = web_app.wait_report("listening", 60s);
  ASSERT_TRUE(listening);
  ASSERT_EQ((*listening)["value"]["ok"], true) << listening->dump();

  // The window is picked by its _NET_WM_PID alone. `xdotool search --pid P PATTERN` would match
  // any window whose name fits PATTERN as well (its criteria are joined with "or"), and its first
  // hit, which follows the stacking order, was at times the notification daemon's window; the
  // keys then went there. Nothing holds a modifier in this session, so none is cleared and
  // pressed again afterwards either.
  XWindowId main = 0;
  ASSERT_TRUE(wait_until([&] { return (main = shown_window_of(program.pid())) != 0; }, 30s))
      << "window main was never shown";
  const std::string focus_main = "xdotool windowfocus --sync " + std::to_string(main);
  // Focus first, then keys to the focus: chained after another command, xdotool's key command
  // has left keys pressed in the X server for the next test.
  const auto type = [&](const std::string& keys) {
    ASSERT_EQ(std::system(focus_main.c_str()), 0);
    ASSERT_EQ(std::system(("xdotool key " + keys).c_str()), 0) << keys;
  };
  const auto zoom_with = [&](const std::string& command) -> std::optional<double> {
    auto event = web_app.wait_report("command:" + command, 30s);
    if (!event)
      return std::nullopt;
    EXPECT_EQ((*event)["value"]["event"], "zanto:command");
    EXPECT_EQ((*event)["value"]["payload"], (nlohmann::json{{"command", command}}));
    return std::stod((*event)["value"]["zoom"].get<std::string>());
  };

  // Twelve steps in from an unset zoom: stopped at 2.
  std::string keys;
  for (int step = 0; step < 12; ++step)
    keys += " ctrl+equal";
  type(keys + " ctrl+n");
  auto zoom = zoom_with("new-post");
  ASSERT_TRUE(zoom) << "Ctrl+N never reached the web app";
  EXPECT_DOUBLE_EQ(*zoom, 2);

  // Actual Size, then one step out.
  type("ctrl+0 ctrl+minus ctrl+k");
  zoom = zoom_with("open-search");
  ASSERT_TRUE(zoom) << "Ctrl+K never reached the web app";
  EXPECT_NEAR(*zoom, 0.9, 1e-9);

  type("ctrl+shift+n");
  EXPECT_TRUE(zoom_with("new-kefo-chat")) << "Ctrl+Shift+N never reached the web app";

  type("ctrl+q");
  // Looks without reaping, so that a program that stays is a failure and not a hang.
  ASSERT_TRUE(wait_until([&] { return has_exited(program.pid()); }, 30s))
      << "Ctrl+Q did not end the program";
  auto status = program.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
}

// With keepInBackground off, closing window "main" ends the program with 0 and WebKit's processes
// with it: the hidden Quick Ask bar and the tray icon keep nothing running that could no longer
// be shown or quit.
TEST_F(ProgramTest, ClosingMainWithKeepInBackgroundOffEndsTheProgram) {
  std::filesystem::create_directories(folders->app_config());
  std::ofstream(folders->app_config() / "settings.json") << "{\n  \"keepInBackground\": false\n}";
  auto web_app = start_web_app();
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("loaded", 60s)) << "the web app never loaded";
  XWindowId main = 0;
  ASSERT_TRUE(wait_until([&] { return (main = shown_window_of(program.pid())) != 0; }, 30s))
      << "window main was never shown";
  std::vector<pid_t> helpers = descendants_named(program.pid(), "WebKitWebProces");
  std::ranges::copy(descendants_named(program.pid(), "WebKitNetworkPr"),
                    std::back_inserter(helpers));
  ASSERT_FALSE(helpers.empty());

  ASSERT_TRUE(request_close(main));
  ASSERT_TRUE(wait_until([&] { return has_exited(program.pid()); }, 30s))
      << "closing main did not end the program";
  auto status = program.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(wait_until([&] { return std::ranges::none_of(helpers, is_running); }, 30s))
      << "WebKit processes outlived the program";
}

// The bar's X window as xdotool sees it: {"X","Y","WIDTH","HEIGHT"} while it is shown, nothing
// while it is hidden.
std::optional<std::map<std::string, int>> shown_bar_geometry() {
  return xdotool_geometry("search --onlyvisible --name '^Ask Kefo$' getwindowgeometry --shell");
}

// Pixels of the root window as ImageMagick prints them ("srgb(200,40,120)"), one per point.
std::vector<std::string> screen_pixels(const std::filesystem::path& shot,
                                       const std::vector<std::pair<int, int>>& points) {
  capture("import -window root png:" + shot.string() + " 2>/dev/null");
  std::vector<std::string> pixels;
  for (const auto& [x, y] : points)
    pixels.push_back(capture("convert " + shot.string() + " -format '%[pixel:p{" +
                             std::to_string(x) + "," + std::to_string(y) + "}]' info: 2>/dev/null"));
  return pixels;
}

// Quick Ask driven as a user would, through the X server, with a compositing manager running as
// on a desktop: the global shortcut shows the bar centred near the bottom of the screen with only
// its rounded shape drawn over the web app, Enter sends the typed text to the web app, Escape and
// the shortcut hide it again.
TEST_F(ProgramTest, QuickAskBarFloatsOverTheDesktopAndSendsItsTextToTheWebApp) {
  auto compositor = ChildProcess::spawn({"xcompmgr"}, ChildPipes::Inherit);
  ASSERT_TRUE(compositor) << compositor.error();
  auto web_app = start_web_app();
  auto program = start_program();
  auto listening = web_app.wait_report("listening", 60s);
  ASSERT_TRUE(listening);
  ASSERT_EQ((*listening)["value"]["ok"], true) << listening->dump();

  const auto xdotool = [](const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
  };
  const auto bar_shown = [] { return shown_bar_geometry().has_value(); };
  // The bar's page, and so its page process, waits for the bar's first opening.
  const auto web_processes = [&] {
    return descendants_named(program.pid(), "WebKitWebProces").size();
  };
  EXPECT_TRUE(wait_until([&] { return web_processes() == 1; }, 30s))
      << web_processes() << " web processes before the bar was ever opened";
  xdotool("mousemove 100 100");
  xdotool("key alt+shift+space");
  ASSERT_TRUE(wait_until(bar_shown, 30s)) << "the shortcut did not show the bar";
  EXPECT_TRUE(wait_until([&] { return web_processes() == 2; }, 30s)) << web_processes();
  // The screen is 1280 x 800 at scale 1: (1280 - 640) / 2 and 800 - 276.
  const auto geometry = *shown_bar_geometry();
  EXPECT_EQ(geometry.at("X"), 320);
  EXPECT_EQ(geometry.at("Y"), 524);
  EXPECT_EQ(geometry.at("WIDTH"), 640);
  EXPECT_EQ(geometry.at("HEIGHT"), 64);

  // The window's corners lie outside the bar's 16-pixel rounding: there the web app beneath must
  // show through. Inside, the bar's own light background.
  const int x = geometry.at("X"), y = geometry.at("Y");
  const std::vector<std::pair<int, int>> corners = {
      {x + 1, y + 1}, {x + 638, y + 1}, {x + 1, y + 62}, {x + 638, y + 62}};
  const std::pair<int, int> inside = {x + 320, y + 6};
  const auto shot = folders->root() / "quick-ask.png";
  std::vector<std::string> pixels;
  const auto painted = [&] {
    auto points = corners;
    points.push_back(inside);
    pixels = screen_pixels(shot, points);
    for (std::size_t i = 0; i < corners.size(); ++i)
      if (pixels[i].find("(200,40,120)") == std::string::npos)
        return false;
    return pixels.back().find("(255,255,255)") != std::string::npos;
  };
  EXPECT_TRUE(wait_until(painted, 30s))
      << "corners " << ::testing::PrintToString(pixels)
      << ": the corners must show the web app's rgb(200,40,120), the bar's inside white";

  // Shift+Enter grows the bar a line at a time up to four lines; Escape hides it and keeps the
  // text.
  const auto bar_height = [] {
    const auto shown = shown_bar_geometry();
    return shown ? shown->at("HEIGHT") : 0;
  };
  xdotool("type --delay 20 draft");
  for (const int height : {88, 112, 136, 136}) {
    xdotool("key shift+Return");
    EXPECT_TRUE(wait_until([&] { return bar_height() == height; }, 30s))
        << "the bar is " << bar_height() << " high, not " << height;
  }
  xdotool("key Escape");
  EXPECT_TRUE(wait_until([&] { return !bar_shown(); }, 30s)) << "Escape did not hide the bar";

  // Shown again, the kept text is selected, so typing replaces it. The page sends the text as
  // typed; the shell trims it.
  xdotool("key alt+shift+space");
  ASSERT_TRUE(wait_until(bar_shown, 30s));
  xdotool("type --delay 20 '  Hello Kefo  '");
  xdotool("key Return");
  auto asked = web_app.wait_report("command:ask-kefo", 30s);
  ASSERT_TRUE(asked) << "the web app was never told to ask Kefo";
  EXPECT_EQ((*asked)["value"]["event"], "zanto:command");
  EXPECT_EQ((*asked)["value"]["taken"]["ok"], true) << asked->dump();
  EXPECT_EQ((*asked)["value"]["taken"]["value"], "Hello Kefo") << asked->dump();
  EXPECT_TRUE(wait_until([&] { return !bar_shown(); }, 30s)) << "a sent question hides the bar";

  // The emptied bar comes back one line high; the shortcut shows it and, pressed again, hides it.
  xdotool("key alt+shift+space");
  ASSERT_TRUE(wait_until(bar_shown, 30s));
  EXPECT_EQ(bar_height(), 64);
  xdotool("key alt+shift+space");
  EXPECT_TRUE(wait_until([&] { return !bar_shown(); }, 30s))
      << "the shortcut did not hide the shown bar";

  // Focus moving to another window dismisses the bar.
  xdotool("key alt+shift+space");
  ASSERT_TRUE(wait_until(bar_shown, 30s));
  xdotool("search --onlyvisible --name '^Zanto$' windowfocus --sync");
  EXPECT_TRUE(wait_until([&] { return !bar_shown(); }, 30s))
      << "the bar stayed up after losing the focus";
}

// Argument text that is too deep, too large or more than one JSON value is refused before
// anything copies it; the 100 000-deep call once overflowed the main thread's stack.
TEST_F(ProgramTest, HostileArgumentsAreRefusedAndTheNextCallIsAnswered) {
  auto web_app = start_web_app({"--scenario", "hostile-args"});
  auto program = start_program();

  const struct {
    const char* report;
    std::string error;
  } refusals[] = {
      {"deep", "invalid args for command `plugin:event|listen`: nested deeper than 256 levels"},
      {"huge", "invalid args for command `plugin:event|emit`: larger than 4 MiB"},
      {"trailing", "invalid args for command `set_keep_in_background`: not JSON"},
      {"bom", "invalid args for command `set_keep_in_background`: a byte-order mark before the "
              "JSON value"},
  };
  for (const auto& refusal : refusals) {
    auto answer = web_app.wait_report(refusal.report, 60s);
    ASSERT_TRUE(answer) << "no answer to the " << refusal.report << " call";
    EXPECT_EQ((*answer)["value"]["ok"], false) << answer->dump();
    EXPECT_EQ((*answer)["value"]["error"], refusal.error);
  }
  auto after = web_app.wait_report("after", 30s);
  ASSERT_TRUE(after) << "the program stopped answering";
  EXPECT_EQ((*after)["value"]["ok"], true) << after->dump();
}

// On Linux http://shell.localhost/ reaches whatever listens on loopback port 80: the window must
// not show it, and no such page may call the program as a local page.
TEST_F(ProgramTest, AShellLocalhostPageIsNotShownAsALocalPage) {
  auto web_app = start_web_app({"--scenario", "shell-origin", "--shell-port", "80"});
  auto program = start_program();

  auto still_here = web_app.wait_report("still-here", 60s);
  ASSERT_TRUE(still_here) << "the web app was replaced";
  EXPECT_EQ((*still_here)["value"]["url"], origin_url() + "/");
  for (const auto& line : web_app.lines) {
    EXPECT_FALSE(line.contains("shell-request")) << line.dump();
    if (line.contains("report")) {
      EXPECT_NE(line["report"].value("name", ""), "shell-page") << line.dump();
    }
  }
}

// Back to a page that the engine keeps in its back/forward cache: the restored document is the
// same one, with the same bridge token, and must be able to call again.
TEST_F(ProgramTest, APageRestoredFromTheBackForwardCacheCallsAgain) {
  auto web_app = start_web_app({"--scenario", "back-forward"});
  auto program = start_program();

  auto first = web_app.wait_report("first", 60s);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["value"]["ok"], true) << first->dump();
  auto second = web_app.wait_report("second", 30s);
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)["value"]["ok"], true) << second->dump();

  auto restored = web_app.wait_report("restored", 30s);
  ASSERT_TRUE(restored) << (web_app.wait_report("reloaded", 1s)
                                ? "the page was loaded afresh: the back/forward cache was not used"
                                : "the page never reported after going back");
  EXPECT_EQ((*restored)["value"]["persisted"], true);
  EXPECT_EQ((*restored)["value"]["call"]["ok"], true) << restored->dump();
  EXPECT_EQ((*restored)["value"]["listen"]["ok"], true) << restored->dump();
  EXPECT_EQ((*restored)["url"], origin_url() + "/");
}

// The file arrives under the name the server gave it; the same file again gets a numbered name
// and leaves the first alone. The program reserves each name by creating it empty, so the web
// view must write over that empty file.
TEST_F(ProgramTest, DownloadsLandInTheDownloadsFolderUnderUniqueNames) {
  auto web_app = start_web_app({"--download"});
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("loaded", 60s));
  const auto& downloads = folders->downloads();

  ASSERT_TRUE(web_app.post("/control/download?name=report.pdf", 10s));
  auto first = web_app.wait_line("served", 0, 30s);
  ASSERT_TRUE(first) << "the page never fetched the file";
  const std::string first_bytes = (*first)["hex"];
  EXPECT_TRUE(wait_until([&] { return file_hex(downloads / "report.pdf") == first_bytes; }, 30s))
      << "report.pdf never held the served bytes; the folder holds "
      << ::testing::PrintToString(names_in(downloads));

  ASSERT_TRUE(web_app.post("/control/download?name=report.pdf", 10s));
  auto second = web_app.wait_line("served", 1, 30s);
  ASSERT_TRUE(second) << "the page never fetched the file again";
  const std::string second_bytes = (*second)["hex"];
  ASSERT_NE(first_bytes, second_bytes);
  EXPECT_TRUE(
      wait_until([&] { return file_hex(downloads / "report (1).pdf") == second_bytes; }, 30s))
      << "report (1).pdf never held the second download; the folder holds "
      << ::testing::PrintToString(names_in(downloads));

  EXPECT_TRUE(file_hex(downloads / "report.pdf") == first_bytes)
      << "the second download changed the first file";
  EXPECT_EQ(names_in(downloads), (std::set<std::string>{"report.pdf", "report (1).pdf"}));
}

// Breaks off the transfer of broken.bin, which the server holds open mid-body.
using Interrupt = void (*)(FixtureWebApp& web_app, pid_t program);

void drop_the_connection(FixtureWebApp& web_app, pid_t) {
  ASSERT_TRUE(web_app.post("/control/cut", 10s));
}

// The download object then goes away without "failed" or "finished". WebKit's own partial file
// stays; it is WebKit's business.
void kill_the_network_process(FixtureWebApp&, pid_t program) {
  const auto found = descendants_named(program, "WebKitNetworkPr");
  ASSERT_EQ(found.size(), 1u) << "expected one WebKit network process under the program";
  ASSERT_EQ(::kill(found.front(), SIGKILL), 0);
}

struct Interruption {
  const char* name;
  Interrupt interrupt;
};

// Names the case in test listings instead of the bytes of a function pointer.
void PrintTo(const Interruption& interruption, std::ostream* out) {
  *out << interruption.name;
}

class InterruptedDownloadTest : public ProgramTest,
                                public ::testing::WithParamInterface<Interruption> {};

// A transfer that breaks off must not leave the name the program reserved for it behind: WebKit
// removes it after a network error itself, but after a crash of its network process the backend
// has to.
TEST_P(InterruptedDownloadTest, LeavesNoReservedFileBehind) {
  auto web_app = start_web_app({"--download"});
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("loaded", 60s));
  const auto& downloads = folders->downloads();

  ASSERT_TRUE(web_app.post("/control/download?name=broken.bin", 10s));
  ASSERT_TRUE(wait_until([&] { return names_in(downloads).contains("broken.bin"); }, 30s))
      << "the program never took the download; the folder holds "
      << ::testing::PrintToString(names_in(downloads));

  GetParam().interrupt(web_app, program.pid());
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(wait_until([&] { return !names_in(downloads).contains("broken.bin"); }, 30s))
      << "the reserved file stayed; the folder holds "
      << ::testing::PrintToString(names_in(downloads));
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, InterruptedDownloadTest,
    ::testing::Values(Interruption{"ServerDropsTheConnection", drop_the_connection},
                      Interruption{"NetworkProcessDies", kill_the_network_process}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zanto::test
