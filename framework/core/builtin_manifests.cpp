/*
 * Builds the permission manifests the framework ships with. Each page command gets an allow- and a
 * deny- permission named in kebab case, and each manifest gets a "default" set listing the allow-
 * names it grants. The "core" manifest holds no commands; its default set only names the default
 * sets of its sub-groups. Plug-ins driven from native code get empty manifests.
 */
#include "framework/core/builtin_manifests.h"

#include <string>

namespace fw::acl {

namespace {

// Only underscores change: "emit_to" becomes "emit-to", and every other byte, upper case included,
// is kept.
std::string kebab(std::string_view command) {
  std::string name(command);
  for (char& c : name)
    if (c == '_')
      c = '-';
  return name;
}

} // namespace

void add_command_permissions(Manifest& manifest, std::span<const std::string_view> commands) {
  for (std::string_view command : commands) {
    std::string allow = "allow-" + kebab(command);
    std::string deny = "deny-" + kebab(command);
    // Assignment through operator[] replaces an earlier entry of the same name, so a command
    // listed twice still leaves one pair.
    manifest.permissions[allow] = {allow, {std::string(command)}, {}};
    manifest.permissions[deny] = {deny, {}, {std::string(command)}};
  }
}

Manifest command_manifest(std::initializer_list<std::string_view> commands,
                          std::initializer_list<std::string_view> defaults) {
  Manifest manifest;
  add_command_permissions(manifest, std::span(commands.begin(), commands.size()));
  PermissionSet set{"default", "", {}};
  // Defaults are named by their allow- key alone; a default absent from `commands` still yields
  // its allow- name here.
  for (auto command : defaults)
    set.permissions.push_back("allow-" + kebab(command));
  manifest.default_set = set;
  return manifest;
}

Manifests builtin_manifests() {
  Manifests manifests;
  Manifest core;
  core.default_set =
      PermissionSet{"default",
                    "",
                    {"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}};
  manifests["core"] = core;

  // The page commands this framework implements; groups without page commands have empty sets.
  manifests["core:event"] = command_manifest({"emit", "emit_to", "listen", "unlisten"},
                                             {"emit", "emit_to", "listen", "unlisten"});
  // Only internal_toggle_maximize is allowed by default; the other three window commands exist as
  // permissions a capability has to grant by name.
  manifests["core:window"] = command_manifest(
      {"start_dragging", "internal_toggle_maximize", "set_background_color", "set_theme"},
      {"internal_toggle_maximize"});
  for (auto group : {"core:app", "core:image", "core:menu", "core:path", "core:resources",
                     "core:tray", "core:webview"})
    manifests[group] = command_manifest({}, {});

  manifests["window-state"] = command_manifest({"filename", "restore_state", "save_window_state"},
                                               {"filename", "restore_state", "save_window_state"});
  // These plug-ins are driven from the program's own code only; pages get none of their commands.
  for (auto plugin : {"deep-link", "global-shortcut", "notification", "opener", "updater"})
    manifests[plugin] = Manifest{};
  return manifests;
}

} // namespace fw::acl
