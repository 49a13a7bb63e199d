#include "framework/plugins/deep_link/scheme_filter.h"

#include <gtest/gtest.h>

namespace fw::deep_link {
namespace {

const SchemeFilter kFilter({"zanto-desktop", "other-app"});

TEST(SchemeFilter, KeepsOnlyUrlsOfTheConfiguredSchemesAsTheirSerialisation) {
  struct Case {
    const char* argument;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {"zanto-desktop://open?path=/a", "zanto-desktop://open?path=/a"},
      // The scheme matches in any case and comes out lower case; the rest keeps its case.
      {"ZANTO-DESKTOP://auth/callback", "zanto-desktop://auth/callback"},
      {"zanto-desktop://Open/Path?Q=1#frag", "zanto-desktop://Open/Path?Q=1#frag"},
      {"Zanto-Desktop:open", "zanto-desktop:open"},
      // A bare scheme is still a URL of that scheme; what it means is the program's business.
      {"zanto-desktop:", "zanto-desktop:"},
      {"other-app://y", "other-app://y"},
      // Spaces: inner ones in the query are percent-encoded, outer ones trimmed, as a browser
      // would; in an opaque path they stay.
      {"zanto-desktop://open?path=/a b", "zanto-desktop://open?path=/a%20b"},
      {"  zanto-desktop://x  ", "zanto-desktop://x"},
      {"zanto-desktop:open file.txt", "zanto-desktop:open file.txt"},
      {"zanto-desktop://open?x=\xC3\xBC", "zanto-desktop://open?x=%C3%BC"},
      // Not ours.
      {"https://example.com/", std::nullopt},
      {"zanto-desktop-beta://x", std::nullopt},
      {"zanto://x", std::nullopt},
      {"C:\\Users\\me", std::nullopt},
      // Not URLs at all.
      {"zanto-desktop", std::nullopt},
      {"/home/me/zanto-desktop://x", std::nullopt},
      {"./zanto-desktop://x", std::nullopt},
      {"--open=zanto-desktop://x", std::nullopt},
      {"file with spaces.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kFilter.as_link(c.argument), c.link) << '"' << c.argument << '"';
}

TEST(SchemeFilter, PicksLinksInCommandLineOrder) {
  const std::vector<std::string> arguments = {"/usr/bin/app", "zanto-desktop://first",
                                              "--verbose",    "OTHER-APP://second",
                                              "notes.txt",    "zanto-desktop://first"};
  EXPECT_EQ(kFilter.pick_links(arguments),
            (std::vector<std::string>{"zanto-desktop://first", "other-app://second",
                                      "zanto-desktop://first"}));
  EXPECT_TRUE(kFilter.pick_links(std::vector<std::string>{"/usr/bin/app", "x"}).empty());
}

} // namespace
} // namespace fw::deep_link
