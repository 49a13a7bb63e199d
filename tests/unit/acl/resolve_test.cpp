/*
 * Tests resolve(), which expands the permission identifiers named by capabilities, through
 * manifests and their nested sets, into tables of allowed and denied command keys. Each grant
 * carries its capability's windows, webviews and context. command_key keeps program commands bare
 * and prefixes framework and plug-in commands with plugin:. Further tests cover duplicates,
 * cycles, the split into local and remote grants, whether a program manifest exists, and the exact
 * wording of errors for malformed or unknown identifiers.
 */
#include "acl_fixture.h"
#include "framework/core/acl.h"

#include <gtest/gtest.h>

namespace fw::acl {
namespace {

using testing::fixture_manifests;
using testing::local_capability;

// The single capability is named web-app and granted to main, which is why every expected error
// message ends with that name.
Result<ResolvedTables> resolve_one(std::vector<std::string> permissions) {
  return resolve(fixture_manifests(),
                 {local_capability("web-app", {"main"}, std::move(permissions))});
}

TEST(CommandKey, ByManifestKind) {
  struct Case {
    std::string_view manifest;
    std::string_view command;
    std::string_view key;
  };
  // A leading core: is dropped, so "core:event" with listen gives plugin:event|listen. Other
  // plug-in names such as window-state are kept whole.
  for (const auto& c : std::vector<Case>{
           {kAppManifestKey, "probe_web_app", "probe_web_app"},
           {"core:event", "listen", "plugin:event|listen"},
           {"core:window", "start_dragging", "plugin:window|start_dragging"},
           {"window-state", "restore_state", "plugin:window-state|restore_state"},
           {"deep-link", "get_current", "plugin:deep-link|get_current"},
       })
    EXPECT_EQ(command_key(c.manifest, c.command), c.key) << c.manifest << " " << c.command;
}

// core:default reaches core:event:default (listen, unlisten) and core:window:default (close). The
// expected list is in lexicographic order, the order in which the test requires allowed to
// iterate.
TEST(Resolve, ExpandsNestedDefaultSetsIntoCommandKeys) {
  const auto tables = resolve_one({"core:default"});
  ASSERT_TRUE(tables.has_value()) << tables.error().message;
  std::vector<std::string> keys;
  for (const auto& [key, grants] : tables->allowed)
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"plugin:event|listen", "plugin:event|unlisten",
                                            "plugin:window|close"}));
  EXPECT_TRUE(tables->denied.empty());
}

TEST(Resolve, GrantCarriesTheCapabilityContext) {
  // Two windows still make a single grant per context. Local stays at its default and remote_urls
  // is set, so the capability yields two grants.
  Capability capability = local_capability("web-app", {"main", "quick-*"}, {"allow-notify"});
  capability.webviews = {"main-view"};
  capability.remote_urls = {"https://app.example.com/*"};
  const auto tables = resolve(fixture_manifests(), {capability});
  ASSERT_TRUE(tables.has_value()) << tables.error().message;

  const auto& grants = tables->allowed.at("notify");
  // The local grant comes before the remote one. Only the remote grant carries the URL patterns.
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_EQ(grants[0].context, ContextKind::Local);
  EXPECT_TRUE(grants[0].remote_urls.empty());
  EXPECT_EQ(grants[1].context, ContextKind::Remote);
  EXPECT_EQ(grants[1].remote_urls, capability.remote_urls);
  for (const auto& grant : grants) {
    EXPECT_EQ(grant.windows, capability.windows);
    EXPECT_EQ(grant.webviews, capability.webviews);
  }
}

TEST(Resolve, RemoteOnlyCapabilityGrantsNoLocalContext) {
  Capability capability = local_capability("web", {"main"}, {"allow-notify"});
  // With local false, only the remote grant remains.
  capability.local = false;
  capability.remote_urls = {"https://app.example.com/*"};
  const auto tables = resolve(fixture_manifests(), {capability});
  ASSERT_TRUE(tables.has_value());
  ASSERT_EQ(tables->allowed.at("notify").size(), 1u);
  EXPECT_EQ(tables->allowed.at("notify")[0].context, ContextKind::Remote);
}

TEST(Resolve, DenyPermissionFillsTheDeniedTable) {
  const auto tables = resolve_one({"deny-notify"});
  ASSERT_TRUE(tables.has_value());
  EXPECT_TRUE(tables->allowed.empty());
  EXPECT_EQ(tables->denied.at("notify").size(), 1u);
}

TEST(Resolve, PermissionReachedTwiceGrantsOnce) {
  // Named directly, through core:event:default and through core:default.
  const auto tables =
      resolve_one({"core:event:allow-listen", "core:event:default", "core:default"});
  ASSERT_TRUE(tables.has_value());
  // However many paths lead to a permission, one capability contributes one grant for it.
  EXPECT_EQ(tables->allowed.at("plugin:event|listen").size(), 1u);
}

TEST(Resolve, SetCycleTerminates) {
  // loop-a leads to loop-b and back to loop-a. Each set is expanded once, and allow-notify is
  // reached through loop-a.
  const auto tables = resolve_one({"loop-a"});
  ASSERT_TRUE(tables.has_value()) << tables.error().message;
  EXPECT_EQ(tables->allowed.at("notify").size(), 1u);
}

TEST(Resolve, SelfReferencingDefaultSetTerminates) {
  auto manifests = fixture_manifests();
  // The set names itself both bare and by its full key. Both forms must be recognised as the same
  // set, which shows that a bare member resolves within the set's own manifest.
  manifests.at("window-state").default_set->permissions.push_back("default");
  manifests.at("window-state").default_set->permissions.push_back("window-state:default");
  const auto tables =
      resolve(manifests, {local_capability("c", {"main"}, {"window-state:default"})});
  ASSERT_TRUE(tables.has_value()) << tables.error().message;
  EXPECT_EQ(tables->allowed.at("plugin:window-state|restore_state").size(), 1u);
}

TEST(Resolve, ExplicitAppManifestKeyNamesTheProgramsPermission) {
  // Naming kAppManifestKey explicitly reaches the same permission as the bare allow-probe.
  const auto tables = resolve_one({"__app-acl__:allow-probe"});
  ASSERT_TRUE(tables.has_value()) << tables.error().message;
  EXPECT_TRUE(tables->allowed.contains("probe"));
}

TEST(Resolve, RecordsWhetherTheProgramHasAManifest) {
  auto manifests = fixture_manifests();
  // The flag depends only on whether the program's manifest key is present, even when no
  // capabilities are given.
  EXPECT_TRUE(resolve(manifests, {})->has_app_manifest);
  manifests.erase(std::string(kAppManifestKey));
  EXPECT_FALSE(resolve(manifests, {})->has_app_manifest);
}

// Well-formed identifiers that lead nowhere give "not found". Malformed ones give "Invalid
// permission identifier" with the text quoted: empty, uppercase, a space, an empty segment, a
// trailing newline or non-ASCII bytes.
TEST(Resolve, RejectsMalformedAndAbsentIdentifiers) {
  struct Case {
    std::string identifier;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"core:event:allow-lisen",
       "Permission core:event:allow-lisen not found in capability web-app"},
      {"allow-nothing", "Permission allow-nothing not found in capability web-app"},
      {"nope:default", "Permission nope:default not found in capability web-app"},
      // The program's manifest has no default set.
      {"default", "Permission default not found in capability web-app"},
      // A bare identifier names the program's manifest, never a plug-in's.
      {"allow-listen", "Permission allow-listen not found in capability web-app"},
      // A manifest key alone is not an identifier within it.
      {"core:event", "Permission core:event not found in capability web-app"},
      {"", "Invalid permission identifier \"\" in capability web-app"},
      {"Allow-Notify", "Invalid permission identifier \"Allow-Notify\" in capability web-app"},
      {"allow notify", "Invalid permission identifier \"allow notify\" in capability web-app"},
      {"core:", "Invalid permission identifier \"core:\" in capability web-app"},
      {":default", "Invalid permission identifier \":default\" in capability web-app"},
      {"core::default", "Invalid permission identifier \"core::default\" in capability web-app"},
      {"allow-notify\n", "Invalid permission identifier \"allow-notify\n\" in capability web-app"},
      {"caf\xc3\xa9", "Invalid permission identifier \"caf\xc3\xa9\" in capability web-app"},
  };
  for (const auto& c : cases) {
    // allow-notify comes first, so the test shows that one bad identifier fails the whole resolve.
    const auto tables = resolve_one({"allow-notify", c.identifier});
    ASSERT_FALSE(tables.has_value()) << c.identifier;
    EXPECT_EQ(tables.error().message, c.message);
  }
}

TEST(Resolve, AbsentMemberOfASetNamesTheMember) {
  auto manifests = fixture_manifests();
  // The missing member sits inside a set that core:default reaches indirectly.
  manifests.at("core:event").default_set->permissions.push_back("allow-everything");
  const auto tables = resolve(manifests, {local_capability("loader", {"main"}, {"core:default"})});
  ASSERT_FALSE(tables.has_value());
  // The error qualifies the member with the manifest key of the set that holds it, and names the
  // capability rather than the set.
  EXPECT_EQ(tables.error().message,
            "Permission core:event:allow-everything not found in capability loader");
}

} // namespace
} // namespace fw::acl
