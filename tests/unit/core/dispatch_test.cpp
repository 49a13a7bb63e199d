// The framework's door for page calls: the permission check first, then built-in commands,
// then the program's handler, whose refusal of a name becomes "Command NAME not found".
#include "framework/backends/headless/headless.h"
#include "framework/core/app.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace fw {
namespace {

// One allow permission per test command, plus one bundle for the three event plugin commands, all
// stored under the application's manifest key.
acl::Manifests manifests() {
  acl::Manifest app;
  for (const char* command : {"taken", "untaken", "slow", "local_only"})
    app.permissions[std::string("allow-") + command] = {
        std::string("allow-") + command, {command}, {}};
  app.permissions["allow-events"] = {
      "allow-events", {"plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen"}, {}};
  return {{std::string(acl::kAppManifestKey), app}};
}

// Each test gets a freshly reset headless environment and an app whose main window opens on the
// remote page. The app's event loop runs on a separate thread, and TearDown stops it by quitting
// and then joining.
class DispatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::controller().reset_environment();
    Context context;
    context.manifests = manifests();
    acl::Capability page;
    page.identifier = "page";
    page.local = false;
    page.remote_urls = {"https://app.example/*"};
    page.windows = {"main"};
    page.permissions = {"allow-taken", "allow-untaken", "allow-slow", "allow-events"};
    // This capability lists no remote URLs. The tests below show that it grants local_only only on
    // the backend's own origin.
    acl::Capability local;
    local.identifier = "local";
    local.windows = {"main"};
    local.permissions = {"allow-local_only"};
    // resolve's result is dereferenced directly, so these capabilities must resolve against the
    // manifests above.
    context.permissions = *acl::resolve(context.manifests, {page, local});

    Builder builder(headless::create_platform());
    // Returning true claims the command; returning false makes the framework answer "Command NAME
    // not found". taken and local_only echo the window label and document URL, so a test can see
    // which page made the call.
    builder.invoke_handler([](Invocation& call) {
      if (call.command == "taken" || call.command == "local_only") {
        call.responder.resolve(
            Json{{"window", call.window.label()}, {"url", call.window.document_url().value()}});
        return true;
      }
      if (call.command == "slow") {
        // Taken, then dropped unanswered: the page still gets an answer.
        return true;
      }
      return false;
    });
    // Reserves the app: prefix. The emit test shows that app:result and a bare app: are refused,
    // while application:note is not.
    builder.reserve_events("app:");
    builder.setup([](AppHandle app) -> Result<> {
      WindowSpec spec;
      spec.label = "main";
      spec.url = "https://app.example/";
      return app.create_window(spec);
    });
    // build consumes the context. The App is placed into an optional so that it can be created
    // here rather than when the fixture is constructed.
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app) << app.error().message;
    app_.emplace(std::move(*app));
    // The loop runs on its own thread so the test thread can drive the headless page.
    // wait_until_ready must succeed before any call is made.
    loop_ = std::thread([this] { EXPECT_TRUE(app_->run()); });
    ASSERT_TRUE(headless::controller().wait_until_ready());
  }
  // quit has to come before join, since the loop thread returns only once run ends.
  void TearDown() override {
    headless::controller().quit(0);
    loop_.join();
  }

  std::optional<App> app_;
  std::thread loop_;
};

TEST_F(DispatchTest, AnswersEachKindOfCall) {
  auto& page = headless::controller();
  // taken is both granted and handled, so it resolves with the echoed label and URL.
  auto taken = page.call("main", "taken");
  EXPECT_TRUE(taken.ok);
  EXPECT_EQ(taken.value, (Json{{"window", "main"}, {"url", "https://app.example/"}}));

  // untaken is granted but the handler declines it, which gives the not-found text. ungranted has
  // no permission at all and is refused by the ACL before any handler runs.
  EXPECT_EQ(page.call("main", "untaken").value, "Command untaken not found");
  EXPECT_EQ(page.call("main", "ungranted").value, "Command ungranted not allowed by ACL");
  // The dropped call comes back as a failure with a fixed text rather than leaving the page
  // waiting.
  auto dropped = page.call("main", "slow");
  EXPECT_FALSE(dropped.ok);
  EXPECT_EQ(dropped.value, "command dropped without an answer");

  // Once the URL leaves the capability's pattern, the same command is refused.
  page.force_url("main", "https://elsewhere.example/");
  EXPECT_EQ(page.call("main", "taken").value, "Command taken not allowed by ACL");
}

// Events the framework, its plug-ins and the program raise for themselves: a page granted emit
// still cannot raise them, though it may listen to them.
TEST_F(DispatchTest, APageGrantedEmitCannotRaiseReservedEvents) {
  auto& page = headless::controller();
  std::vector<std::string> heard;
  std::mutex heard_mutex;
  // These listeners record which events actually reach the application. heard is guarded by a
  // mutex because the callbacks may run on the loop thread.
  for (const char* event : {"deep-link://new-url", "app:result", "application:note", "note"})
    app_->handle().listen(event, [&, event = std::string(event)](const Json&) {
      std::lock_guard lock(heard_mutex);
      heard.push_back(event);
    });
  const struct {
    const char* event;
    bool reserved;
  } cases[] = {
      {"deep-link://new-url", true},
      {"anything://at-all", true},
      {"app:result", true},
      {"app:", true},
      {"application:note", false},
      {"note", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // Listening is allowed for every name, reserved or not.
    EXPECT_TRUE(page.listen("main", c.event).ok);
    // Both emit and emit_to are tried for each name. A reserved name gets the same fixed refusal
    // from both.
    for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
             {"plugin:event|emit", {{"event", c.event}, {"payload", 1}}},
             {"plugin:event|emit_to", {{"event", c.event}, {"target", "main"}, {"payload", 1}}}}) {
      const auto answer = page.call("main", command, args);
      EXPECT_EQ(answer.ok, !c.reserved) << command << ": " << answer.value.dump();
      if (c.reserved) {
        EXPECT_EQ(answer.value,
                  "event `" + std::string(c.event) + "` is raised only by the application");
      }
    }
  }
  std::lock_guard lock(heard_mutex);
  // heard holds only application:note and note, so none of the refused emits reached a listener.
  EXPECT_EQ(heard, (std::vector<std::string>{"application:note", "note"}));
}

// The check is resolved once per document: the grant the web app's document got must not
// outlive it, whichever way the window leaves it.
TEST_F(DispatchTest, ANavigationDropsTheGrantOfTheDocumentBefore) {
  auto& page = headless::controller();
  // Two calls on one document: the second uses the grant already resolved for that document.
  ASSERT_TRUE(page.call("main", "taken").ok);
  ASSERT_TRUE(page.call("main", "taken").ok);
  // The three departures are another host, the local loader origin, and a host that only begins
  // with app.example. Each one is refused, and returning under the pattern restores the grant.
  for (const char* elsewhere : {"https://elsewhere.example/", "app://localhost/index.html",
                                "https://app.example.evil.example/"}) {
    SCOPED_TRACE(elsewhere);
    page.force_url("main", elsewhere);
    EXPECT_EQ(page.call("main", "taken").value, "Command taken not allowed by ACL");
    page.force_url("main", "https://app.example/next");
    EXPECT_TRUE(page.call("main", "taken").ok);
  }
}

// Only the origin the backend itself serves is local; the intercepted http(s) form of another
// backend would reach whatever listens on loopback here.
TEST_F(DispatchTest, OnlyTheBackendsOwnOriginIsRankedLocal) {
  auto& page = headless::controller();
  const auto local = app_->handle().local_page_origin();
  EXPECT_EQ(local.scheme + "://" + local.host, "app://localhost");
  const struct {
    const char* url;
    bool local;
  } cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/nested/page.html?q=1#f", true},
      {"http://shell.localhost/", false},
      {"https://shell.localhost/", false},
      {"https://shell.localhost:8443/", false},
      {"http://localhost/", false},
      {"app://elsewhere/index.html", false},
  };
  // Only the first two URLs share both that scheme and that host. shell.localhost over http or
  // https, plain localhost, and another app host are all refused local_only.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    page.force_url("main", c.url);
    auto answer = page.call("main", "local_only");
    EXPECT_EQ(answer.ok, c.local) << answer.value;
    if (!c.local) {
      EXPECT_EQ(answer.value, "Command local_only not allowed by ACL");
    }
  }
}

} // namespace
} // namespace fw
