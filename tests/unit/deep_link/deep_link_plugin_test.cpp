// The plug-in inside a headless application built in this process.

#include "framework/backends/headless/headless.h"
#include "framework/plugins/deep_link/deep_link_plugin.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

using Links = std::vector<std::string>;

Context context_with(std::optional<Json> deep_link_config) {
  Context context;
  context.config.identifier = "test.deep-link";
  if (deep_link_config)
    context.config.plugins["deep-link"] = *deep_link_config;
  return context;
}

TEST(DeepLinkPlugin, AppWithoutConfiguredSchemesDoesNotBuild) {
  Builder builder(headless::create_platform());
  builder.plugin(std::make_shared<DeepLinkPlugin>());
  auto app = builder.build(context_with(std::nullopt));
  ASSERT_FALSE(app);
  EXPECT_NE(app.error().message.find("deep-link: no schemes configured"), std::string::npos)
      << app.error().message;
}

TEST(DeepLinkPlugin, HandsEachBatchWithLinksOnceToSubscribersAndListeners) {
  // Schemes given in code win over the configuration's.
  auto plugin = std::make_shared<DeepLinkPlugin>(Links{"Zanto-Desktop"});
  Builder builder(headless::create_platform());
  builder.plugin(plugin);
  auto app = builder.build(context_with(Json::parse(R"({"desktop": {"schemes": ["other"]}})")));
  ASSERT_TRUE(app) << app.error().message;

  EXPECT_EQ(plugin->get_current(), std::nullopt) << "this test program has no link arguments";
  std::vector<Links> received;
  std::vector<Json> raw_events;
  auto subscription = plugin->on_open_url([&](Links urls) { received.push_back(std::move(urls)); });
  app->handle().listen(kDeepLinkEvent, [&](const Json& payload) { raw_events.push_back(payload); });

  plugin->handle_args({"/usr/bin/app", "zanto-desktop://a", "other://b", "ZANTO-DESKTOP://c"});
  plugin->handle_args({"/usr/bin/app", "other://b"});

  EXPECT_EQ(received, (std::vector<Links>{{"zanto-desktop://a", "zanto-desktop://c"}}));
  EXPECT_EQ(raw_events,
            std::vector<Json>{Json::parse(R"(["zanto-desktop://a", "zanto-desktop://c"])")});

  // The typed callback is the only road to native code: the same event raised on the bus by
  // anyone else does not reach it, and a dropped subscription gets nothing more.
  app->handle().emit(kDeepLinkEvent, Json::parse(R"(["zanto-desktop://forged"])"));
  subscription.unsubscribe();
  plugin->handle_args({"/usr/bin/app", "zanto-desktop://d"});
  EXPECT_EQ(received.size(), 1u);
}

} // namespace
} // namespace fw
