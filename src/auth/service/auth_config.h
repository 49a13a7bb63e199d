#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zanto::auth {

// The identity provider's regional issuer host as published, "{region}" standing for the region.
inline constexpr std::string_view kPublishedIssuerHost = "cognito-idp.{region}.amazonaws.com";

// The identity values a build carries (see the ZANTO_IDENTITY_CLIENT_ID, ZANTO_USER_POOL_ID,
// ZANTO_HOSTED_SIGNIN_DOMAIN and ZANTO_IDENTITY_ISSUER_HOST cache variables).
struct IdentityValues {
  std::string_view client_id;    // the identity service's app client
  std::string_view user_pool_id; // region "_" pool key
  std::string_view domain;       // the hosted sign-in domain as an origin, "https://host"
  std::string_view issuer_host = kPublishedIssuerHost; // "{region}" is replaced by the region
};

// What sign-in runs against. Built afresh for every operation and never cached, so a refused
// configuration is answered by each operation that meets it.
struct AuthConfig {
  std::string client_id; // trimmed
  std::string issuer;    // the user pool's issuer URL: expected "iss" and base of the key set
  std::string domain;    // without trailing "/": base of the authorize and token URLs
};

// Checks the values in this order, the first failure answering: the client id (trimmed of
// Unicode white space) is at least 6 characters of "a"-"z" and "0"-"9" and holds no
// "placeholder" (kSignInNotConfigured); the pool id has a "_" (kInvalidUserPool); the domain,
// without its trailing "/"s, is an absolute https URL with no user name, password, path beyond
// "/", query or fragment, a port allowed (kInvalidOAuthDomain). Thread-safe; no side effects.
[[nodiscard]] std::expected<AuthConfig, std::string>
check_identity_values(const IdentityValues& values);

// check_identity_values over the values compiled into this build.
[[nodiscard]] std::expected<AuthConfig, std::string> load_auth_config();

// "https://" + the identity provider's regional host for the region (the pool id's text before
// its first "_": it replaces every "{region}" in `issuer_host`) + "/" + the whole pool id. The
// pool id must hold a "_".
[[nodiscard]] std::string user_pool_issuer(std::string_view user_pool_id,
                                           std::string_view issuer_host = kPublishedIssuerHost);

} // namespace zanto::auth
