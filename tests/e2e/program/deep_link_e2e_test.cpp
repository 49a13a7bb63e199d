// Open links of the program's scheme in the real program: one it was started with is routed at
// the end of its setup, and one a second launch hands over loads the page in the running copy.
#include "tests/e2e/program/program_session.h"

#include <gtest/gtest.h>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

class DeepLinkE2e : public ::testing::Test {
protected:
  void SetUp() override {
    origin = require_session_and_fixture_origin();
    folders.emplace();
  }
  FixtureWebApp start_web_app() const {
    auto app = FixtureWebApp::start(origin.host, origin.port);
    if (!app)
      throw std::runtime_error(app.error());
    return std::move(*app);
  }
  static ChildProcess start_program(const std::vector<std::string>& args) {
    return start_program_process(args);
  }

  FixtureOrigin origin;
  std::optional<ProgramFolders> folders;
};

TEST_F(DeepLinkE2e, ALinkTheProgramStartedWithOpensItsPage) {
  auto web_app = start_web_app();
  auto program = start_program({"zanto-desktop://open?path=%2Fstarted%2Fhere"});
  EXPECT_TRUE(web_app.wait_request("GET /started/here", 60s))
      << "the start-up link was not routed";
}

TEST_F(DeepLinkE2e, ASecondLaunchWithAnOpenLinkLoadsItsPageInTheRunningCopy) {
  auto web_app = start_web_app();
  auto first = start_program({});
  ASSERT_TRUE(web_app.wait_report("loaded", 60s)) << "the web app never loaded";

  auto second = start_program({"zanto-desktop://open?path=%2Fhanded%2Fover"});
  const auto status = second.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(web_app.wait_request("GET /handed/over", 30s))
      << "the running copy did not load the handed-over page";
}

} // namespace
} // namespace zanto::test
