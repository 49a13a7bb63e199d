// Open links while the web app cannot be reached (its fixture server stopped): window "main"
// shows the loader's offline or trouble state, not the engine's error page, keeps trying, and
// opens the page that was asked for once the server is back.
#include "tests/e2e/program/program_test.h"

#include <gtest/gtest.h>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

// The Retry button's border: the loader's primary colour with 8 % black. Nothing else on the
// screen has it (not the icon, the fixture page or the engine's error page), and the button shows
// only in the offline and trouble states.
constexpr const char* kRetryBorder = "rgb(100,61,188)";

class OfflineLinkE2e : public ProgramTest {
protected:
  bool loader_offers_retry(std::chrono::seconds limit) const {
    const auto shot = folders->root() / "screen.png";
    return wait_until([&] { return screen_colour(kRetryBorder, shot).pixels >= 40; }, limit);
  }

  // The server is started again: the loader probes it and then opens `path`, not the start.
  void expect_the_page_once_back(const std::string& path) {
    auto web_app = start_web_app();
    const auto loaded = web_app.wait_report("loaded", 60s);
    ASSERT_TRUE(loaded) << "no page opened after the web app came back";
    EXPECT_EQ((*loaded)["url"], origin_url() + path);
    ASSERT_FALSE(web_app.lines.empty());
    EXPECT_EQ(web_app.lines.front().value("request", ""), "HEAD /login")
        << "the loader did not probe first";
  }
};

TEST_F(OfflineLinkE2e, ALinkHandedOverWhileTheWebAppIsDownShowsTheLoaderThenItsPage) {
  std::optional<FixtureWebApp> web_app = start_web_app();
  auto program = start_program();
  ASSERT_TRUE(web_app->wait_report("loaded", 60s)) << "the web app never loaded";
  web_app.reset(); // from now on the web app's address refuses connections

  auto second = start_program({"zanto-desktop://open?path=%2Fposts%2F1%3Ftab%3D2%23top"});
  const auto status = second.wait();
  ASSERT_TRUE(status) << status.error();
  ASSERT_EQ(*status, 0);
  EXPECT_TRUE(loader_offers_retry(60s)) << "the window does not show the loader with Retry";
  expect_the_page_once_back("/posts/1?tab=2#top");
}

TEST_F(OfflineLinkE2e, ALinkTheProgramStartsWithWhileTheWebAppIsDownOpensOnceItIsBack) {
  auto program = start_program({"zanto-desktop://open?path=%2Fposts%2F1"});
  EXPECT_TRUE(loader_offers_retry(60s)) << "the window does not show the loader with Retry";
  expect_the_page_once_back("/posts/1");
}

// An HTTP error status is the web app's own answer, not a network failure: its page stays.
TEST_F(OfflineLinkE2e, AWebAppPageServedWithAnErrorStatusIsShownAsServed) {
  auto web_app = start_web_app();
  auto program = start_program();
  ASSERT_TRUE(web_app.wait_report("loaded", 60s)) << "the web app never loaded";

  auto second = start_program({"zanto-desktop://open?path=%2Fserved%2F503"});
  const auto loaded = web_app.wait_report("loaded", 60s, 1);
  ASSERT_TRUE(loaded) << "the page served with 503 was not shown";
  EXPECT_EQ((*loaded)["url"], origin_url() + "/served/503");
  EXPECT_FALSE(loader_offers_retry(3s)) << "the loader came back over a served page";
}

} // namespace
} // namespace zanto::test
