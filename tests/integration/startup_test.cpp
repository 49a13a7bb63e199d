// Start-up, the permission check in front of the commands, the caller guards, events to pages
// and the second-launch hand-over, on the headless backend.
#include "src/auth/credential_guards_dir.h"
#include "src/base/caller_guards.h"
#include "src/base/web_app_origin.h"
#include "src/startup/app_main.h"
#include "tests/integration/support/running_app.h"
#include "tests/integration/support/web_app.h"
#include "tests/integration/support/windows.h"
#include "tests/support/run_and_capture.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace zanto::testing {
namespace {


// The web app's origin spelled with some parts changed, so the cases hold for whichever origin
// the build is configured with (the test build's is a local fixture's).
struct OriginSpelling {
  std::string scheme;
  std::string userinfo; // with its "@"
  std::string host;
  std::string port; // with its ":"
  std::string text(const std::string& path) const {
    return scheme + "://" + userinfo + host + port + path;
  }
};

// Spells the configured origin itself: no userinfo, the serialized host, and a port part only when
// the origin has an explicit port, so its text matches the origin as configured.
OriginSpelling web_app_spelling() {
  const auto origin = app_origin();
  const auto port = origin.port();
  return {origin.scheme(), "", origin.host()->serialize(),
          port ? ":" + std::to_string(*port) : std::string()};
}

// Any scheme but "https", "http" included, maps to "https", so the answer always differs from its
// input.
std::string other_scheme(const std::string& scheme) {
  return scheme == "https" ? "http" : "https";
}

// The folder path is set during setup, yet nothing creates the folder before something writes
// there; stop(7) checks that the code given to quit comes back unchanged as the program's exit
// status.
TEST(Startup, SetupSetsTheCredentialGuardsFolderWithoutCreatingIt) {
  RunningApp running;
  EXPECT_EQ(credential_guards_dir(), running.local() / "credential-guards");
  EXPECT_FALSE(std::filesystem::exists(running.local() / "credential-guards"));
  EXPECT_EQ(running.stop(7), 7);
}

// Which page may call what, as the framework's check and the guards answer it.
TEST(Startup, PermissionCheckAndGuardsAnswerEachCaller) {
  RunningApp running;
  auto app = running.app();
  struct Case {
    std::string label;
    std::string url;
    std::string command;
    bool ok;
    std::string answer; // rejection text, when not ok
  };
  // Every case here fails, but the first fails on its arguments, not on the permission check: a
  // missing-key error proves the command got past the check.
  const std::vector<Case> cases = {
      // Framework commands that every local page of "main" holds.
      {"main", kLoader, "plugin:event|listen", false,
       "invalid args `event` for command `plugin:event|listen`: command plugin:event|listen "
       "missing required key event"},
      // Never granted, from anywhere.
      {"main", kLoader, "notification_permission", false,
       "Command notification_permission not allowed by ACL"},
      {"main", web_app("/"), "request_notification_permission", false,
       "Command request_notification_permission not allowed by ACL"},
      // The Quick Ask commands belong to the Quick Ask page alone.
      {"main", kLoader, "quick_ask_submit", false, "Command quick_ask_submit not allowed by ACL"},
      {"main", web_app("/"), "quick_ask_hide", false, "Command quick_ask_hide not allowed by ACL"},
      {"quick-ask", kLoader, "plugin:event|listen", false,
       "Command plugin:event|listen not allowed by ACL"},
      {"quick-ask", kLoader, "quick_ask_take", false, "Command quick_ask_take not allowed by ACL"},
      // The probe belongs to the loader.
      {"main", web_app("/feed"), "probe_web_app", false,
       "Command probe_web_app not allowed by ACL"},
      // Exact names only.
      {"main", web_app("/"), "Notify", false, "Command Notify not allowed by ACL"},
      {"main", web_app("/"), "notify ", false, "Command notify  not allowed by ACL"},
      // Pages of other origins, and windows of other labels, get nothing.
      {"main", "https://outside.example/", "plugin:event|listen", false,
       "Command plugin:event|listen not allowed by ACL"},
      {"other", kLoader, "probe_web_app", false, "Command probe_web_app not allowed by ACL"},
      {"main", [] {
         // The configured origin with only its scheme flipped, so host and port still match and
         // only the scheme keeps the page out.
         auto other = web_app_spelling();
         other.scheme = other_scheme(other.scheme);
         return other.text("/");
       }(),
       "plugin:event|listen", false, "Command plugin:event|listen not allowed by ACL"},
  };
  for (const auto& c : cases) {
    show_page(app, c.label, c.url);
    // Arguments are always an empty object, so a granted command that needs arguments answers with
    // an argument error rather than an ACL refusal.
    auto result = running.page().call(c.label, c.command, fw::Json::object());
    EXPECT_EQ(result.ok, c.ok) << c.label << " " << c.url << " " << c.command;
    if (!c.ok) {
      // A rejection comes back as a JSON string holding the message, so it is compared as
      // fw::Json, not as raw text.
      EXPECT_EQ(result.value, fw::Json(c.answer)) << c.label << " " << c.url << " " << c.command;
    }
  }
}

TEST(Startup, GuardsAdmitOnlyTheirOwnWindowAndOrigin) {
  RunningApp running;
  auto app = running.app();
  struct Case {
    std::string label;
    std::string url;
    std::string trusted;   // "" when admitted
    std::string quick_ask; // "" when admitted
  };
  // The trusted guard's refusal; the Quick Ask guard refuses with "Not allowed" instead.
  const std::string refused = "Native commands are available only to Zanto";
  const auto own = web_app_spelling();
  // Writes out the port even when the origin leaves it implicit, taking the scheme's default; an
  // https origin without a port becomes ":443", which names the same origin and must still be
  // admitted. The 0 is only a fallback for a scheme without a default port.
  auto explicit_port = own;
  explicit_port.port = ":" + std::to_string(app_origin().port().value_or(
                                  fw::url::default_port(own.scheme).value_or(0)));
  // Same host in capitals; it must be admitted because the host is compared after URL parsing
  // lowercases it.
  auto upper_case = own;
  std::ranges::transform(upper_case.host, upper_case.host.begin(),
                         [](unsigned char c) { return std::toupper(c); });
  auto scheme = own;
  scheme.scheme = other_scheme(own.scheme);
  auto port = own;
  // Picks a port that cannot be the origin's: ":8443" becomes ":8444", and any other port part,
  // the empty one included, becomes ":8443".
  port.port = own.port == ":8443" ? ":8444" : ":8443";
  // A host that holds the web app's host: a subdomain, or for an address a longer one.
  auto containing = own;
  containing.host = std::isdigit(static_cast<unsigned char>(own.host.back()))
                        ? own.host + "0"
                        : "sub." + own.host;
  // Userinfo with a name or with only a password must be refused even though scheme, host and port
  // all match.
  auto user = own;
  user.userinfo = "user@";
  auto password = own;
  password.userinfo = ":secret@";
  const std::vector<Case> cases = {
      {"main", web_app("/"), "", "Not allowed"},
      {"main", web_app("/deep/path?q=1#frag"), "", "Not allowed"},
      {"main", explicit_port.text("/x"), "", "Not allowed"},
      {"main", upper_case.text("/x"), "", "Not allowed"},
      {"main", scheme.text("/"), refused, "Not allowed"},
      {"main", port.text("/"), refused, "Not allowed"},
      {"main", containing.text("/"), refused, "Not allowed"},
      {"main", user.text("/"), refused, "Not allowed"},
      {"main", password.text("/"), refused, "Not allowed"},
      {"main", "blob:" + web_app("/0d2c-uuid"), "", "Not allowed"},
      {"main", "about:blank", refused, "Not allowed"},
      {"main", "data:text/html,hi", refused, "Not allowed"},
      {"main", kLoader, refused, "Not allowed"},
      {"quick-ask", web_app("/"), refused, "Not allowed"},
      {"quick-ask", "app://localhost/quick-ask.html", refused, ""},
      {"quick-ask", "https://shell.localhost/quick-ask.html", refused, "Not allowed"},
      {"quick-ask", "http://shell.localhost/quick-ask.html", refused, "Not allowed"},
      {"quick-ask", "app://elsewhere/quick-ask.html", refused, "Not allowed"},
      {"quick-ask", "https://outside.example/", refused, "Not allowed"},
  };
  for (const auto& c : cases) {
    show_page(app, c.label, c.url);
    const auto window = caller_showing(app, c.label);
    auto trusted = ensure_trusted_caller(window);
    auto quick = ensure_quick_ask_caller(window);
    // A passing guard is turned into "" so one column holds both outcomes.
    EXPECT_EQ(trusted ? "" : trusted.error().message, c.trusted) << c.label << " " << c.url;
    EXPECT_EQ(quick ? "" : quick.error().message, c.quick_ask) << c.label << " " << c.url;
  }

  // A sender whose URL the backend could not tell, or told as something that is no URL, fails
  // both guards the same way.
  for (const auto& url : {std::optional<std::string>(), std::optional<std::string>("no url")}) {
    // The calling window is built directly here, since show_page takes a URL string and cannot
    // yield a window with no URL at all.
    const fw::CallingWindow main(app, "main", url);
    EXPECT_EQ(ensure_trusted_caller(main).error().message, "Window unavailable");
    EXPECT_EQ(ensure_quick_ask_caller(main).error().message, "Window unavailable");
  }
}

TEST(Startup, EventsReachOnlyTheListeningDocumentWhileItIsShown) {
  RunningApp running;
  auto app = running.app();
  show_page(app, "main", web_app("/"));
  // The listener belongs to the document now shown in "main", not to the window.
  auto listen = running.page().listen("main", "zanto:command");
  ASSERT_TRUE(listen.ok) << listen.value;

  ASSERT_TRUE(app.emit_to("main", "zanto:command", {{"command", "new-post"}}));
  auto events = running.page().wait_for_events("main", 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "zanto:command");
  EXPECT_EQ(events[0]["payload"], (fw::Json{{"command", "new-post"}}));

  // A new document has not listened: nothing reaches it, even at the same origin.
  running.page().force_url("main", web_app("/other"));
  ASSERT_TRUE(app.emit_to("main", "zanto:command", {{"command", "go-home"}}));
  // A later listener on the new document proves the earlier emit was already handled.
  ASSERT_TRUE(running.page().listen("main", "zanto:ping").ok);
  ASSERT_TRUE(app.emit_to("main", "zanto:ping", nullptr));
  events = running.page().wait_for_events("main", 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["event"], "zanto:ping");

  // An outside page shown in "main" cannot listen at all.
  show_page(app, "main", "https://outside.example/");
  // For an outside origin the listen answer's value is the ACL refusal text.
  EXPECT_EQ(running.page().listen("main", "zanto:auth-tokens").value,
            "Command plugin:event|listen not allowed by ACL");
}

TEST(Startup, WebAppMayCallTheWindowOperationsItIsGranted) {
  RunningApp running;
  auto app = running.app();
  show_page(app, "main", web_app("/"));
  auto& page = running.page();

  // A null theme clears the override, read back as std::nullopt; an unknown theme name is refused.
  EXPECT_TRUE(page.call("main", "plugin:window|set_theme", {{"theme", "dark"}}).ok);
  EXPECT_EQ(page.window("main").theme, fw::Platform::Theme::Dark);
  EXPECT_TRUE(page.call("main", "plugin:window|set_theme", {{"theme", nullptr}}).ok);
  EXPECT_EQ(page.window("main").theme, std::nullopt);
  EXPECT_FALSE(page.call("main", "plugin:window|set_theme", {{"theme", "purple"}}).ok);

  // The toggle flips the state each time, so two calls bring the window back to not maximized.
  EXPECT_TRUE(page.call("main", "plugin:window|internal_toggle_maximize").ok);
  EXPECT_TRUE(page.window("main").maximized);
  EXPECT_TRUE(page.call("main", "plugin:window|internal_toggle_maximize").ok);
  EXPECT_FALSE(page.window("main").maximized);

  // The colour is accepted as a hex string or as an array of RGB components; a colour name is
  // refused.
  EXPECT_TRUE(page.call("main", "plugin:window|set_background_color", {{"color", "#18181a"}}).ok);
  EXPECT_TRUE(
      page.call("main", "plugin:window|set_background_color", {{"color", {24, 24, 26}}}).ok);
  EXPECT_FALSE(page.call("main", "plugin:window|set_background_color", {{"color", "red"}}).ok);
  EXPECT_TRUE(page.call("main", "plugin:window|start_dragging").ok);

  // Not granted: other window operations, and any of them from an outside page.
  EXPECT_EQ(page.call("main", "plugin:window|destroy").value,
            "Command plugin:window|destroy not allowed by ACL");
  // The same set_theme call that succeeded above is refused once the window shows an outside
  // origin.
  show_page(app, "main", "https://outside.example/");
  EXPECT_EQ(page.call("main", "plugin:window|set_theme", {{"theme", "dark"}}).value,
            "Command plugin:window|set_theme not allowed by ACL");
}

TEST(Startup, SecondLaunchHandsItsLinksToTheRunningCopyAndExits) {
  RunningApp running;
  std::mutex mutex;
  std::condition_variable received_cv;
  std::vector<fw::Json> received;
  // The handler runs on the program's loop thread, so `received` is guarded by the mutex and the
  // test thread waits on the condition variable.
  running.app().listen("deep-link://new-url", [&](const fw::Json& urls) {
    std::lock_guard lock(mutex);
    received.push_back(urls);
    received_cv.notify_all();
  });

  // A second copy of the program, with an extra flag and a link, must exit with status 0 while the
  // running copy receives the link.
  auto second =
      test::run_and_capture({ZANTO_HEADLESS_PROGRAM, "--flag", "zanto-desktop://open?path=/x"});
  EXPECT_EQ(second.exit_code, 0) << second.standard_error;
  std::unique_lock lock(mutex);
  ASSERT_TRUE(
      received_cv.wait_for(lock, std::chrono::seconds(10), [&] { return !received.empty(); }));
  // Only the link arrives, as a one-element array; the "--flag" argument is not passed on.
  EXPECT_EQ(received[0], (fw::Json{"zanto-desktop://open?path=/x"}));
}

TEST(StartupFailure, EachFatalPathEndsWithStatus101AndItsMessage) {
  auto folders = test::TempDir::create().value();
  // Runs in a separate process with these variables; an empty XDG_RUNTIME_DIR leaves no runtime
  // folder, and each mode makes the program fail at a different stage.
  const std::map<std::string, std::string> env = {
      {"XDG_RUNTIME_DIR", ""},
      {"XDG_DATA_HOME", (folders.path() / "data").string()},
      {"XDG_CONFIG_HOME", (folders.path() / "config").string()},
      {"TMPDIR", folders.path().string()},
  };
  struct Case {
    std::string mode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"context-thread",
       "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)\n"},
      {"context-build", "the generated application context failed during its creation\n"},
      {"platform", "Could not launch Zanto: the display cannot be opened\n"},
  };
  for (const auto& c : cases) {
    auto outcome = test::run_and_capture({ZANTO_STARTUP_FAILURE_PROGRAM, c.mode}, env);
    EXPECT_EQ(outcome.exit_code, 101) << c.mode;
    // The whole of standard error must match, trailing newline included, so any extra output fails
    // the case.
    EXPECT_EQ(outcome.standard_error, c.message) << c.mode;
  }
}

TEST(StartupFailure, UnresolvableLocalDataFolderEndsSetupBeforeAnyWindow) {
  auto folders = test::TempDir::create().value();
  // An empty XDG_DATA_HOME leaves the local data folder unresolvable, so setup stops with status
  // 101 before any window exists.
  auto outcome = test::run_and_capture({ZANTO_HEADLESS_PROGRAM},
                                       {{"XDG_RUNTIME_DIR", (folders.path()).string()},
                                        {"XDG_DATA_HOME", ""},
                                        {"XDG_CONFIG_HOME", (folders.path() / "config").string()}});
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_EQ(outcome.standard_error,
            "error while running application: unknown path: the local application-data folder "
            "cannot be resolved\n");
}

} // namespace
} // namespace zanto::testing
