// The web application's small shell commands in the running program: notify, app_info,
// open_external and open_notification_settings, from the right and the wrong callers (set_badge's
// effects on the tray are in tray_test.cpp).
#include "src/base/build_config.h"
#include "src/base/web_app_origin.h"
#include "src/commands/shell_commands.h"
#include "src/quick_ask/shortcut_registered.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/web_app.h"
#include "tests/integration/support/windows.h"

#include <fstream>
#include <future>
#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

namespace fs = std::filesystem;


// The program with window "main" showing the web application.
struct WebAppRunning {
  explicit WebAppRunning(std::function<void(fw::headless::Controller&)> prepare = {})
      : running(std::move(prepare)) {
    running.page().force_url("main", web_app("/inbox"));
  }
  fw::headless::CallResult call(const std::string& command, fw::Json args = fw::Json::object()) {
    return running.page().call("main", command, std::move(args));
  }
  RunningApp running;
};

struct Command {
  std::string name;
  fw::Json args;
};

const std::vector<Command>& shell_commands() {
  static const std::vector<Command> commands = {
      {"notify", {{"title", "t"}, {"body", "b"}}},
      {"app_info", fw::Json::object()},
      {"set_badge", {{"count", 3}, {"workspace", "w"}}},
      {"open_external", {{"url", "https://example.com/"}}},
      {"open_notification_settings", fw::Json::object()},
  };
  return commands;
}

// notify's answer, which it gives through a responder (at once for a refused caller).
fw::Result<fw::Json> answer_of(const fw::CallingWindow& window, const fw::AppHandle& app,
                               const std::string& title, const std::string& body) {
  auto answer = std::make_shared<std::promise<fw::Result<fw::Json>>>();
  notify(window, app, title, body, fw::Responder([answer](bool ok, fw::Json value) {
           if (ok)
             answer->set_value(std::move(value));
           else
             answer->set_value(fw::fail(value.get<std::string>()));
         }));
  auto settled = answer->get_future();
  if (settled.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    return fw::fail("notify did not answer");
  return settled.get();
}

void expect_nothing_done(RunningApp& running) {
  EXPECT_EQ(running.page().tray("main")->tooltip, "Zanto");
  EXPECT_TRUE(running.page().notifications().empty());
  EXPECT_TRUE(running.page().opened_urls().empty());
  EXPECT_EQ(running.page().notification_settings_opened(), 0);
}

TEST(ShellCommands, RefuseEveryCallerButTheWebAppInMainBeforeDoingAnything) {
  RunningApp running;
  show_page(running.app(), "quick-ask", kQuickAskPage);
  for (const auto& command : shell_commands()) {
    SCOPED_TRACE(command.name);
    // The loader page passes the permission check; the guard turns it away.
    running.page().force_url("main", kLoader);
    auto answer = running.page().call("main", command.name, command.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Native commands are available only to Zanto");

    running.page().force_url("main", "https://outside.example/");
    answer = running.page().call("main", command.name, command.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Command " + command.name + " not allowed by ACL");

    // Past the permission check, Quick Ask's page and a sender whose URL the backend could not
    // tell are refused by the guard itself.
    const auto quick_ask = caller_showing(running.app(), "quick-ask");
    const fw::CallingWindow main(running.app(), "main", std::nullopt);
    const auto app = running.app();
    using Body = std::function<fw::Result<fw::Json>(const fw::CallingWindow&)>;
    const std::map<std::string, Body> bodies = {
        {"notify", [&](const auto& w) { return answer_of(w, app, "t", "b"); }},
        {"app_info", [&](const auto& w) { return app_info(w, app); }},
        {"set_badge",
         [&](const auto& w) { return set_badge(w, app, app.state<TrayState>(), 3, "w"); }},
        {"open_external",
         [&](const auto& w) { return open_external(w, app, "https://example.com/"); }},
        {"open_notification_settings",
         [&](const auto& w) { return open_notification_settings(w, app); }},
    };
    const auto& body = bodies.at(command.name);
    auto refused = body(quick_ask);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Native commands are available only to Zanto");
    refused = body(main);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Window unavailable");
  }
  expect_nothing_done(running);
}

TEST(Notify, ShowsTheTextsCutToWholeCharacters) {
  const std::string e_acute = "\xC3\xA9";          // U+00E9, 2 bytes
  const std::string kanji = "\xE6\xBC\xA2";        // U+6F22, 3 bytes
  const std::string rocket = "\xF0\x9F\x9A\x80";   // U+1F680, 4 bytes
  const std::string acute = "\xCC\x81";            // U+0301 COMBINING ACUTE ACCENT
  const std::string nbsp = "\xC2\xA0";             // U+00A0, Unicode white space
  struct Case {
    std::string what;
    std::string title, body;
    std::string shown_title, shown_body;
  };
  const std::vector<Case> cases = {
      {"empty texts are still shown", "", "", "", ""},
      {"ASCII at the limits", repeat("t", 120), repeat("b", 400), repeat("t", 120),
       repeat("b", 400)},
      {"ASCII one past the limits", repeat("t", 121), repeat("b", 401), repeat("t", 120),
       repeat("b", 400)},
      {"two-byte letters", repeat(e_acute, 121), repeat(e_acute, 401), repeat(e_acute, 120),
       repeat(e_acute, 400)},
      {"three-byte letters", repeat(kanji, 121), repeat(kanji, 401), repeat(kanji, 120),
       repeat(kanji, 400)},
      // 480 bytes of title, all shown: characters are counted, not bytes.
      {"emoji at the limits", repeat(rocket, 120), repeat(rocket, 400), repeat(rocket, 120),
       repeat(rocket, 400)},
      {"emoji one past the limits", repeat(rocket, 121) + "x", repeat(rocket, 401),
       repeat(rocket, 120), repeat(rocket, 400)},
      {"a cut between mixed widths", repeat("a", 119) + rocket + e_acute,
       repeat(kanji, 399) + e_acute + rocket, repeat("a", 119) + rocket, repeat(kanji, 399) + e_acute},
      // A combining mark is a character of its own: the cut may part it from its base letter.
      {"combining mark just past the limit", repeat("a", 119) + "e" + acute,
       repeat("a", 399) + "e" + acute, repeat("a", 119) + "e", repeat("a", 399) + "e"},
      {"combining mark just inside the limit", repeat("a", 118) + "e" + acute + "z",
       repeat("a", 398) + "e" + acute + "z", repeat("a", 118) + "e" + acute,
       repeat("a", 398) + "e" + acute},
      // White space is not trimmed: it is shown and counted like any other character.
      {"white space is kept and counted", " " + repeat("t", 120) + " ",
       nbsp + "\n" + repeat("b", 399) + "\t", " " + repeat("t", 119), nbsp + "\n" + repeat("b", 398)},
      {"white space only", "   ", "\t\n", "   ", "\t\n"},
  };
  WebAppRunning app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = app.running.page().notifications().size();
    auto answer = app.call("notify", {{"title", c.title}, {"body", c.body}});
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    EXPECT_EQ(answer.value, fw::Json(nullptr));
    const auto shown = app.running.page().notifications();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().title, c.shown_title);
    EXPECT_EQ(shown.back().body, c.shown_body);
    EXPECT_EQ(shown.back().app_name, "Zanto");
    // The names the install step gives the icon and the desktop entry.
    EXPECT_EQ(shown.back().icon_name, "zanto-desktop");
    EXPECT_EQ(shown.back().desktop_entry, "zanto-desktop");
  }
}

TEST(Notify, RefusesBadArgumentsAndReportsAFailedShow) {
  WebAppRunning app;
  struct Case {
    fw::Json args;
    std::string names;
  };
  const std::vector<Case> cases = {
      {fw::Json::object(), "`title`"},
      {{{"title", 7}, {"body", "b"}}, "`title`"},
      {{{"title", "t"}}, "`body`"},
      {{{"title", "t"}, {"body", nullptr}}, "`body`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto answer = app.call("notify", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.value.get<std::string>().starts_with("invalid args " + c.names +
                                                            " for command `notify`"))
        << answer.value.dump();
  }
  EXPECT_TRUE(app.running.page().notifications().empty());

  app.running.page().fail_notify(true);
  auto answer = app.call("notify", {{"title", "t"}, {"body", "b"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Could not show notification");
}

TEST(AppInfo, DescribesTheShellFromTheSettingAndTheShortcut) {
  WebAppRunning app;
  EXPECT_EQ(build_config::kPlatformName, "linux") << "this test tier runs Linux builds";

  auto answer = app.call("app_info");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  // Keys in this order; no settings file means the default, and setup registered the shortcut.
  EXPECT_EQ(answer.value.dump(), R"({"version":")" + std::string(build_config::kVersion) +
                                     R"(","platform":"linux","keepInBackground":true,)"
                                     R"("quickAskShortcut":"Alt+Shift+Space"})");
  EXPECT_EQ(answer.value["version"], "1.0.0");

  ASSERT_TRUE(app.call("set_keep_in_background", {{"enabled", false}}).ok);
  answer = app.call("app_info");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value["keepInBackground"], false);

  // An unusable file reads as the default.
  std::ofstream(app.running.roaming() / "settings.json", std::ios::trunc) << "{\"keepIn";
  answer = app.call("app_info");
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value["keepInBackground"], true);
}

TEST(AppInfo, NamesTheShortcutOnlyWhenItWasRegistered) {
  for (const bool registered : {false, true}) {
    SCOPED_TRACE(registered);
    // Another program holding the combination is what makes the registration fail.
    WebAppRunning app([&](fw::headless::Controller& environment) {
      environment.fail_shortcut_registration(!registered);
    });
    ASSERT_EQ(app.running.app().state<ShortcutRegistered>().registered, registered);
    auto answer = app.call("app_info");
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    EXPECT_EQ(answer.value["quickAskShortcut"],
              registered ? fw::Json("Alt+Shift+Space") : fw::Json(nullptr));
  }
}

TEST(AppInfo, FailsWholeWhenTheSettingsFolderCannotBeResolved) {
  WebAppRunning app;
  ::unsetenv("XDG_CONFIG_HOME");
  auto answer = app.call("app_info");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Settings unavailable");
}

TEST(OpenExternal, OpensTheParsersTextOfAllowedLinksAndRefusesTheRest) {
  const std::string origin = web_app("");
  struct Case {
    std::string url;
    std::string outcome; // the URL handed to the system browser, or the refusal
    bool opens;
  };
  const std::vector<Case> cases = {
      {"HTTPS://EXAMPLE.COM", "https://example.com/", true},
      {"https://Example.com:443/a/../b?q=1#top", "https://example.com/b?q=1#top", true},
      {"https://example.com/a b", "https://example.com/a%20b", true},
      {"https://B\xC3\x9C""CHER.example/", "https://xn--bcher-kva.example/", true},
      {"  https://example.com/x\t", "https://example.com/x", true},
      // The web application's own origin opens in the browser too, even over plain http.
      {"HTTP://127.0.0.2:47813", "http://127.0.0.2:47813/", true},
      {origin + "/help?x=1", origin + "/help?x=1", true},
      {"", "Invalid link", false},
      {"not a link", "Invalid link", false},
      {"/relative/path", "Invalid link", false},
      {"https://exa mple.com/", "Invalid link", false},
      {"http://example.com/", "Only secure web links can be opened", false},
      {"http://127.0.0.2:47814/", "Only secure web links can be opened", false},
      {"mailto:someone@example.com", "Only secure web links can be opened", false},
      {"https://user@example.com/", "Only secure web links can be opened", false},
      {"https://user:secret@example.com/", "Only secure web links can be opened", false},
      {"https://:secret@example.com/", "Only secure web links can be opened", false},
      {"javascript:alert(1)", "Only secure web links can be opened", false},
      {"file:///etc/passwd", "Only secure web links can be opened", false},
      {"ftp://example.com/", "Only secure web links can be opened", false},
      {"data:text/html,hi", "Only secure web links can be opened", false},
  };
  WebAppRunning app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto before = app.running.page().opened_urls();
    auto answer = app.call("open_external", {{"url", c.url}});
    const auto after = app.running.page().opened_urls();
    if (c.opens) {
      ASSERT_TRUE(answer.ok) << answer.value.dump();
      EXPECT_EQ(answer.value, fw::Json(nullptr));
      ASSERT_EQ(after.size(), before.size() + 1);
      EXPECT_EQ(after.back(), c.outcome);
    } else {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.value, c.outcome);
      EXPECT_EQ(after, before);
    }
  }
  EXPECT_EQ(app.running.page().window("main").url, web_app("/inbox"))
      << "links open in the browser, never in window main";

  auto answer = app.call("open_external", {{"url", 5}});
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.value.get<std::string>().starts_with(
      "invalid args `url` for command `open_external`"));

  app.running.page().fail_open_url(true);
  answer = app.call("open_external", {{"url", "https://example.com/"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Could not open browser");
}

TEST(OpenNotificationSettings, OpensThemOrSaysItCouldNot) {
  WebAppRunning app;
  auto answer = app.call("open_notification_settings");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value, fw::Json(nullptr));
  EXPECT_EQ(app.running.page().notification_settings_opened(), 1);

  app.running.page().fail_notification_settings(true);
  answer = app.call("open_notification_settings");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Could not open notification settings");
  EXPECT_EQ(app.running.page().notification_settings_opened(), 1);
}

} // namespace
} // namespace zanto::testing
