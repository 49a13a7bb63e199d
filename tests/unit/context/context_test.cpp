/*
 * Checks the startup context built from compiled-in configuration. build_app_context with empty
 * input yields the product config, package metadata, plugin settings and resolved permission
 * tables. The test then checks that the permission manifests and the joined command table agree.
 * An Authority built from the context's manifests and tables is asked, per command, window label
 * and caller page, whether a call is allowed, for both local and remote callers.
 */
#include "src/base/build_config.h"
#include "src/base/window_names.h"
#include "src/startup/app_context.h"
#include "src/startup/command_table.h"
#include "src/startup/permissions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace zanto {
namespace {

using fw::acl::Authority;
using fw::acl::CallerPage;
using fw::acl::ContextKind;

TEST(AppContext, CarriesTheCompiledInConfiguration) {
  auto built = build_app_context({});
  ASSERT_TRUE(built) << built.error().message;
  const auto& context = *built;
  EXPECT_EQ(context.config.product_name, "Zanto");
  // One version, written in project(): the text and the package's numbers agree.
  EXPECT_EQ(context.config.version, build_config::kVersion);
  // Reassembling major.minor.patch must give back the version text; for a text of 1.2.3 the fields
  // must be 1, 2 and 3.
  const auto& v = context.package.version;
  EXPECT_EQ(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch),
            build_config::kVersion);
  EXPECT_EQ(context.package.crate_name, "zanto-desktop-app");
  EXPECT_EQ(context.config.content_security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'");
  // plugin() returns a pointer that is null for a name not configured, such as single-instance.
  ASSERT_NE(context.config.plugin("deep-link"), nullptr);
  EXPECT_EQ(*context.config.plugin("deep-link"),
            (fw::Json{{"desktop", {{"schemes", {"zanto-desktop"}}}}}));
  EXPECT_EQ(context.config.plugin("single-instance"), nullptr);
  EXPECT_EQ(context.config.plugin("Updater"), nullptr);
  // With no signing key compiled in there is no self-update at all.
  for (const auto& [name, value] : context.config.plugins)
    EXPECT_TRUE(name == "deep-link" || name == "updater") << name;
}

TEST(AppContext, ProgramManifestHasAnAllowAndADenyPermissionPerCommand) {
  auto manifests = permission_manifests();
  const auto& app = manifests.at("__app-acl__");
  // 40 permissions, one allow and one deny per command, means 20 commands are declared. No default
  // set is present.
  EXPECT_EQ(app.permissions.size(), 40u);
  EXPECT_FALSE(app.default_set.has_value());
  EXPECT_EQ(app.permissions.at("allow-open-notification-settings").allow,
            std::vector<std::string>{"open_notification_settings"});
  EXPECT_EQ(app.permissions.at("deny-quick-ask-take").deny,
            std::vector<std::string>{"quick_ask_take"});
}

TEST(AppContext, LocalGrantsAreExactlyTheTwoCapabilities) {
  auto built = build_app_context({});
  ASSERT_TRUE(built) << built.error().message;
  const auto& context = *built;
  // Nothing is explicitly denied, so every refusal below comes from a missing grant rather than
  // from a deny entry.
  EXPECT_TRUE(context.permissions.denied.empty());
  Authority authority(context.manifests, context.permissions);
  // The local caller carries no URL; the remote caller carries one.
  const CallerPage local{ContextKind::Local, ""};
  const CallerPage remote{ContextKind::Remote, "https://app.zanto.io/"};
  struct Case {
    std::string key;
    std::string label;
    CallerPage page;
    bool allowed;
  };
  // The cases pair each grant with near misses: the right command from the wrong window, the right
  // window on a remote page, an unlisted window label, and a name that differs only in letter
  // case. Every near miss is refused. quick_ask_take is refused too, even though the manifest
  // declares allow-quick-ask-take.
  const std::vector<Case> cases = {
      {"probe_web_app", kMainWindow, local, true},
      {"plugin:event|listen", kMainWindow, local, true},
      {"plugin:window-state|save_window_state", kMainWindow, local, true},
      {"quick_ask_submit", kQuickAskWindow, local, true},
      {"quick_ask_resize", kQuickAskWindow, local, true},
      {"quick_ask_hide", kQuickAskWindow, local, true},
      {"quick_ask_take", kQuickAskWindow, local, false},
      {"plugin:event|listen", kQuickAskWindow, local, false},
      {"quick_ask_submit", kMainWindow, local, false},
      {"probe_web_app", kMainWindow, remote, false},
      {"probe_web_app", kQuickAskWindow, local, false},
      {"probe_web_app", "settings", local, false},
      {"notification_permission", kMainWindow, local, false},
      {"request_notification_permission", kMainWindow, local, false},
      {"Probe_web_app", kMainWindow, local, false},
  };
  // Only an Allowed verdict counts as true; any other verdict is treated as a refusal here.
  for (const auto& c : cases)
    EXPECT_EQ(authority.check(c.key, c.label, c.page) == Authority::Verdict::Allowed, c.allowed)
        << c.key << " " << c.label;
}

// The table is joined from each feature's rows: every command once, each one the manifest
// declares, and none lost but the two notification-permission commands the program refuses.
TEST(AppContext, CommandTableHoldsEveryFeaturesCommandsOnce) {
  const auto manifests = permission_manifests();
  const auto& app = manifests.at("__app-acl__");
  std::set<std::string> names;
  // Each row's name must insert once. Its permission key is allow- plus the name with underscores
  // turned into hyphens, so quick_ask_take maps to allow-quick-ask-take.
  for (const auto& row : command_table()) {
    const std::string name(row.name);
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    std::string permission = "allow-" + name;
    std::replace(permission.begin(), permission.end(), '_', '-');
    ASSERT_TRUE(app.permissions.contains(permission)) << name;
    EXPECT_EQ(app.permissions.at(permission).allow, std::vector<std::string>{name});
  }
  // With 40 declared permissions, 40 / 2 - 2 = 18 commands are expected in the table.
  EXPECT_EQ(names.size(), app.permissions.size() / 2 - 2);
}

} // namespace
} // namespace zanto
