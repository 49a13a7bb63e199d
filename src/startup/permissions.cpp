/*
 * Declares the program's permission data: the command list added to the framework's built-in
 * manifests under the app manifest key, and the two local capabilities that give the main and
 * quick-ask windows their permissions.
 */
#include "src/startup/permissions.h"

#include "framework/core/builtin_manifests.h"
#include "src/base/window_names.h"

#include <array>
#include <string_view>

namespace zanto {

namespace {

// Every command the program declares, granted or not.
constexpr std::array<std::string_view, 20> kAppCommands = {
    "app_info",
    "auth_begin_apple",
    "auth_begin_google",
    "auth_cancel",
    "auth_sign_out",
    "auth_take_result",
    "notification_permission",
    "notify",
    "open_external",
    "open_notification_settings",
    "probe_web_app",
    "quick_ask_hide",
    "quick_ask_resize",
    "quick_ask_submit",
    "quick_ask_take",
    "request_notification_permission",
    "set_badge",
    "set_keep_in_background",
    "update_check",
    "update_install",
};

} // namespace

fw::acl::Manifests permission_manifests() {
  fw::acl::Manifests manifests = fw::acl::builtin_manifests();
  fw::acl::Manifest app;
  fw::acl::add_command_permissions(app, kAppCommands);
  manifests[std::string(fw::acl::kAppManifestKey)] = app;
  return manifests;
}

std::vector<fw::acl::Capability> local_capabilities() {
  fw::acl::Capability main_window;
  main_window.identifier = "main-window";
  main_window.local = true;
  main_window.windows = {kMainWindow};
  // The main window's embedded pages get only the core and window-state defaults plus
  // probe_web_app; add_web_app_capability adds the web application's own grants separately.
  main_window.permissions = {"core:default", "window-state:default", "allow-probe-web-app"};

  fw::acl::Capability quick_ask;
  quick_ask.identifier = "quick-ask-window";
  quick_ask.local = true;
  quick_ask.windows = {kQuickAskWindow};
  // The quick-ask page may only hide, resize and submit; it gets no core defaults at all.
  quick_ask.permissions = {"allow-quick-ask-hide", "allow-quick-ask-resize",
                           "allow-quick-ask-submit"};
  return {main_window, quick_ask};
}

} // namespace zanto
