/*
 * Builds the "web-app" capability for window "main". Remote pages matching the origin pattern get
 * the core event and window permissions plus the listed program commands, and the capability is
 * added to the running app.
 */
#include "src/startup/web_app_capability.h"

#include "src/base/web_app_origin.h"
#include "src/base/window_names.h"

namespace zanto {

fw::Result<> add_web_app_capability(const fw::AppHandle& app) {
  auto origin = app_origin();
  const std::string host = origin.host() ? origin.host()->serialize() : std::string();
  // An origin with no host gives an empty string here, so it is not treated as loopback and still
  // gets the capability.
  if (host == "localhost" || host == "127.0.0.1")
    return {};

  fw::acl::Capability capability;
  capability.identifier = "web-app";
  capability.local = true;
  capability.remote_urls = {remote_origin_pattern(origin)};
  capability.windows = {kMainWindow};
  // The list leaves out probe_web_app, both notification-permission commands and the quick-ask
  // hide, resize and submit commands, so this capability does not grant them.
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

} // namespace zanto
