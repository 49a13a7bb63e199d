#include "src/main_window/navigation_policy.h"

#include "src/base/build_config.h"
#include "src/base/web_app_origin.h"

#include <optional>
#include <string>

namespace zanto {

namespace {

std::string host_text(const fw::url::Url& url) {
  return url.host() ? url.host()->serialize() : std::string();
}

bool without_credentials(const fw::url::Url& url) {
  return url.username().empty() && !url.has_password();
}

bool is_secure_web_url_without_credentials(const fw::url::Url& url) {
  return url.scheme() == "https" && without_credentials(url);
}

// The configured sign-in domains as the URL parser would write their hosts, so that a
// configured value in another letter case or in Unicode still matches.
std::optional<std::string> configured_host(std::string_view domain) {
  auto parsed = fw::url::parse("https://" + std::string(domain) + "/");
  if (!parsed || !parsed->host() || parsed->port() || parsed->pathname() != "/")
    return std::nullopt;
  return parsed->host()->serialize();
}

// Sign-in pages always go to the system browser, where the user's passwords and passkeys are.
// DNS resolves "host." as "host", so the fully qualified form must not slip past the check.
bool is_sign_in_host(std::string_view host) {
  static const std::optional<std::string> hosted =
      configured_host(build_config::kHostedSignInDomain);
  static const std::optional<std::string> google = configured_host(build_config::kGoogleSignInHost);
  if (host.ends_with('.'))
    host.remove_suffix(1);
  return (hosted && host == *hosted) || (google && host == *google);
}

bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1";
}

} // namespace

NavigationDecision classify_navigation(const fw::url::Url& url, const fw::url::Url& web_app_origin,
                                       const fw::LocalPageOrigin& local, LoopbackWebApp loopback) {
  // The embedded pages are served without a port; one with a port is someone else's server.
  if (is_app_local_url(url, local) && !url.port())
    return NavigationDecision::Allow;

  if (same_origin(url, web_app_origin)) {
    if (!is_loopback_host(host_text(web_app_origin)))
      return NavigationDecision::Allow;
    return loopback == LoopbackWebApp::Allow ? NavigationDecision::Allow
                                             : NavigationDecision::Refuse;
  }

  const std::string& scheme = url.scheme();
  if (scheme == "blob" || scheme == "data" || scheme == "about")
    return NavigationDecision::Allow;
  if (scheme == "mailto")
    return NavigationDecision::OpenExternally;

  if (scheme == "https") {
    if (!without_credentials(url))
      return NavigationDecision::Refuse;
    if (is_sign_in_host(host_text(url)))
      return NavigationDecision::OpenExternally;
    return NavigationDecision::Allow;
  }
  return NavigationDecision::Refuse;
}

bool is_external_new_window_url(const fw::url::Url& url) {
  return url.scheme() == "mailto" || is_secure_web_url_without_credentials(url);
}

bool is_openable_external_url(const fw::url::Url& url, const fw::url::Url& web_app_origin) {
  return same_origin(url, web_app_origin) || is_secure_web_url_without_credentials(url);
}

} // namespace zanto
