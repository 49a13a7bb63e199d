/*
 * Builds the hosted sign-in page's authorize URL for one pending login. It form-encodes the
 * login's state and nonce, and the PKCE challenge of its verifier, after the domain's authorize
 * path, then parses the result once more.
 */
#include "src/auth/service/authorize_url.h"

#include "framework/url/form_urlencoded.h"
#include "framework/url/url.h"
#include "src/auth/service/messages.h"
#include "src/auth/service/pkce.h"

namespace zanto::auth {

std::string_view identity_provider_name(SignInProvider provider) {
  // Any value other than Google maps to "SignInWithApple".
  return provider == SignInProvider::Google ? "Google" : "SignInWithApple";
}

std::expected<std::string, std::string>
build_authorize_url(std::string_view domain, std::string_view client_id,
                    std::string_view redirect_uri, SignInProvider provider,
                    const PendingLogin& login) {
  const auto base = fw::url::parse(std::string(domain) + "/oauth2/authorize");
  if (!base)
    return std::unexpected(std::string(kInvalidOAuthDomain));
  const std::string query = fw::url::serialize_form_urlencoded({
      {"client_id", std::string(client_id)},
      {"response_type", "code"},
      {"identity_provider", std::string(identity_provider_name(provider))},
      {"redirect_uri", std::string(redirect_uri)},
      {"scope", "openid email profile"},
      {"state", login.state},
      {"nonce", login.nonce},
      {"code_challenge_method", "S256"},
      {"code_challenge", pkce_challenge(login.verifier)},
  });
  // The query replaces whatever query the base had; its fragment, if any, stays after it.
  const std::string href = base->href();
  const std::string tail = base->search() + base->hash();
  const std::string without_query = href.substr(0, href.size() - tail.size());
  // Parsing again makes the answer the parser's own spelling of the URL.
  const auto url = fw::url::parse(without_query + "?" + query + base->hash());
  if (!url)
    return std::unexpected(std::string(kInvalidOAuthDomain));
  return url->href();
}

} // namespace zanto::auth
