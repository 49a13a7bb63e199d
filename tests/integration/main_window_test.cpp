// Window "main" in the running program: how setup builds it, what its handlers do with
// navigations, new-window requests and downloads, and the helpers that bring it forward.
#include "src/base/build_config.h"
#include "src/base/web_app_origin.h"
#include "src/main_window/helpers.h"
#include "src/main_window/main_window.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/web_app.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace zanto::testing {
namespace {


TEST(MainWindow, SetupBuildsItWithItsSettingsOnTheLoaderPage) {
  RunningApp running;
  const auto main = running.page().window("main");
  ASSERT_TRUE(main.exists);
  // The spec is what setup handed the framework; the checks below go field by field through it.
  const fw::WindowSpec& spec = main.spec;
  EXPECT_EQ(spec.label, "main");
  // The framework hands the backend the page address already made a URL on its local origin.
  EXPECT_EQ(spec.url, "app://localhost/index.html");
  // The address shown is kLoader, which is not the same string as the spec's url.
  EXPECT_EQ(main.url, kLoader);
  EXPECT_EQ(spec.title, "Zanto");
  EXPECT_EQ(spec.inner_size.width, 1440);
  EXPECT_EQ(spec.inner_size.height, 900);
  ASSERT_TRUE(spec.min_inner_size.has_value());
  EXPECT_EQ(spec.min_inner_size->width, 960);
  EXPECT_EQ(spec.min_inner_size->height, 640);
  // The user agent is a fixed browser string followed by ZantoDesktop/ and the build's version.
  EXPECT_EQ(spec.user_agent,
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/130.0.0.0 Safari/537.36 Edg/130.0.0.0 ZantoDesktop/" +
                std::string(build_config::kVersion));
  EXPECT_FALSE(spec.background_throttling);
  EXPECT_TRUE(spec.on_navigation);
  EXPECT_TRUE(spec.on_new_window);
  EXPECT_TRUE(spec.on_download);

  // Everything else keeps the framework's defaults.
  const fw::WindowSpec defaults;
  EXPECT_EQ(spec.decorations, defaults.decorations);
  EXPECT_EQ(spec.transparent, defaults.transparent);
  EXPECT_EQ(spec.always_on_top, defaults.always_on_top);
  EXPECT_EQ(spec.skip_taskbar, defaults.skip_taskbar);
  EXPECT_EQ(spec.visible_on_all_workspaces, defaults.visible_on_all_workspaces);
  EXPECT_EQ(spec.resizable, defaults.resizable);
  EXPECT_EQ(spec.shadow, defaults.shadow);
  EXPECT_EQ(spec.focused, defaults.focused);
  EXPECT_EQ(spec.visibility, defaults.visibility);
  EXPECT_TRUE(main.visible);

  // The window is built once: a second build is the framework's error, passed on unchanged.
  auto again = create_main_window(running.app());
  // The second create_main_window fails and passes on the framework's message unchanged.
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window with the label `main` already exists");
}

// The web-app capability is granted before the window exists, so the first page the window
// shows at the web-app origin may call the program's commands.
TEST(MainWindow, WebAppPagesMayCallCommandsAsSoonAsTheyLoad) {
  RunningApp running;
  // The first navigation to a web-app page is followed at once by a command call, with nothing in
  // between that could grant the permission later.
  ASSERT_TRUE(running.page().navigate("main", web_app("/feed")));
  auto answer = running.page().call("main", "set_keep_in_background", {{"enabled", true}});
  EXPECT_TRUE(answer.ok) << answer.value.dump();
}

TEST(MainWindow, NavigationsFollowThePolicy) {
  RunningApp running;
  const std::string hosted(build_config::kHostedSignInDomain);
  const std::string google(build_config::kGoogleSignInHost);
  struct Case {
    std::string url;
    bool loads;
    std::string opened; // what the system's default handler got, if anything
  };
  // These pages load in the window: the web app, the local page, https elsewhere, about:blank and
  // data. mailto and the two sign-in hosts go to the system's handler instead, with a MAILTO
  // scheme lowercased on the way. Every other case is blocked and opens nothing.
  const std::vector<Case> cases = {
      {web_app("/feed"), true, ""},
      {"app://localhost/index.html", true, ""},
      {"https://outside.example/article", true, ""},
      {"about:blank", true, ""},
      {"data:text/html,hi", true, ""},
      {"mailto:team@zanto.io", false, "mailto:team@zanto.io"},
      {"MAILTO:team@zanto.io", false, "mailto:team@zanto.io"},
      {"https://" + hosted + "/login", false, "https://" + hosted + "/login"},
      {"https://" + google + "/signin", false, "https://" + google + "/signin"},
      {"http://outside.example/", false, ""},
      {"http://" + app_origin().host()->serialize() + "/feed", false, ""},
      {"https://user:pw@outside.example/", false, ""},
      {"file:///etc/passwd", false, ""},
      {"javascript:alert(1)", false, ""},
      {"app://localhost:1420/index.html", false, ""},
      {"not a url", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Each case starts on the loader, so a blocked navigation must leave kLoader in place.
    running.page().force_url("main", kLoader);
    // Each case checks only the opens it caused itself, counted from this size.
    const auto opened_before = running.page().opened_urls().size();
    EXPECT_EQ(running.page().navigate("main", c.url), c.loads);
    EXPECT_EQ(running.page().window("main").url, c.loads ? c.url : kLoader);
    const auto opened = running.page().opened_urls();
    if (c.opened.empty()) {
      EXPECT_EQ(opened.size(), opened_before);
    } else {
      ASSERT_EQ(opened.size(), opened_before + 1);
      EXPECT_EQ(opened.back(), c.opened);
    }
  }
}

TEST(MainWindow, AWebAppPageThatCouldNotBeFetchedBringsBackTheLoaderForThatPage) {
  RunningApp running;
  EXPECT_TRUE(running.page().window("main").spec.on_network_failure);
  struct Case {
    std::string failed;
    std::string shows; // empty: left to the webview, the window stays where it was
  };
  const std::string web_app_host = app_origin().host()->serialize();
  // A failed web-app page brings back the loader with the percent-encoded path, query and
  // fragment. For "/posts?tab=2&x=a+b#top", "/" becomes %2F, "?" %3F, "=" %3D, "&" %26, "+" %2B
  // and "#" %23; an empty path becomes "/", that is %2F. Every other failed address is left to the
  // webview.
  const std::vector<Case> cases = {
      {web_app("/posts/1"), kLoader + "?path=%2Fposts%2F1"},
      {web_app("/posts?tab=2&x=a+b#top"), kLoader + "?path=%2Fposts%3Ftab%3D2%26x%3Da%2Bb%23top"},
      {web_app(""), kLoader + "?path=%2F"},
      {"https://outside.example/posts/1", ""},
      {"ftp://" + web_app_host + "/posts/1", ""},
      {"app://localhost/quick-ask.html", ""},
      {"not a url", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    running.page().force_url("main", web_app("/before"));
    // fail_load answers true only when it put the loader in place of the failed page.
    EXPECT_EQ(running.page().fail_load("main", c.failed), !c.shows.empty());
    EXPECT_EQ(running.page().window("main").url, c.shows.empty() ? web_app("/before") : c.shows);
  }
}

TEST(MainWindow, AnOpenerFailureLeavesThePageWhereItWas) {
  RunningApp running;
  // The system opener now fails. Neither call may move the window, and none of the failed opens is
  // recorded.
  running.page().fail_open_url(true);
  EXPECT_FALSE(running.page().navigate("main", "mailto:team@zanto.io"));
  running.page().request_new_window("main", "https://outside.example/");
  EXPECT_EQ(running.page().window("main").url, kLoader);
  EXPECT_TRUE(running.page().opened_urls().empty());
}

TEST(MainWindow, NewWindowRequestsNeverOpenAWindow) {
  RunningApp running;
  struct Case {
    std::string url;
    std::string opened;
  };
  // Only https pages go to the browser, the web app's own included (the test build's web app
  // is a plain-http local fixture).
  const bool secure_web_app = app_origin().scheme() == "https";
  const std::vector<Case> cases = {
      {"https://outside.example/article", "https://outside.example/article"},
      {web_app("/post/1"), secure_web_app ? web_app("/post/1") : ""},
      {"mailto:team@zanto.io", "mailto:team@zanto.io"},
      {"https://user@outside.example/", ""},
      {"http://outside.example/", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"about:blank", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto opened_before = running.page().opened_urls().size();
    running.page().request_new_window("main", c.url);
    const auto opened = running.page().opened_urls();
    // A request opens at most one address and never adds a window.
    ASSERT_EQ(opened.size(), opened_before + (c.opened.empty() ? 0 : 1));
    if (!c.opened.empty()) {
      EXPECT_EQ(opened.back(), c.opened);
    }
    EXPECT_EQ(running.page().window("main").url, kLoader);
  }
}

TEST(MainWindow, DownloadsGoToTheDownloadsFolderUnderUniqueNames) {
  RunningApp running;
  const std::string url = web_app("/files/report.pdf");
  // The suggested path is ignored except for its name, and the file lands in the downloads folder.
  auto first = running.page().request_download("main", url, "/elsewhere/report.pdf");
  EXPECT_TRUE(first.proceed);
  EXPECT_EQ(first.destination, (running.downloads() / "report.pdf").string());
  // The same name a second time becomes "report (1).pdf", with the counter placed before the
  // extension.
  auto second = running.page().request_download("main", url, "/elsewhere/report.pdf");
  EXPECT_TRUE(second.proceed);
  EXPECT_EQ(second.destination, (running.downloads() / "report (1).pdf").string());
  // Neither the suggestion nor the URL, which ends in "/", gives a name, so "download" is used.
  auto nameless = running.page().request_download("main", web_app("/export/"), "");
  EXPECT_TRUE(nameless.proceed);
  EXPECT_EQ(nameless.destination, (running.downloads() / "download").string());

  // A finished download needs nothing more.
  fw::DownloadEvent finished{fw::DownloadEvent::Kind::Finished, url, "", true};
  EXPECT_TRUE(on_main_download(running.app(), finished));
  EXPECT_EQ(finished.destination, "");
}

TEST(MainWindow, ADownloadIsCancelledWithoutADownloadsFolder) {
  RunningApp running;
  ::unsetenv("XDG_DOWNLOAD_DIR");
  // Without XDG_DOWNLOAD_DIR there is no downloads folder, so the download is refused and no file
  // appears.
  auto outcome = running.page().request_download("main", web_app("/f/a.pdf"), "/tmp/a.pdf");
  EXPECT_FALSE(outcome.proceed);
  EXPECT_FALSE(std::filesystem::exists(running.downloads() / "a.pdf"));
}

TEST(MainWindowHelpers, ShowMainWindowShowsRestoresAndFocusesIt) {
  RunningApp running;
  // Hidden rather than ended, since there is no settings file yet; it is then minimized too, so
  // showing has to restore it.
  ASSERT_TRUE(running.page().request_close("main")); // hidden: no settings file yet
  running.page().minimize("main");
  ASSERT_FALSE(running.page().window("main").visible);
  show_main_window(running.app());
  const auto main = running.page().window("main");
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(main.minimized);
  EXPECT_TRUE(main.focused);
}

TEST(MainWindowHelpers, EmitCommandShowsTheWindowThenSendsTheCommand) {
  RunningApp running;
  // Main listens before anything is emitted, so the command event is recorded.
  ASSERT_TRUE(running.page().listen("main", "zanto:command").ok);
  ASSERT_TRUE(running.page().request_close("main"));
  emit_command(running.app(), "open-search");
  EXPECT_TRUE(running.page().window("main").visible);
  // Waits for one event; the payload carries the command name under "command".
  const auto events = running.page().wait_for_events("main", 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "zanto:command");
  EXPECT_EQ(events[0]["payload"], (fw::Json{{"command", "open-search"}}));

  // Without window "main" nothing is shown and nothing fails.
  ASSERT_TRUE(running.app().window("main").destroy());
  show_main_window(running.app());
  emit_command(running.app(), "new-post");
  EXPECT_FALSE(running.page().window("main").exists);
}

} // namespace
} // namespace zanto::testing
