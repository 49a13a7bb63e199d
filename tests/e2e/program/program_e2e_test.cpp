// The real program under X, against the fixture web app on its compiled-in origin. Each test
// starts its own program process (and fixture server) in private XDG folders.
#include "tests/e2e/program/program_session.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

struct Origin {
  std::string host;
  int port = 0;
};

// The build must point the web app at the fixture: http://127.0.0.2:PORT.
std::optional<Origin> fixture_origin() {
  static const std::regex pattern(R"(^http://(127\.0\.0\.2):(\d+)/?$)");
  std::smatch match;
  const std::string url = built_web_app_url();
  if (!std::regex_match(url, match, pattern))
    return std::nullopt;
  return Origin{match[1], std::stoi(match[2])};
}

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe))
      out += buffer.data();
    pclose(pipe);
  }
  return out;
}

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "needs tests/e2e/run_session.sh (a display and a session bus)";
    auto found = fixture_origin();
    if (!found)
      GTEST_SKIP() << "the program was built for " << built_web_app_url()
                   << "; configure with -DZANTO_WEB_APP_URL=http://127.0.0.2:47813";
    origin = *found;
    folders.emplace();
  }

  std::string origin_url() const {
    return "http://" + origin.host + ":" + std::to_string(origin.port);
  }

  FixtureWebApp start_web_app(const std::vector<std::string>& extra = {}) {
    auto app = FixtureWebApp::start(origin.host, origin.port, extra);
    if (!app)
      ADD_FAILURE() << app.error();
    return std::move(*app);
  }

  ChildProcess start_program(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{program_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto program = ChildProcess::spawn(argv, ChildPipes::Inherit);
    if (!program)
      ADD_FAILURE() << program.error();
    return std::move(*program);
  }

  Origin origin;
  std::optional<ProgramFolders> folders;
};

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
  for (int attempt = 0; attempt < 20 && share < 0.05; ++attempt) {
    capture("import -window root png:" + shot.string() + " 2>/dev/null");
    const std::string out =
        capture("convert " + shot.string() +
                " -fill black +opaque 'rgb(200,40,120)' -fill white -opaque 'rgb(200,40,120)' "
                "-colorspace gray -format '%[fx:mean]' info: 2>/dev/null");
    share = out.empty() ? 0 : std::stod(out);
  }
  EXPECT_GE(share, 0.05) << "the web app's colour covers " << share << " of the screen";
}

} // namespace
} // namespace zanto::test
