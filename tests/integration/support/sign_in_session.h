#pragma once

// The program on the headless backend with sign-in pointed at a local identity-service fixture
// over HTTPS, clocks it can move, and window "main" showing the web application: what a sign-in
// test needs to walk the road from auth_begin_google to the tokens.

#include "framework/url/url.h"
#include "src/auth/service/auth_config.h"
#include "tests/fixtures/servers/identity_fixture.h"
#include "tests/integration/support/running_app.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zanto::testing {

// Offsets added to the real clocks the program reads; tests move them instead of waiting.
struct MovableClocks {
  std::atomic<std::int64_t> system_offset_seconds{0};
  std::atomic<std::int64_t> monotonic_offset_seconds{0};
};

// What the browser got: the authorize URL's pairs.
struct AuthorizeRequest {
  fw::url::Url url;
  std::string state;
  std::string nonce;
  std::string code_challenge;
  std::vector<std::pair<std::string, std::string>> pairs;
};

class SignInSession {
public:
  SignInSession();
  ~SignInSession();

  RunningApp& running() { return *running_; }
  const test::IdentityFixture& identity() const { return *identity_; }
  MovableClocks& clocks() { return *clocks_; }

  // `path` on the web-app origin.
  static std::string app_origin_url(const std::string& path);
  // The compiled-in configuration (the test build points it at the fixture).
  static auth::AuthConfig config();
  static std::string credential_service();
  std::filesystem::path guard_file() const;
  // The pending login as the credential store holds it, if it does.
  std::optional<std::string> stored_pending_login();
  // Whether a sign-in is pending: a stored entry and no guard file.
  bool sign_in_pending();

  // Window "main" loads the web application afresh and listens to the two sign-in events.
  void show_web_app();
  fw::headless::CallResult call(const std::string& command);
  // auth_begin_google (or another begin command) and the URL the opener received for it.
  AuthorizeRequest begin(const std::string& command = "auth_begin_google");
  // The link the fixture's authorize endpoint redirects to (the flow must be on).
  std::string follow_authorize(const AuthorizeRequest& request) const;
  // zanto-desktop://auth/callback with these form pairs.
  static std::string callback_link(const std::vector<std::pair<std::string, std::string>>& pairs);

  // Hands links to the program as a second launch does.
  void deliver(const std::vector<std::string>& links);
  // Hides window "main", delivers the links and waits (bounded) until a completion has shown it
  // again: for links that end with no event.
  bool deliver_and_wait_for_main(const std::vector<std::string>& links);

  // The sign-in events delivered to window "main", oldest first: {"event","payload"}.
  std::vector<fw::Json> auth_events();
  std::optional<fw::Json> wait_for_auth_event(std::size_t index = 0);

  // Claims the program accepts for this nonce, valid for ten minutes from the real clock.
  static fw::Json good_claims(const std::string& nonce);
  // Scripts the token endpoint with a 200 answer holding these tokens, and the key set.
  void serve_tokens(const std::string& id_token, const std::string& refresh_json =
                                                     R"(,"refresh_token":"refresh-1")") const;
  static std::string key_set_path();

private:
  std::unique_ptr<MovableClocks> clocks_;
  std::optional<test::IdentityFixture> identity_;
  std::unique_ptr<RunningApp> running_;
};

// Polls `done` until it holds or `limit` passes.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace zanto::testing
