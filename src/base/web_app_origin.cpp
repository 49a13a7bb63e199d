#include "src/base/web_app_origin.h"

#include "framework/core/local_origin.h"
#include "src/base/build_config.h"

namespace zanto {

namespace {

bool acceptable_web_app_url(const fw::url::Url& url) {
  return (url.scheme() == "http" || url.scheme() == "https") && url.username().empty() &&
         !url.has_password() && url.host().has_value();
}

} // namespace

fw::url::Url app_origin() {
  if (auto configured = fw::url::parse(build_config::kWebAppUrl);
      configured && acceptable_web_app_url(*configured)) {
    if (auto origin = fw::url::parse(configured->origin().serialize()))
      return *origin;
  }
  // The configured URL and the default are the same constant in this build; check_app_origin
  // stops start-up when it does not parse, so this opaque origin (equal to nothing) is never
  // used by a running program.
  return *fw::url::parse("about:blank");
}

fw::Result<> check_app_origin() {
  if (!fw::url::parse(build_config::kWebAppUrl))
    return fw::fail(fw::ErrorKind::Invalid, "default origin");
  return {};
}

std::string remote_origin_pattern(const fw::url::Url& url) {
  return url.origin().serialize() + "/*";
}

bool same_origin(const fw::url::Url& url, const fw::url::Url& origin) {
  if (!url.username().empty() || url.has_password())
    return false;
  return fw::url::same_origin(url.origin(), origin.origin());
}

bool is_app_local_url(const fw::url::Url& url, const fw::LocalPageOrigin& local) {
  return fw::is_local_page_url(url, local);
}

} // namespace zanto
