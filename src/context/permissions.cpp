/*
 * Builds the access-control manifests and window capabilities that page commands are checked
 * against. The app manifest gets an allow- and a deny- permission for each declared command.
 * Framework groups get manifests that list their page commands and default sets, and plug-ins used
 * only from native code get empty ones. local_capabilities grants windows "main" and "quick-ask"
 * their local permissions. add_web_app_capability in origin.cpp adds the commands that the remote
 * web-app origin may call.
 */
#include "src/context/permissions.h"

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

// Turns snake case into the kebab case that permission names use: "set_keep_in_background" becomes
// "set-keep-in-background".
std::string kebab(std::string_view command) {
  std::string name(command);
  for (char& c : name)
    if (c == '_')
      c = '-';
  return name;
}

// One allow- and one deny- permission per command, named after the command in kebab case.
template <class Commands>
void add_command_permissions(fw::acl::Manifest& manifest, const Commands& commands) {
  for (std::string_view command : commands) {
    std::string allow = "allow-" + kebab(command);
    std::string deny = "deny-" + kebab(command);
    // For "notify" this adds "allow-notify", with the command in its first list, and
    // "deny-notify", with it in its second. A repeated command overwrites its own two entries.
    manifest.permissions[allow] = {allow, {std::string(command)}, {}};
    manifest.permissions[deny] = {deny, {}, {std::string(command)}};
  }
}

// A manifest of page commands whose default set allows `defaults`.
fw::acl::Manifest command_manifest(std::initializer_list<std::string_view> commands,
                                   std::initializer_list<std::string_view> defaults) {
  fw::acl::Manifest manifest;
  add_command_permissions(manifest, commands);
  // The default set starts empty, and an empty `defaults` leaves it that way, as for core:app.
  fw::acl::PermissionSet set{"default", "", {}};
  for (auto command : defaults)
    set.permissions.push_back("allow-" + kebab(command));
  manifest.default_set = set;
  return manifest;
}

} // namespace

fw::acl::Manifests permission_manifests() {
  fw::acl::Manifests manifests;
  fw::acl::Manifest app;
  // The app manifest gets no default set, unlike the manifests made by command_manifest.
  add_command_permissions(app, kAppCommands);
  manifests[std::string(fw::acl::kAppManifestKey)] = app;

  fw::acl::Manifest core;
  // core's default set only names the default set of each core group, so "core:default" in a
  // capability reaches all of them.
  core.default_set =
      fw::acl::PermissionSet{"default",
                             "",
                             {"core:path:default", "core:event:default", "core:window:default",
                              "core:webview:default", "core:app:default", "core:image:default",
                              "core:resources:default", "core:menu:default", "core:tray:default"}};
  manifests["core"] = core;

  // The page commands this framework implements; groups without page commands have empty sets.
  manifests["core:event"] = command_manifest({"emit", "emit_to", "listen", "unlisten"},
                                             {"emit", "emit_to", "listen", "unlisten"});
  // Only internal_toggle_maximize is in the window group's default set. Dragging, background
  // colour and theme need the explicit allow- permissions that the web-app capability lists.
  manifests["core:window"] = command_manifest(
      {"start_dragging", "internal_toggle_maximize", "set_background_color", "set_theme"},
      {"internal_toggle_maximize"});
  for (auto group : {"core:app", "core:image", "core:menu", "core:path", "core:resources",
                     "core:tray", "core:webview"})
    manifests[group] = command_manifest({}, {});

  // All three window-state commands are in its default set, which window "main" receives as
  // "window-state:default".
  manifests["window-state"] = command_manifest({"filename", "restore_state", "save_window_state"},
                                               {"filename", "restore_state", "save_window_state"});
  // These plug-ins are used from the program's own code only; pages get none of their commands.
  for (auto plugin : {"deep-link", "global-shortcut", "notification", "opener", "updater"})
    manifests[plugin] = fw::acl::Manifest{};
  return manifests;
}

std::vector<fw::acl::Capability> local_capabilities() {
  fw::acl::Capability main_window;
  main_window.identifier = "main-window";
  main_window.local = true;
  main_window.windows = {"main"};
  // Window "main" gets the core and window-state defaults plus probe_web_app. Its auth, notify and
  // update permissions come only from the web-app capability.
  main_window.permissions = {"core:default", "window-state:default", "allow-probe-web-app"};

  fw::acl::Capability quick_ask;
  quick_ask.identifier = "quick-ask-window";
  quick_ask.local = true;
  quick_ask.windows = {"quick-ask"};
  // The quick-ask window can hide, resize and submit. quick_ask_take is granted to the web app,
  // not to this window.
  quick_ask.permissions = {"allow-quick-ask-hide", "allow-quick-ask-resize",
                           "allow-quick-ask-submit"};
  return {main_window, quick_ask};
}

} // namespace zanto
