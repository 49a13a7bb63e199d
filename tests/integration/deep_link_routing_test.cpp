// Deep links reaching the running program on the headless backend, as the deep-link plug-in
// delivers them: open links load pages of the web app in window "main", the sign-out return
// brings it forward, and a batch with anything that is not a URL is dropped whole.
#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "src/commands/web_app_origin.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/sign_in_session.h"

#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

std::string web_app(const std::string& path) {
  return app_origin().origin().serialize() + path;
}

class DeepLinks : public ::testing::Test {
protected:
  // Sends a batch as the plug-in does and waits until window "main" shows `url` (bounded).
  bool main_reaches(const fw::Json& batch, const std::string& url) {
    running.app().emit(fw::kDeepLinkEvent, batch);
    return wait_until([&] { return running.page().window("main").url == url; });
  }
  void hide_main() {
    ASSERT_TRUE(running.app().window("main").hide());
    ASSERT_FALSE(running.page().window("main").visible);
  }

  RunningApp running;
};

TEST_F(DeepLinks, AnOpenLinkShowsMainAndLoadsThePathOnTheWebAppOrigin) {
  hide_main();
  ASSERT_TRUE(main_reaches({"zanto-desktop://open?path=%2Fposts%3Ftab%3D2%23top&x=1#f"},
                           web_app("/posts?tab=2#top")));
  EXPECT_TRUE(running.page().window("main").visible);
  EXPECT_TRUE(running.page().window("main").focused);
}

TEST_F(DeepLinks, LinksOfOneBatchAreHandledInOrder) {
  ASSERT_TRUE(main_reaches({"zanto-desktop://open?path=/first", "zanto-desktop://open?path=/second"},
                           web_app("/second")));
}

TEST_F(DeepLinks, ABatchWithOneInvalidElementIsDroppedWhole) {
  ASSERT_TRUE(main_reaches({"zanto-desktop://open?path=/before"}, web_app("/before")));
  running.app().emit(fw::kDeepLinkEvent,
                     {"zanto-desktop://open?path=/dropped", "not a url at all"});
  running.app().emit(fw::kDeepLinkEvent, {"zanto-desktop://open?path=/dropped", 7});
  running.app().emit(fw::kDeepLinkEvent, "zanto-desktop://open?path=/dropped");
  // Links that name no page of the web app change nothing either.
  running.app().emit(fw::kDeepLinkEvent, {"zanto-desktop://open?path=//evil.example/",
                                          "zanto-desktop://open/x?path=/dropped",
                                          "zanto-desktop://unknown?path=/dropped"});
  // Batches are handled in order: once the sign-out return has shown main, those before it are
  // done, and none of them moved the window.
  hide_main();
  running.app().emit(fw::kDeepLinkEvent, {"zanto-desktop://auth/signout"});
  ASSERT_TRUE(wait_until([&] { return running.page().window("main").visible; }));
  EXPECT_EQ(running.page().window("main").url, web_app("/before"));
}

TEST_F(DeepLinks, TheSignOutReturnOnlyBringsMainForward) {
  ASSERT_TRUE(main_reaches({"zanto-desktop://open?path=/inbox"}, web_app("/inbox")));
  hide_main();
  running.app().emit(fw::kDeepLinkEvent, {"zanto-desktop://auth/signout?next=/elsewhere"});
  ASSERT_TRUE(wait_until([&] { return running.page().window("main").visible; }));
  EXPECT_EQ(running.page().window("main").url, web_app("/inbox"));
}

} // namespace
} // namespace zanto::testing
