/*
 * Drives sign-in flows against a local identity fixture. The constructor starts the fixture,
 * exports its environment, installs movable clocks for the sign-in code and only then starts the
 * program, showing the web app in the main window with both auth events listened to. A test calls
 * begin to run a sign-in command and capture the authorize URL it opened, follow_authorize to get
 * the fixture's redirect, callback_link and deliver to feed deep links back in, and auth_events or
 * wait_for_auth_event to read the results; serve_tokens scripts the fixture's token and key-set
 * answers. The destructor stops the program before it clears the clocks.
 */
#include "tests/integration/support/sign_in_session.h"

#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "framework/url/form_urlencoded.h"
#include "src/auth/service/sign_in_site.h"
#include "src/auth/sign_in_clocks.h"
#include "src/base/build_config.h"
#include "src/base/web_app_origin.h"
#include "src/base/window_names.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace zanto::testing {

// Polls every 10 ms; done is checked before the deadline, so a condition that turns true just at
// the deadline still counts as success.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

SignInSession::SignInSession() : clocks_(std::make_unique<MovableClocks>()) {
  auto identity = test::IdentityFixture::start();
  if (!identity)
    throw std::runtime_error(identity.error());
  identity_.emplace(std::move(*identity));
  // These must be in the environment before the program starts, since RunningApp runs it in this
  // same process.
  for (const auto& [name, value] : identity_->program_environment())
    ::setenv(name.c_str(), value.c_str(), 1);
  set_sign_in_clocks({
      .system =
          [clocks = clocks_.get()] {
            const auto now = clocks->system_now();
            // A negative system time is clamped to 0, as the clock's result is unsigned.
            return now < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(now);
          },
      .monotonic =
          [clocks = clocks_.get()] {
            // Monotonic time is a fixed start plus a whole number of seconds, read atomically, so
            // a test can move it forward from its own thread.
            return clocks->monotonic_start +
                   std::chrono::seconds(clocks->monotonic_offset_seconds.load());
          },
  });
  running_ = std::make_unique<RunningApp>();
  show_web_app();
}

void SignInSession::show_web_app() {
  // force_url starts a new document, so the listeners are attached after it; a refused listen
  // throws rather than letting the session start half set up.
  running_->page().force_url(kMainWindow, app_origin_url("/inbox"));
  for (const char* event : {"zanto:auth-tokens", "zanto:auth-error"})
    if (!running_->page().listen(kMainWindow, event).ok)
      throw std::runtime_error(std::string("window main could not listen to ") + event);
}

SignInSession::~SignInSession() {
  // The program is stopped first so its loop can no longer call the clock lambdas, which hold a
  // raw pointer into clocks_, once they are replaced.
  running_.reset();
  set_sign_in_clocks({});
}

std::string SignInSession::app_origin_url(const std::string& path) {
  return app_origin().origin().serialize() + path;
}

auth::AuthConfig SignInSession::config() {
  auto config = auth::load_auth_config();
  if (!config)
    throw std::runtime_error("the test build's identity values are refused: " + config.error());
  return *config;
}

std::string SignInSession::credential_service() {
  return auth::credential_service(build_config::kAppIdentifier, config().client_id);
}

// The same layout as the credential-guards folder under the local data folder, one folder per
// credential service.
std::filesystem::path SignInSession::guard_file() const {
  return running_->local() / "credential-guards" / credential_service() / "pending-login";
}

std::optional<std::string> SignInSession::stored_pending_login() {
  const auto secret = running_->page().credential(credential_service(), "pending-login");
  if (!secret)
    return std::nullopt;
  return std::string(secret->begin(), secret->end());
}

// True only when a pending-login secret is stored and its guard file is absent.
bool SignInSession::sign_in_pending() {
  return stored_pending_login() && !std::filesystem::exists(guard_file());
}

fw::headless::CallResult SignInSession::call(const std::string& command) {
  return running_->page().call(kMainWindow, command);
}

AuthorizeRequest SignInSession::begin(const std::string& command) {
  // Counting the opened URLs before and after means exactly one new URL must come from this
  // command, and the command must answer null.
  const auto before = running_->page().opened_urls().size();
  const auto answer = call(command);
  if (!answer.ok || !answer.value.is_null())
    throw std::runtime_error(command + " answered " + answer.value.dump());
  const auto opened = running_->page().opened_urls();
  if (opened.size() != before + 1)
    throw std::runtime_error(command + " opened " + std::to_string(opened.size() - before) +
                             " URLs");
  auto url = fw::url::parse(opened.back());
  if (!url)
    throw std::runtime_error("the opener got no URL: " + opened.back());
  AuthorizeRequest request{.url = *url, .state = {}, .nonce = {}, .code_challenge = {},
                           .pairs = fw::url::parse_form_urlencoded(url->query().value_or(""))};
  // Missing keys leave their fields empty; for a repeated key the last value wins; every pair is
  // also kept in `pairs`.
  for (const auto& [key, value] : request.pairs) {
    if (key == "state")
      request.state = value;
    else if (key == "nonce")
      request.nonce = value;
    else if (key == "code_challenge")
      request.code_challenge = value;
  }
  return request;
}

std::string SignInSession::follow_authorize(const AuthorizeRequest& request) const {
  // The client goes through the fixture's transport overrides, and the authorize answer must be a
  // 302 whose Location is returned as is.
  auto browser = fw::http::Client::create({}, identity_->transport_overrides());
  if (!browser)
    throw std::runtime_error(browser.error().description);
  const auto answer = browser->get(request.url.href());
  if (!answer)
    throw std::runtime_error("authorize request failed: " + answer.error().description);
  const auto location = answer->headers.find("Location");
  if (answer->status != 302 || !location)
    throw std::runtime_error("authorize answered " + std::to_string(answer->status));
  return std::string(*location);
}

std::string
SignInSession::callback_link(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // The pairs are form-encoded in their given order after the fixed callback prefix.
  return "zanto-desktop://auth/callback?" + fw::url::serialize_form_urlencoded(pairs);
}

void SignInSession::deliver(const std::vector<std::string>& links) {
  const auto* deep_link = running_->app().plugin<fw::DeepLinkPlugin>();
  if (!deep_link)
    throw std::runtime_error("no deep-link plug-in");
  deep_link->handle_args(links);
}

bool SignInSession::deliver_and_wait_for_main(const std::vector<std::string>& links) {
  (void)running_->app().window(kMainWindow).hide();
  if (running_->page().window(kMainWindow).visible)
    return false;
  deliver(links);
  return wait_until([&] { return running_->page().window(kMainWindow).visible; });
}

std::vector<fw::Json> SignInSession::auth_events() {
  std::vector<fw::Json> found;
  // Only the two auth events are kept, each rebuilt with just its name and payload.
  for (const auto& event : running_->page().events(kMainWindow)) {
    const auto name = event.value("event", "");
    if (name == "zanto:auth-tokens" || name == "zanto:auth-error")
      found.push_back({{"event", name}, {"payload", event["payload"]}});
  }
  return found;
}

// `index` counts within the filtered auth events from zero; the answer stays empty if that many
// never arrive before wait_until's limit.
std::optional<fw::Json> SignInSession::wait_for_auth_event(std::size_t index) {
  std::optional<fw::Json> found;
  wait_until([&] {
    const auto events = auth_events();
    if (events.size() <= index)
      return false;
    found = events[index];
    return true;
  });
  return found;
}

fw::Json SignInSession::good_claims(const std::string& nonce) {
  const auto now = auth::system_unix_seconds();
  // Claims that pass checks: issuer and audience from the build's config, a caller-given nonce,
  // and expiry 600 seconds after auth::system_unix_seconds().
  return {{"sub", "user-1"},     {"exp", now + 600},       {"iss", config().issuer},
          {"aud", config().client_id}, {"token_use", "id"}, {"nonce", nonce}};
}

std::string SignInSession::key_set_path() {
  const auto issuer = fw::url::parse(config().issuer);
  if (!issuer)
    throw std::runtime_error("the issuer does not parse");
  // The issuer URL's path plus the well-known suffix, e.g. an issuer path of "/pool" gives
  // "/pool/.well-known/jwks.json".
  return issuer->pathname() + "/.well-known/jwks.json";
}

void SignInSession::serve_tokens(const std::string& id_token,
                                 const std::string& refresh_json) const {
  // refresh_json is spliced in raw after the access token, so it must be empty or begin with a
  // comma, such as `,"refresh_token":"r"`; only the id token is escaped, through Json::dump.
  const std::string body =
      R"({"id_token":)" + fw::Json(id_token).dump() + R"(,"access_token":"access-1")" +
      refresh_json + "}";
  auto key_set = identity_->key_set();
  if (!key_set)
    throw std::runtime_error(key_set.error());
  // Both the token endpoint and the key-set path are scripted to answer 200; the first scripting
  // error throws.
  for (const auto& [path, text] : {std::pair<std::string, std::string>{"/oauth2/token", body},
                                   {key_set_path(), *key_set}})
    if (auto scripted = identity_->script(path, {200, text}); !scripted)
      throw std::runtime_error(scripted.error());
}

} // namespace zanto::testing
