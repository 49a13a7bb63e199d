/*
 * Turns capabilities into the command-key tables the permission check reads. resolve runs one
 * CapabilityExpander per capability into a single table. The expander parses each permission
 * reference, follows default and named sets recursively within their own manifest, and appends one
 * grant per covered context to each allowed or denied command key. command_key turns a manifest
 * and command into that key, and merge_tables appends one table to another. The first failing
 * capability ends resolve with its error and no table.
 */
#include "framework/core/acl.h"

#include "framework/core/acl_expand.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace fw::acl {
namespace {

constexpr std::string_view kDefaultSet = "default";

// A permission or set named as (manifest key, identifier within that manifest).
struct Reference {
  std::string manifest;
  std::string identifier;
  auto operator<=>(const Reference&) const = default;
};

bool is_identifier_char(char c) {
  // Upper-case letters and every other byte make a reference malformed.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':';
}

// "manifest:identifier" splits at the last colon (manifest keys such as "core:event" hold
// colons themselves); a bare identifier belongs to `home`. Empty segments are malformed.
std::optional<Reference> parse_reference(std::string_view text, std::string_view home) {
  if (text.empty() || !std::ranges::all_of(text, is_identifier_char))
    return std::nullopt;
  // Rejects references that would split into an empty part, such as ":x", "core:" and "a::b".
  if (text.front() == ':' || text.back() == ':' || text.find("::") != std::string_view::npos)
    return std::nullopt;
  // Example: "core:event:allow-listen" splits at the last colon into manifest "core:event" and
  // identifier "allow-listen"; "allow-x" with home "__app-acl__" gives ("__app-acl__", "allow-x").
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos)
    return Reference{std::string(home), std::string(text)};
  return Reference{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// How a reference is named in messages: as the capability would write it.
std::string display_name(const Reference& ref) {
  // Example: ("__app-acl__", "allow-x") displays as "allow-x"; ("core:event", "allow-listen")
  // displays as "core:event:allow-listen".
  if (ref.manifest == kAppManifestKey)
    return ref.identifier;
  return ref.manifest + ":" + ref.identifier;
}

class CapabilityExpander {
public:
  CapabilityExpander(const Manifests& manifests, const Capability& capability,
                     ResolvedTables& tables)
      : manifests_(manifests), capability_(capability), tables_(tables) {
    // With local false and no remote URLs there are no contexts: permissions are still validated,
    // and their command keys appear in the tables with empty grant lists.
    if (capability.local)
      contexts_.push_back(Grant{ContextKind::Local, {}, capability.windows, capability.webviews});
    if (!capability.remote_urls.empty())
      contexts_.push_back(Grant{ContextKind::Remote, capability.remote_urls, capability.windows,
                                capability.webviews});
  }

  Result<> run() {
    for (const auto& text : capability_.permissions) {
      // Top-level permissions use the program's manifest as home; the first error ends the
      // capability.
      if (auto expanded = expand(text, kAppManifestKey); !expanded)
        return expanded;
    }
    return {};
  }

private:
  Result<> expand(std::string_view text, std::string_view home) {
    const auto ref = parse_reference(text, home);
    if (!ref)
      return fail("Invalid permission identifier \"" + std::string(text) + "\" in capability " +
                  capability_.identifier);
    // Each permission and set is taken once per capability: this ends set cycles and keeps a
    // permission reached through two sets from granting twice.
    if (!visited_.insert(*ref).second)
      return {};

    const auto manifest = manifests_.find(ref->manifest);
    if (manifest == manifests_.end())
      return not_found(*ref);
    // "default" is tested before the permission and set maps, so a permission or set with that
    // identifier is never reached by this name.
    if (ref->identifier == kDefaultSet) {
      if (!manifest->second.default_set)
        return not_found(*ref);
      // Members resolve with the set's own manifest as home, so a bare "allow-listen" inside a
      // "core:event" set means "core:event:allow-listen".
      return expand_members(*manifest->second.default_set, ref->manifest);
    }
    // A permission shadows a set of the same identifier in the same manifest.
    if (const auto permission = manifest->second.permissions.find(ref->identifier);
        permission != manifest->second.permissions.end()) {
      add_grants(ref->manifest, permission->second);
      return {};
    }
    if (const auto set = manifest->second.sets.find(ref->identifier);
        set != manifest->second.sets.end())
      return expand_members(set->second, ref->manifest);
    return not_found(*ref);
  }

  Result<> expand_members(const PermissionSet& set, std::string_view manifest_key) {
    for (const auto& member : set.permissions) {
      if (auto expanded = expand(member, manifest_key); !expanded)
        return expanded;
    }
    return {};
  }

  void add_grants(std::string_view manifest_key, const Permission& permission) {
    for (const auto& command : permission.allow)
      add(tables_.allowed[command_key(manifest_key, command)]);
    for (const auto& command : permission.deny)
      add(tables_.denied[command_key(manifest_key, command)]);
  }

  void add(std::vector<Grant>& grants) const {
    // Copies of every context grant are appended, so two capabilities granting one command leave
    // both sets of grants side by side.
    grants.insert(grants.end(), contexts_.begin(), contexts_.end());
  }

  std::unexpected<Error> not_found(const Reference& ref) const {
    return fail("Permission " + display_name(ref) + " not found in capability " +
                capability_.identifier);
  }

  const Manifests& manifests_;
  const Capability& capability_;
  ResolvedTables& tables_;
  // The grant each allowed or denied command receives: one per context the capability covers.
  std::vector<Grant> contexts_;
  std::set<Reference> visited_;
};

} // namespace

Result<> expand_capability(const Manifests& manifests, const Capability& capability,
                           ResolvedTables& tables) {
  // Writes straight into `tables`; on failure grants added before the error remain there.
  return CapabilityExpander(manifests, capability, tables).run();
}

void merge_tables(ResolvedTables& into, ResolvedTables&& from) {
  // Moves each source key's grants onto the end of the matching target list, creating keys `into`
  // lacks; `from`'s lists are left holding moved-from grants.
  const auto merge = [](std::map<std::string, std::vector<Grant>>& to,
                        std::map<std::string, std::vector<Grant>>& source) {
    for (auto& [key, grants] : source) {
      auto& target = to[key];
      std::ranges::move(grants, std::back_inserter(target));
    }
  };
  merge(into.allowed, from.allowed);
  merge(into.denied, from.denied);
}

Result<ResolvedTables> resolve(const Manifests& manifests,
                               const std::vector<Capability>& capabilities) {
  ResolvedTables tables;
  // Only recorded here; a capability naming a permission in an absent program manifest still fails
  // through not_found.
  tables.has_app_manifest = manifests.contains(std::string(kAppManifestKey));
  for (const auto& capability : capabilities) {
    // Every capability appends into the same table; on an error the partly filled table is dropped
    // and only the error is returned.
    if (auto expanded = expand_capability(manifests, capability, tables); !expanded)
      return std::unexpected(std::move(expanded.error()));
  }
  return tables;
}

std::string command_key(std::string_view manifest_key, std::string_view command) {
  // Example: ("__app-acl__", "greet") gives "greet"; ("core:event", "listen") gives
  // "plugin:event|listen"; ("fs", "read") gives "plugin:fs|read". Only one leading "core:" is
  // stripped.
  if (manifest_key == kAppManifestKey)
    return std::string(command);
  constexpr std::string_view kCorePrefix = "core:";
  if (manifest_key.starts_with(kCorePrefix))
    manifest_key.remove_prefix(kCorePrefix.size());
  std::string key = "plugin:";
  key += manifest_key;
  key += '|';
  key += command;
  return key;
}

} // namespace fw::acl
