/*
 * Builds the manifests and capabilities that the ACL unit tests resolve against. Small helpers
 * make a permission that allows or denies one command, file it under its own identifier, and make
 * a set named "default". fixture_manifests puts together a program manifest with paired allow/deny
 * permissions and a two-set cycle, plus framework and plug-in manifests whose default sets chain
 * together. local_capability fills only the identifier, windows and permissions, and leaves every
 * other Capability field at its default.
 */
#include "acl_fixture.h"

#include <utility>

namespace fw::acl::testing {
namespace {

Permission allows(std::string identifier, std::string command) {
  // allows puts the command in the second brace list and leaves the third empty; denies does the
  // reverse.
  return Permission{std::move(identifier), {std::move(command)}, {}};
}

Permission denies(std::string identifier, std::string command) {
  return Permission{std::move(identifier), {}, {std::move(command)}};
}

void add(Manifest& manifest, Permission permission) {
  auto key = permission.identifier;
  // The key is copied first, so it never depends on reading the identifier from an object that is
  // being moved from.
  manifest.permissions.emplace(std::move(key), std::move(permission));
}

PermissionSet default_set(std::vector<std::string> members) {
  // Every default set has the name "default" and an empty second field; only its member list
  // differs.
  return PermissionSet{"default", "", std::move(members)};
}

} // namespace

Manifests fixture_manifests() {
  Manifest app;
  // Identifiers use the first string and commands the second, so "remote-only" yields
  // allow-remote-only, which grants the command remote_only.
  for (const auto& [name, command] : {std::pair{"notify", "notify"},
                                      {"probe", "probe"},
                                      {"hide", "hide"},
                                      {"remote-only", "remote_only"}}) {
    add(app, allows(std::string("allow-") + name, command));
    add(app, denies(std::string("deny-") + name, command));
  }
  // loop-a includes loop-b, and loop-b includes loop-a. Resolving either one must stop at the
  // cycle and still reach allow-notify.
  app.sets.emplace("loop-a", PermissionSet{"loop-a", "", {"loop-b", "allow-notify"}});
  app.sets.emplace("loop-b", PermissionSet{"loop-b", "", {"loop-a"}});

  Manifest core;
  // core owns no permissions. Its default set only names the other manifests' default sets by
  // their full keys.
  core.default_set = default_set({"core:event:default", "core:window:default"});

  Manifest event;
  event.default_set = default_set({"allow-listen", "allow-unlisten"});
  add(event, allows("allow-listen", "listen"));
  add(event, allows("allow-unlisten", "unlisten"));
  // allow-emit is left out of the default set, so only a capability that names
  // core:event:allow-emit grants emit.
  add(event, allows("allow-emit", "emit"));

  Manifest window;
  window.default_set = default_set({"allow-close"});
  add(window, allows("allow-close", "close"));
  add(window, allows("allow-set-title", "set_title"));

  Manifest window_state;
  window_state.default_set = default_set({"allow-restore-state"});
  add(window_state, allows("allow-restore-state", "restore_state"));

  Manifests manifests;
  // The program manifest sits under kAppManifestKey. The others sit under the framework and
  // plug-in names that command_key turns into plugin: keys.
  manifests.emplace(std::string(kAppManifestKey), std::move(app));
  manifests.emplace("core", std::move(core));
  manifests.emplace("core:event", std::move(event));
  manifests.emplace("core:window", std::move(window));
  manifests.emplace("window-state", std::move(window_state));
  return manifests;
}

Capability local_capability(std::string identifier, std::vector<std::string> windows,
                            std::vector<std::string> permissions) {
  Capability capability;
  capability.identifier = std::move(identifier);
  capability.windows = std::move(windows);
  capability.permissions = std::move(permissions);
  return capability;
}

} // namespace fw::acl::testing
