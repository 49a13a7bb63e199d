// Deep links reaching the running program on the headless backend, as the deep-link plug-in
// delivers them: open links load pages of the web app in window "main", the sign-out return
// brings it forward, and a batch with anything that is not a URL is dropped whole. No page can
// pass links off as received ones, nor raise any other event of the program's own.
#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "src/base/web_app_origin.h"
#include "src/deep_links/deep_link_routing.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/sign_in_session.h"
#include "tests/integration/support/windows.h"

#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

std::string web_app(const std::string& path) {
  return app_origin().origin().serialize() + path;
}

using Links = std::vector<std::string>;

class DeepLinks : public ::testing::Test {
protected:
  // Hands a batch over as a second launch does.
  void deliver(const Links& links) {
    const auto* deep_link = running.app().plugin<fw::DeepLinkPlugin>();
    ASSERT_TRUE(deep_link);
    deep_link->handle_args(links);
  }
  // Delivers a batch and waits until window "main" shows `url` (bounded).
  bool main_reaches(const Links& batch, const std::string& url) {
    deliver(batch);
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
  on_deep_link_urls(running.app(), {"zanto-desktop://open?path=/dropped", "not a url at all"});
  // Links that name no page of the web app change nothing either.
  deliver({"zanto-desktop://open?path=//evil.example/", "zanto-desktop://open/x?path=/dropped",
           "zanto-desktop://unknown?path=/dropped"});
  // Batches are handled in order: once the sign-out return has shown main, those before it are
  // done, and none of them moved the window.
  hide_main();
  deliver({"zanto-desktop://auth/signout"});
  ASSERT_TRUE(wait_until([&] { return running.page().window("main").visible; }));
  EXPECT_EQ(running.page().window("main").url, web_app("/before"));
}

TEST_F(DeepLinks, TheSignOutReturnOnlyBringsMainForward) {
  ASSERT_TRUE(main_reaches({"zanto-desktop://open?path=/inbox"}, web_app("/inbox")));
  hide_main();
  deliver({"zanto-desktop://auth/signout?next=/elsewhere"});
  ASSERT_TRUE(wait_until([&] { return running.page().window("main").visible; }));
  EXPECT_EQ(running.page().window("main").url, web_app("/inbox"));
}

// Events that the framework and the program raise for themselves. A page that could emit the
// deep-link event would pass links off as received ones (an open link moves window "main", a
// callback link starts a sign-in completion); one that could emit the program's events would
// forge sign-in results, menu commands and update announcements.
TEST_F(DeepLinks, NoPageCanRaiseTheInternalEventsAndTheBusRoutesNothing) {
  const std::string loader = "app://localhost/index.html";
  const std::string inbox = web_app("/inbox");
  const fw::Json forged_links = {"zanto-desktop://open?path=/forged-by-page",
                                 "zanto-desktop://auth/signout",
                                 "zanto-desktop://auth/callback?code=c&state=s"};
  const std::vector<std::pair<std::string, fw::Json>> events = {
      {std::string(fw::kDeepLinkEvent), forged_links},
      {"zanto:command", {{"command", "new-post"}}},
      {"zanto:auth-tokens", {{"idToken", "i"}, {"accessToken", "a"}, {"refreshToken", "r"}}},
      {"zanto:auth-error", "forged"},
      {"zanto:update-ready", {{"version", "9.9.9"}}},
  };
  struct Page {
    const char* kind;
    std::string label;
    std::string url;
    std::string refusal; // the start of the answer to every attempt
  };
  const std::vector<Page> pages = {
      {"loader", "main", loader, "event `"},
      {"web app", "main", inbox, "Command plugin:event|emit"},
      {"Quick Ask", "quick-ask", kQuickAskPage, "Command plugin:event|emit"},
  };
  auto& page = running.page();
  for (const auto& from : pages) {
    SCOPED_TRACE(from.kind);
    // Window "main" shows the page that would notice a forged link: itself, or the web app.
    show_page(running.app(), "main", from.label == "main" ? from.url : inbox);
    if (from.label != "main")
      show_page(running.app(), from.label, from.url);
    for (const auto& [event, payload] : events)
      (void)page.listen(from.label, event); // refused where the page may not listen
    hide_main();
    for (const auto& [event, payload] : events) {
      SCOPED_TRACE(event);
      for (const auto& [command, args] :
           std::vector<std::pair<std::string, fw::Json>>{
               {"plugin:event|emit", {{"event", event}, {"payload", payload}}},
               {"plugin:event|emit_to",
                {{"event", event}, {"target", "main"}, {"payload", payload}}}}) {
        const auto answer = page.call(from.label, command, args);
        EXPECT_FALSE(answer.ok) << command;
        EXPECT_TRUE(answer.value.get<std::string>().starts_with(from.refusal))
            << command << ": " << answer.value.dump();
      }
    }
    EXPECT_EQ(page.window("main").url, from.label == "main" ? from.url : inbox);
    EXPECT_FALSE(page.window("main").visible);
    EXPECT_TRUE(page.events("main").empty()) << page.events("main").size();
    EXPECT_TRUE(page.events("quick-ask").empty());
  }

  // Native code raising the event on the bus reaches listening pages, and routes nothing: the
  // router takes links from the plug-in alone.
  running.app().emit(fw::kDeepLinkEvent, forged_links);
  EXPECT_EQ(page.window("main").url, inbox);
  EXPECT_FALSE(page.window("main").visible);
}

} // namespace
} // namespace zanto::testing
