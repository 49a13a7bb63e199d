// Which links of the program's scheme mean what: the sign-in callback, the sign-out return and
// the pages of the web application that an open link may load.
#include "src/deep_links/deep_link_routing.h"

#include <gtest/gtest.h>

namespace zanto {
namespace {

// Open links resolve their path against this origin, so every open: expectation begins with it.
const fw::url::Url kOrigin = *fw::url::parse("https://app.zanto.io/");

// "callback:LINK", "signout", "open:URL" or "none".
std::string action_of(const std::string& text) {
  // Text that the URL parser rejects is reported separately, so no none in the table can come from
  // a link that never parsed.
  const auto link = fw::url::parse(text);
  if (!link)
    return "unparsable";
  const auto action = parse_deep_link(*link, kOrigin);
  if (!action)
    return "none";
  if (const auto* callback = std::get_if<DeepLinkAuthCallback>(&*action))
    return "callback:" + callback->link;
  if (std::holds_alternative<DeepLinkSignOut>(*action))
    return "signout";
  // An action that is neither a callback nor a sign-out must be DeepLinkOpen; href gives its page
  // as a full URL.
  return "open:" + std::get<DeepLinkOpen>(*action).page.href();
}

TEST(ParseDeepLink, RecognisesTheThreeKindsAndNothingElse) {
  // The scheme matches in any case, but host and path must match exactly, with no trailing slash
  // or upper case. A callback keeps the whole link, including userinfo, port and fragment. An open
  // link takes only the first path value, decoded with + as space, and resolves dot segments
  // without climbing above the root. It is refused when the value is empty, relative or a full
  // URL, or when its decoded start is two slashes, a backslash, or a slash followed by a
  // backslash.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zanto-desktop://auth/callback?code=a&state=b",
       "callback:zanto-desktop://auth/callback?code=a&state=b"},
      // The completion examines the rest; routing starts it for these too.
      {"ZANTO-DESKTOP://auth/callback", "callback:zanto-desktop://auth/callback"},
      {"zanto-desktop://u:p@auth:9/callback#f", "callback:zanto-desktop://u:p@auth:9/callback#f"},
      {"zanto-desktop://auth/callback/", "none"},
      {"zanto-desktop://AUTH/callback", "none"},
      {"zanto-desktop://auth/signout", "signout"},
      {"zanto-desktop://auth/signout?anything=1#x", "signout"},
      {"zanto-desktop://auth/signout/", "none"},
      {"zanto-desktop://auth", "none"},
      {"zanto-desktop:auth/callback", "none"},
      {"zanto-desktop:///callback", "none"},
      {"https://auth/callback", "none"},
      {"other://open?path=/x", "none"},
      {"zanto-desktop://open?path=/posts/1", "open:https://app.zanto.io/posts/1"},
      {"zanto-desktop://open/?path=/posts/1", "open:https://app.zanto.io/posts/1"},
      {"zanto-desktop://open/x?path=/posts/1", "none"},
      {"zanto-desktop://OPEN?path=/posts/1", "none"},
      // The value's own query and fragment stay; the link's other pairs and fragment go.
      {"zanto-desktop://open?path=%2Fposts%3Ftab%3D2%23top&x=1#frag",
       "open:https://app.zanto.io/posts?tab=2#top"},
      {"zanto-desktop://open?x=1&path=/a+b", "open:https://app.zanto.io/a%20b"},
      {"zanto-desktop://open?path=/first&path=/second", "open:https://app.zanto.io/first"},
      {"zanto-desktop://open?path=/a/../b/./c", "open:https://app.zanto.io/b/c"},
      {"zanto-desktop://open?path=/../../etc", "open:https://app.zanto.io/etc"},
      {"zanto-desktop://open?path=//evil.example/x", "none"},
      {"zanto-desktop://open?path=%2F%2Fevil.example", "none"},
      {"zanto-desktop://open?path=/%5C%5Cevil.example", "none"},
      {"zanto-desktop://open?path=%5Cevil.example", "none"},
      {"zanto-desktop://open?path=posts", "none"},
      {"zanto-desktop://open?path=https://evil.example/", "none"},
      {"zanto-desktop://open?path=", "none"},
      {"zanto-desktop://open?page=/x", "none"},
      {"zanto-desktop://open", "none"},
  };
  for (const auto& [link, expected] : cases)
    EXPECT_EQ(action_of(link), expected) << link;
}

TEST(DeepLinkOpenPath, TakesTheFirstDecodedPathPair) {
  // Pair names are decoded too, so pa%74h counts as path, and the first match wins. A + turns into
  // a space, a bare path with no = gives an empty string, and the name is case-sensitive.
  EXPECT_EQ(deep_link_open_path("path=/a"), "/a");
  EXPECT_EQ(deep_link_open_path("pa%74h=/b&path=/c"), "/b");
  EXPECT_EQ(deep_link_open_path("path=%2F+x"), "/ x");
  EXPECT_EQ(deep_link_open_path("path"), "");
  EXPECT_EQ(deep_link_open_path("Path=/a"), std::nullopt);
  EXPECT_EQ(deep_link_open_path(""), std::nullopt);
}

} // namespace
} // namespace zanto
