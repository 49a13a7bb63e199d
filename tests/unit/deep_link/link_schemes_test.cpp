/*
 * schemes_from_config reads desktop.schemes from a JSON configuration and lower-cases each name.
 * It refuses any null, missing, wrongly typed or empty setting with a message starting deep-link:
 * .
 */
#include "framework/plugins/deep_link/link_schemes.h"

#include <gtest/gtest.h>

namespace fw::deep_link {
namespace {

TEST(LinkSchemes, ReadsTheDesktopSchemesInLowerCase) {
  const Json config = Json::parse(R"({"desktop": {"schemes": ["Zanto-Desktop", "x+y.z-1"]}})");
  auto schemes = schemes_from_config(&config);
  ASSERT_TRUE(schemes) << schemes.error().message;
  EXPECT_EQ(*schemes, (std::vector<std::string>{"zanto-desktop", "x+y.z-1"}));
}

TEST(LinkSchemes, RefusesMissingOrMalformedConfiguration) {
  EXPECT_FALSE(schemes_from_config(nullptr));
  // Each text fails on one point: a missing key, a value of the wrong type, an empty list, or a
  // name that is no valid scheme because it starts with a digit, holds a space or colon, or is
  // empty.
  const char* configs[] = {
      R"({})",
      R"({"desktop": {}})",
      R"({"desktop": ["zanto-desktop"]})",
      R"({"desktop": {"schemes": "zanto-desktop"}})",
      R"({"desktop": {"schemes": []}})",
      R"({"desktop": {"schemes": [1]}})",
      R"({"desktop": {"schemes": ["1app"]}})",
      R"({"desktop": {"schemes": ["has space"]}})",
      R"({"desktop": {"schemes": ["zanto-desktop:"]}})",
      R"({"desktop": {"schemes": [""]}})",
  };
  for (const char* text : configs) {
    const Json config = Json::parse(text);
    auto schemes = schemes_from_config(&config);
    ASSERT_FALSE(schemes) << text;
    EXPECT_TRUE(schemes.error().message.starts_with("deep-link: ")) << schemes.error().message;
  }
}

} // namespace
} // namespace fw::deep_link
