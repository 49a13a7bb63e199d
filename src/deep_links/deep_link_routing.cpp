/*
 * Turns links of the program's scheme into one of three actions and carries them out. Auth
 * callbacks are batched into SignInCallbacks, sign-out shows window "main", and open links
 * navigate it to a page checked to be on the web-app origin. Links come from a plug-in
 * subscription kept in application state, or once at start-up. Both routes parse the texts into
 * URLs and share route_deep_links.
 */
#include "src/deep_links/deep_link_routing.h"

#include "framework/plugins/deep_link/deep_link_plugin.h"
#include "framework/url/form_urlencoded.h"
#include "src/auth/sign_in_callbacks.h"
#include "src/base/web_app_origin.h"
#include "src/base/window_names.h"
#include "src/main_window/helpers.h"

namespace zanto {
namespace {

constexpr std::string_view kScheme = "zanto-desktop";

// A value that stays a path on the origin it is resolved against: "//" or a backslash could name
// another host.
bool is_origin_path(std::string_view value) {
  // "/inbox?x=1" passes. "//host.example/a" fails, as does any value that contains a backslash.
  return value.starts_with('/') && !value.starts_with("//") &&
         value.find('\\') == std::string_view::npos;
}

std::optional<DeepLinkAction> open_action(const fw::url::Url& link, const fw::url::Url& origin) {
  // A link without a query reads as an empty one, which has no "path" pair, so no action results.
  const auto path = deep_link_open_path(link.query().value_or(""));
  if (!path || !is_origin_path(*path))
    return std::nullopt;
  auto page = fw::url::parse(*path, &origin);
  if (!page || !same_origin(*page, origin))
    return std::nullopt;
  return DeepLinkOpen{std::move(*page)};
}

void open_in_main_window(const fw::AppHandle& app, const fw::url::Url& page) {
  // The window is shown before navigation. If window "main" still does not exist afterwards, the
  // link has no further effect, and a failed navigation is ignored.
  show_main_window(app);
  const auto main = app.window(kMainWindow);
  if (main.exists())
    (void)main.navigate(page.href());
}

} // namespace

std::optional<std::string> deep_link_open_path(std::string_view query) {
  // Only the first "path" pair counts: "path=/a&path=/b" gives "/a".
  for (auto& [key, value] : fw::url::parse_form_urlencoded(query))
    if (key == "path")
      return std::move(value);
  return std::nullopt;
}

std::optional<DeepLinkAction> parse_deep_link(const fw::url::Url& link,
                                              const fw::url::Url& origin) {
  // A link without a host is dropped even when its scheme matches.
  if (link.scheme() != kScheme || !link.host())
    return std::nullopt;
  const std::string host = link.hostname();
  const std::string path = link.pathname();
  if (host == "auth" && path == "/callback")
    return DeepLinkAuthCallback{link.href()};
  if (host == "auth" && path == "/signout")
    return DeepLinkSignOut{};
  if (host == "open" && (path.empty() || path == "/"))
    return open_action(link, origin);
  return std::nullopt;
}

void route_deep_links(const fw::AppHandle& app, std::vector<fw::url::Url> links) {
  const fw::url::Url origin = app_origin();
  // Callback links are collected and handed to SignInCallbacks in a single call after the loop,
  // while sign-out and open actions run as each link is met.
  std::vector<std::string> callbacks;
  for (const auto& link : links) {
    auto action = parse_deep_link(link, origin);
    if (!action)
      continue;
    if (auto* callback = std::get_if<DeepLinkAuthCallback>(&*action))
      callbacks.push_back(std::move(callback->link));
    else if (std::holds_alternative<DeepLinkSignOut>(*action))
      show_main_window(app);
    else
      open_in_main_window(app, std::get<DeepLinkOpen>(*action).page);
  }
  if (!callbacks.empty())
    app.state<SignInCallbacks>().add(app, std::move(callbacks));
}

void on_deep_link_urls(const fw::AppHandle& app, const std::vector<std::string>& urls) {
  std::vector<fw::url::Url> links;
  links.reserve(urls.size());
  for (const auto& text : urls) {
    auto link = fw::url::parse(text);
    // A single unparsable text drops the whole batch, links before it included.
    if (!link)
      return;
    links.push_back(std::move(*link));
  }
  route_deep_links(app, std::move(links));
}

} // namespace zanto

namespace zanto {

namespace {
// Keeps the router subscribed for as long as the application lives.
struct DeepLinkSubscription {
  fw::Subscription subscription;
};
} // namespace

void subscribe_to_deep_links(const fw::AppHandle& app) {
  auto* deep_link = app.plugin<fw::DeepLinkPlugin>();
  if (!deep_link)
    return;
  app.manage(std::make_shared<DeepLinkSubscription>(
      deep_link->on_open_url([weak = app.weak()](std::vector<std::string> urls) {
        if (auto app = weak.lock())
          on_deep_link_urls(*app, urls);
      })));
}

void route_start_up_links(const fw::AppHandle& app) {
  const auto* deep_link = app.plugin<fw::DeepLinkPlugin>();
  const auto start_links = deep_link ? deep_link->get_current() : std::nullopt;
  if (!start_links)
    return;
  std::vector<fw::url::Url> links;
  // Unlike in on_deep_link_urls, unparsable start-up texts are skipped one by one and the rest are
  // still routed.
  for (const auto& text : *start_links)
    if (auto link = fw::url::parse(text))
      links.push_back(std::move(*link));
  route_deep_links(app, std::move(links));
}

} // namespace zanto
