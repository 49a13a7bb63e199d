#pragma once

#include "framework/core/error.h"

#include <map>
#include <memory>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Permission tables: manifests of named permissions and sets, capabilities that grant them to
// windows, and the resolved maps the permission check reads before a command reaches a handler.
namespace fw::acl {

struct Permission {
  std::string identifier;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // Identifiers of permissions or sets, bare (same manifest) or "manifest:identifier".
  std::vector<std::string> permissions;
};

struct Manifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;
};

// Key of the program's own manifest; its commands are keyed by their bare name.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

// Manifest key -> manifest.
using Manifests = std::map<std::string, Manifest>;

enum class ContextKind { Local, Remote };

struct Grant {
  ContextKind context = ContextKind::Local;
  // Remote only: URL patterns such as "https://example.com/*".
  std::vector<std::string> remote_urls;
  // Glob patterns matched against the calling window's label.
  std::vector<std::string> windows;
  std::vector<std::string> webviews;

  bool operator==(const Grant&) const = default;
};

struct Capability {
  std::string identifier;
  std::string description;
  // Also covers the embedded local pages (the default for a new capability).
  bool local = true;
  std::vector<std::string> remote_urls;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;
};

struct ResolvedTables {
  // Whether the manifests hold the program's own manifest. Informational: the check refuses a
  // program command that no grant names either way.
  bool has_app_manifest = true;
  // Command key ("plugin:event|listen", or a bare program command name) -> grants.
  std::map<std::string, std::vector<Grant>> allowed;
  std::map<std::string, std::vector<Grant>> denied;

  bool operator==(const ResolvedTables&) const = default;
};

// Expands capabilities over the manifests. Fails when a capability names an identifier that is
// malformed or absent from the manifests.
//
// Identifiers: "allow-x" names a permission or set of the program's manifest (inside a set: of the
// set's own manifest); "manifest:identifier" splits at the last colon ("core:event:allow-listen");
// "default" names a manifest's default set. Sets expand until only permissions remain, each
// permission or set once per capability, so cycles end. Allowed characters: a-z 0-9 - _ :.
// Errors read "Permission <identifier> not found in capability <capability>" and
// "Invalid permission identifier "<identifier>" in capability <capability>".
[[nodiscard]] Result<ResolvedTables> resolve(const Manifests& manifests,
                                             const std::vector<Capability>& capabilities);

// The command key under which a manifest's command is checked: the bare name for the program's
// manifest, "plugin:X|command" for "core:X" and for a plug-in manifest "X".
std::string command_key(std::string_view manifest_key, std::string_view command);

// Where the calling page comes from.
struct CallerPage {
  ContextKind kind = ContextKind::Local;
  // Remote only: the page's URL.
  std::string url;
};

// Matches a remote URL pattern ("https://host/*", "https://*.host/path/*") against a page URL.
// Scheme, host and port compare after WHATWG URL parsing of both (default port = no port, host
// lower-cased and IDNA-mapped); "*." matches any subdomain but not the bare host; the path is a
// glob where '*' spans any run, '/' included; query and fragment are ignored. A URL with user
// information never matches. Safe from any thread.
bool url_pattern_matches(std::string_view pattern, std::string_view url);
// Matches a window-label glob ("main", "quick-*", "*"): '*' any run, '?' one byte.
bool label_glob_matches(std::string_view glob, std::string_view label);

// The run-time authority: the resolved tables plus capabilities added while running.
// Thread-safe; checks may run on any thread while a capability is added on the main thread.
class Authority {
public:
  Authority(Manifests manifests, ResolvedTables tables);

  // Validates every permission identifier and adds the capability's grants; all or nothing.
  [[nodiscard]] Result<> add_capability(const Capability& capability);

  enum class Verdict { Allowed, Denied };
  // Allowed when no denied grant for `command_key` matches the window and page, and an allowed
  // grant for exactly that key (case-sensitive) matches both: its context (local grant for a local
  // page, remote grant whose patterns match the page URL) and one of its window globs.
  Verdict check(std::string_view command_key, std::string_view window_label,
                const CallerPage& page) const;

  // Every command key `check` allows for this window and page, worked out in one pass (each URL
  // pattern matched once), so that the calls of one document are checked by a lookup. Valid while
  // `revision` is the authority's revision(): adding a capability starts a new one.
  struct Grants {
    std::uint64_t revision = 0;
    std::set<std::string, std::less<>> allowed;
  };
  Grants grants(std::string_view window_label, const CallerPage& page) const;
  // Changes whenever a capability is added.
  std::uint64_t revision() const;

  ResolvedTables snapshot() const;

private:
  struct State;
  std::shared_ptr<State> state_;
};

} // namespace fw::acl
