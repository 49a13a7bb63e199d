#pragma once

// Links of the program's scheme, "zanto-desktop", from the start-up arguments, a second launch or
// the deep-link plug-in while the program runs: the sign-in callback starts the sign-in's
// completion, the sign-out return brings window "main" forward, and an open link loads a page of
// the web application in window "main". Every other link is ignored without a message.
//
// Thread contract: route_deep_links and on_deep_link_urls run on the thread that delivers the
// links and never wait (the callback links of a batch join SignInCallbacks, whose one task
// completes them on the async run time; window operations go to the event loop). The parsers
// are pure and thread-safe.

#include "framework/core/app.h"
#include "framework/url/url.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zanto {

struct DeepLinkAuthCallback {
  std::string link; // the whole link as the URL parser writes it
};
struct DeepLinkSignOut {};
struct DeepLinkOpen {
  fw::url::Url page; // on the web-app origin
};
using DeepLinkAction = std::variant<DeepLinkAuthCallback, DeepLinkSignOut, DeepLinkOpen>;

// zanto-desktop://auth/callback (any query and fragment): AuthCallback; zanto-desktop://auth/signout:
// SignOut; zanto-desktop://open or zanto-desktop://open/ whose first "path" pair is a path on
// `origin` (non-empty, beginning with "/" but not "//", no backslash, resolving to the same
// origin): Open. Host and path are compared exactly. Anything else: nullopt.
[[nodiscard]] std::optional<DeepLinkAction> parse_deep_link(const fw::url::Url& link,
                                                            const fw::url::Url& origin);

// The decoded value of the first pair of `query` (form-encoded) whose decoded key is "path".
[[nodiscard]] std::optional<std::string> deep_link_open_path(std::string_view query);

// Handles each link in order against the web-app origin, read once.
void route_deep_links(const fw::AppHandle& app, std::vector<fw::url::Url> links);

// A batch of links as the deep-link plug-in hands it over (its typed callback, never the event
// bus that pages can reach): absolute URL texts. One element that is not such a URL drops the
// whole batch.
void on_deep_link_urls(const fw::AppHandle& app, const std::vector<std::string>& urls);

} // namespace zanto

namespace zanto {

// Routes every batch of links the deep-link plug-in receives from now on, taken from its typed
// callback (the subscription lives as long as the application; it does not keep the application
// alive).
void subscribe_to_deep_links(const fw::AppHandle& app);

// Routes the links the process was started with, if the plug-in knows of any.
void route_start_up_links(const fw::AppHandle& app);

} // namespace zanto
