/*
 * Tests Authority, which decides whether a command key may be called from a window label and
 * caller page, using tables resolved from the shared fixture. A table of cases covers label globs,
 * deny over allow, default-set expansion, and local versus remote pages, and checks that check()
 * and the per-document grants() agree. Other tests cover revisions, empty tables, capabilities
 * added after construction, all-or-nothing addition, and checks run from other threads during
 * additions.
 */
#include "acl_fixture.h"
#include "framework/core/acl.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace fw::acl {
namespace {

using testing::fixture_manifests;
using testing::local_capability;
using Verdict = Authority::Verdict;

// The trailing * admits any path on that origin.
constexpr std::string_view kWebApp = "https://app.example.com/*";

CallerPage local_page() {
  return CallerPage{ContextKind::Local, {}};
}
CallerPage remote_page(std::string url) {
  return CallerPage{ContextKind::Remote, std::move(url)};
}

// In main, loader grants probe plus the core and window-state default sets, and web grants notify
// and remote_only to remote pages only. quick-* windows get emit. Every window gets allow-hide,
// but main also gets deny-hide. The cycle window resolves through the loop sets.
std::vector<Capability> fixture_capabilities() {
  Capability web = local_capability("web", {"main"}, {"allow-remote-only", "allow-notify"});
  web.local = false;
  web.remote_urls = {std::string(kWebApp)};

  return {
      local_capability("loader", {"main"}, {"allow-probe", "core:default", "window-state:default"}),
      local_capability("quick", {"quick-*"}, {"core:event:allow-emit"}),
      local_capability("everyone", {"*"}, {"allow-hide"}),
      local_capability("no-hide-in-main", {"main"}, {"deny-hide"}),
      local_capability("cyclic", {"cycle"}, {"loop-a"}),
      web,
  };
}

Authority fixture_authority() {
  auto manifests = fixture_manifests();
  auto tables = resolve(manifests, fixture_capabilities());
  // EXPECT is used rather than ASSERT because gtest's fatal assertions can only return from
  // functions that return void.
  EXPECT_TRUE(tables.has_value()) << tables.error().message;
  return Authority(std::move(manifests), std::move(*tables));
}

// Each row holds a description for failure output, the command key, the window label, the caller
// page and the expected verdict.
struct CheckCase {
  std::string_view what;
  std::string_view key;
  std::string_view label;
  CallerPage page;
  Verdict expected;
};

TEST(AuthorityCheck, FixtureTable) {
  const Authority authority = fixture_authority();
  // Keys must match exactly, with no case folding or trimming. A remote grant needs the page URL
  // to match the pattern as a whole, so a blob: URL that wraps the web app's origin is denied.
  // Framework commands appear under the plugin:<name>|<command> form.
  const std::vector<CheckCase> cases = {
      {"app command granted to local main", "probe", "main", local_page(), Verdict::Allowed},
      {"key match is case-sensitive", "Probe", "main", local_page(), Verdict::Denied},
      {"key with extra characters", "probe ", "main", local_page(), Verdict::Denied},
      {"local-only command from the remote page", "probe", "main",
       remote_page("https://app.example.com/"), Verdict::Denied},
      {"core:default reaches core:event:default", "plugin:event|listen", "main", local_page(),
       Verdict::Allowed},
      {"core:default reaches core:window:default", "plugin:window|close", "main", local_page(),
       Verdict::Allowed},
      {"window permission outside the default set", "plugin:window|set_title", "main", local_page(),
       Verdict::Denied},
      {"plug-in default set", "plugin:window-state|restore_state", "main", local_page(),
       Verdict::Allowed},
      {"event emit is granted to quick-* only", "plugin:event|emit", "main", local_page(),
       Verdict::Denied},
      {"label glob quick-*", "plugin:event|emit", "quick-ask", local_page(), Verdict::Allowed},
      {"label glob does not match a prefix of itself", "plugin:event|emit", "quick", local_page(),
       Verdict::Denied},
      {"unknown label gets no main grants", "probe", "settings", local_page(), Verdict::Denied},
      {"unknown label still matches the * capability", "hide", "settings", local_page(),
       Verdict::Allowed},
      {"deny overrides an allow for the same window", "hide", "main", local_page(),
       Verdict::Denied},
      {"deny is per window", "hide", "quick-ask", local_page(), Verdict::Allowed},
      {"remote-only command from a local page", "remote_only", "main", local_page(),
       Verdict::Denied},
      {"remote-only command from the web app", "remote_only", "main",
       remote_page("https://app.example.com/chat?id=1"), Verdict::Allowed},
      {"remote command from another origin", "remote_only", "main",
       remote_page("https://evil.example.com/"), Verdict::Denied},
      {"remote command from a blob URL of the web app", "remote_only", "main",
       remote_page("blob:https://app.example.com/6c1d"), Verdict::Denied},
      {"remote command in another window", "remote_only", "quick-ask",
       remote_page("https://app.example.com/"), Verdict::Denied},
      {"remote page with an empty URL", "remote_only", "main", remote_page(""), Verdict::Denied},
      {"set cycle still grants its permission", "notify", "cycle", local_page(), Verdict::Allowed},
      {"unknown command", "plugin:event|nothing", "main", local_page(), Verdict::Denied},
  };
  // Every row is checked twice: once through check() and once through membership in the grants()
  // set for the same label and page.
  for (const auto& c : cases) {
    EXPECT_EQ(authority.check(c.key, c.label, c.page), c.expected) << c.what;
    // The per-document set must say what the per-call check says.
    EXPECT_EQ(authority.grants(c.label, c.page).allowed.contains(c.key),
              c.expected == Verdict::Allowed)
        << c.what << " (grants)";
  }
}

// grants() stamps its result with the revision it was computed under. A caller can compare that
// stamp with revision() to tell whether the result predates a change.
TEST(AuthorityGrants, RevisionChangesWithEachAddedCapability) {
  Authority authority = fixture_authority();
  const auto before = authority.grants("main", local_page());
  EXPECT_EQ(before.revision, authority.revision());
  // In the fixture, notify reaches main only through the remote-only web capability, so a local
  // page lacks it.
  EXPECT_FALSE(before.allowed.contains("notify"));

  // ASSERT_TRUE relies on std::expected converting to true when it holds a value.
  ASSERT_TRUE(authority.add_capability(local_capability("late", {"main"}, {"allow-notify"})));

  EXPECT_NE(authority.revision(), before.revision);
  const auto after = authority.grants("main", local_page());
  EXPECT_EQ(after.revision, authority.revision());
  EXPECT_TRUE(after.allowed.contains("notify"));
  // A refused addition leaves the revision alone.
  ASSERT_FALSE(authority.add_capability(local_capability("bad", {"main"}, {"allow-nothing"})));
  EXPECT_EQ(authority.revision(), after.revision);
}

TEST(AuthorityCheck, EmptyTablesAdmitNothing) {
  // With no resolved entries, every call is denied, even though the manifests still define probe.
  const Authority authority(fixture_manifests(), ResolvedTables{});
  EXPECT_EQ(authority.check("probe", "main", local_page()), Verdict::Denied);
}

// The deny applies only to the remote context, so the local page keeps the allow from loader.
// Remote pages are not checked here.
TEST(AuthorityCheck, RemoteDenyOnlyAffectsRemotePages) {
  Capability deny_remote = local_capability("deny-remote", {"main"}, {"deny-probe"});
  deny_remote.local = false;
  deny_remote.remote_urls = {std::string(kWebApp)};
  Authority authority = fixture_authority();
  ASSERT_TRUE(authority.add_capability(deny_remote).has_value());
  EXPECT_EQ(authority.check("probe", "main", local_page()), Verdict::Allowed);
}

// local keeps its default and remote_urls is set, so one capability yields both a local and a
// remote grant, limited to main and to the kWebApp origin.
TEST(AuthorityAddCapability, GrantsLocalAndRemoteWhenBothAreCovered) {
  Authority authority = fixture_authority();
  Capability web_app = local_capability("web-app", {"main"}, {"allow-notify"});
  web_app.remote_urls = {std::string(kWebApp)};
  ASSERT_EQ(authority.check("notify", "main", local_page()), Verdict::Denied);

  ASSERT_TRUE(authority.add_capability(web_app).has_value());

  EXPECT_EQ(authority.check("notify", "main", local_page()), Verdict::Allowed);
  EXPECT_EQ(authority.check("notify", "main", remote_page("https://app.example.com/x")),
            Verdict::Allowed);
  EXPECT_EQ(authority.check("notify", "main", remote_page("https://other.example.com/x")),
            Verdict::Denied);
  // quick-ask is not in the capability's windows, so even a local page there is denied.
  EXPECT_EQ(authority.check("notify", "quick-ask", local_page()), Verdict::Denied);
}

TEST(AuthorityAddCapability, InvalidIdentifierAddsNothing) {
  Authority authority = fixture_authority();
  const auto before = authority.snapshot();
  // The valid identifier comes first, so a half-applied capability would show up.
  const auto added = authority.add_capability(
      local_capability("web-app", {"*"}, {"allow-notify", "core:event:allow-lisen"}));

  ASSERT_FALSE(added.has_value());
  // The error names the first identifier that cannot be found and the capability it came from.
  EXPECT_EQ(added.error().message,
            "Permission core:event:allow-lisen not found in capability web-app");
  EXPECT_EQ(authority.check("notify", "main", local_page()), Verdict::Denied);
  // The whole snapshot is compared, so any entry left behind by the valid allow-notify would fail
  // the test.
  EXPECT_TRUE(authority.snapshot() == before);
}

// Four threads keep calling check() while this thread adds 50 capabilities. The test asks only
// that probe was allowed at least once and that all 50 additions are visible afterwards.
TEST(AuthorityAddCapability, ChecksFromOtherThreadsWhileAdding) {
  Authority authority = fixture_authority();
  // notify is already present before any additions because the web capability grants it to remote
  // pages.
  const auto notify_grants_before = authority.snapshot().allowed.at("notify").size();
  std::atomic<bool> stop{false};
  std::vector<std::thread> checkers;
  std::atomic<int> allowed_probe{0};
  for (int i = 0; i < 4; ++i) {
    checkers.emplace_back([&] {
      // At least one round each, however the threads are scheduled.
      do {
        if (authority.check("probe", "main", local_page()) == Verdict::Allowed)
          ++allowed_probe;
        (void)authority.check("notify", "worker-0", local_page());
      } while (!stop.load());
    });
  }
  for (int i = 0; i < 50; ++i) {
    const auto label = "worker-" + std::to_string(i);
    // Each capability's only window is its own label, so worker-i grants notify to that window
    // alone.
    ASSERT_TRUE(authority.add_capability(local_capability(label, {label}, {"allow-notify"})));
  }
  stop = true;
  for (auto& checker : checkers)
    checker.join();

  EXPECT_GT(allowed_probe.load(), 0);
  EXPECT_EQ(authority.check("notify", "worker-49", local_page()), Verdict::Allowed);
  // Each added capability is local only and names one window, so each adds exactly one notify
  // grant, 50 in all.
  EXPECT_EQ(authority.snapshot().allowed.at("notify").size(), notify_grants_before + 50);
}

} // namespace
} // namespace fw::acl
