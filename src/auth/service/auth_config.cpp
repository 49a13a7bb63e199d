/*
 * Turns the identity values compiled into a build into the configuration sign-in runs against.
 * load_auth_config hands the build constants to check_identity_values, which checks the client id,
 * pool id and domain in turn and answers the first failure's message. When all three pass, it
 * builds the issuer through user_pool_issuer. Nothing is cached, so every call checks again.
 */
#include "src/auth/service/auth_config.h"

#include "framework/url/url.h"
#include "src/auth/service/messages.h"
#include "src/base/build_config.h"
#include "src/base/unicode_trim.h"

#include <algorithm>

namespace zanto::auth {
namespace {

constexpr std::size_t kMinClientIdLength = 6;

bool is_usable_client_id(std::string_view id) {
  // Only lowercase ASCII letters and digits pass, so an id with an uppercase letter or a "-" is
  // refused, as is "abc12" for having 5 characters.
  const auto allowed = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  return id.size() >= kMinClientIdLength && std::ranges::all_of(id, allowed) &&
         id.find("placeholder") == std::string_view::npos;
}

bool is_usable_domain(std::string_view domain) {
  const auto url = fw::url::parse(domain);
  // The pathname must be exactly "/", so any path segment after the host fails; the port is not
  // looked at and so is allowed.
  return url && url->scheme() == "https" && url->username().empty() && !url->has_password() &&
         url->pathname() == "/" && !url->query() && !url->fragment();
}

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/')
    text.remove_suffix(1);
  return text;
}

} // namespace

std::string user_pool_issuer(std::string_view user_pool_id, std::string_view issuer_host) {
  constexpr std::string_view kRegion = "{region}";
  // The region is the text before the first "_"; check_identity_values makes sure a "_" is there
  // before this runs.
  const std::string_view region = user_pool_id.substr(0, user_pool_id.find('_'));
  std::string host;
  for (std::size_t at = issuer_host.find(kRegion); at != std::string_view::npos;
       at = issuer_host.find(kRegion)) {
    host.append(issuer_host.substr(0, at)).append(region);
    issuer_host.remove_prefix(at + kRegion.size());
  }
  host.append(issuer_host);
  return "https://" + host + "/" + std::string(user_pool_id);
}

std::expected<AuthConfig, std::string> check_identity_values(const IdentityValues& values) {
  const std::string_view client_id = trim_unicode_white_space(values.client_id);
  if (!is_usable_client_id(client_id))
    return std::unexpected(std::string(kSignInNotConfigured));
  if (values.user_pool_id.find('_') == std::string_view::npos)
    return std::unexpected(std::string(kInvalidUserPool));
  const std::string_view domain = without_trailing_slashes(values.domain);
  if (!is_usable_domain(domain))
    return std::unexpected(std::string(kInvalidOAuthDomain));
  return AuthConfig{
      .client_id = std::string(client_id),
      .issuer = user_pool_issuer(values.user_pool_id, values.issuer_host),
      .domain = std::string(domain),
  };
}

std::expected<AuthConfig, std::string> load_auth_config() {
  return check_identity_values({
      .client_id = build_config::kIdentityClientId,
      .user_pool_id = build_config::kUserPoolId,
      .domain = build_config::kHostedSignInOrigin,
      .issuer_host = build_config::kIdentityIssuerHost,
  });
}

} // namespace zanto::auth
