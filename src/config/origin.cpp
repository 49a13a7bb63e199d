/*
 * Derives the web application's origin from the build's configured URL. It also turns that origin
 * into the capability that lets window "main", when it shows that origin, call the program's
 * commands. The comparison helpers match URLs by origin and refuse any URL that carries a user
 * name or password.
 */
#include "src/config/origin.h"

#include "framework/core/local_origin.h"
#include "src/context/build_config.h"

namespace zanto {

namespace {

bool acceptable_web_app_url(const fw::url::Url& url) {
  // Only http or https with a host and no user name or password qualify; anything else falls
  // through to the opaque origin.
  return (url.scheme() == "http" || url.scheme() == "https") && url.username().empty() &&
         !url.has_password() && url.host().has_value();
}

} // namespace

fw::url::Url app_origin() {
  if (auto configured = fw::url::parse(build_config::kWebAppUrl);
      configured && acceptable_web_app_url(*configured)) {
    if (auto origin = fw::url::parse(configured->origin().serialize()))
      return *origin;
  }
  // The configured URL and the default are the same constant in this build; check_app_origin
  // stops start-up when it does not parse, so this opaque origin (equal to nothing) is never
  // used by a running program.
  return *fw::url::parse("about:blank");
}

fw::Result<> check_app_origin() {
  if (!fw::url::parse(build_config::kWebAppUrl))
    return fw::fail(fw::ErrorKind::Invalid, "default origin");
  return {};
}

std::string remote_origin_pattern(const fw::url::Url& url) {
  return url.origin().serialize() + "/*";
}

fw::Result<> add_web_app_capability(const fw::AppHandle& app) {
  auto origin = app_origin();
  // about:blank has no host and gives an empty string, which is not a local host, so it still gets
  // a capability.
  const std::string host = origin.host() ? origin.host()->serialize() : std::string();
  if (host == "localhost" || host == "127.0.0.1")
    return {};

  fw::acl::Capability capability;
  capability.identifier = "web-app";
  capability.local = true;
  capability.remote_urls = {remote_origin_pattern(origin)};
  capability.windows = {"main"};
  capability.permissions = {
      "core:event:allow-listen",
      "core:event:allow-unlisten",
      "core:window:allow-start-dragging",
      "core:window:allow-internal-toggle-maximize",
      "core:window:allow-set-background-color",
      "core:window:allow-set-theme",
      "allow-auth-begin-google",
      "allow-auth-begin-apple",
      "allow-auth-cancel",
      "allow-auth-sign-out",
      "allow-auth-take-result",
      "allow-quick-ask-take",
      "allow-notify",
      "allow-open-notification-settings",
      "allow-set-badge",
      "allow-open-external",
      "allow-app-info",
      "allow-set-keep-in-background",
      "allow-update-check",
      "allow-update-install",
  };
  return app.add_capability(capability);
}

bool same_origin(const fw::url::Url& url, const fw::url::Url& origin) {
  // Credentials are checked here first because comparing origin() values alone would not see them.
  if (!url.username().empty() || url.has_password())
    return false;
  return fw::url::same_origin(url.origin(), origin.origin());
}

bool is_app_local_url(const fw::url::Url& url, const fw::LocalPageOrigin& local) {
  return fw::is_local_page_url(url, local);
}

} // namespace zanto
