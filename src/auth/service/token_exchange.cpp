#include "src/auth/service/token_exchange.h"

#include "framework/url/form_urlencoded.h"
#include "src/auth/service/id_token_header.h"
#include "src/auth/service/messages.h"
#include "src/auth/service/verify_id_token.h"

namespace zanto::auth {
namespace {

std::unexpected<std::string> fail(std::string_view message) {
  return std::unexpected(std::string(message));
}

// An answer whose body could not be read in full (here: larger than the client keeps) is an
// unreadable body, not a missing answer.
bool is_unreadable_body(const fw::http::Failure& failure) {
  return failure.kind == fw::http::FailureKind::TooLarge;
}

} // namespace

std::expected<TokenResponse, std::string> exchange_code(const AuthService& service,
                                                        const AuthConfig& config,
                                                        std::string_view code,
                                                        std::string_view verifier) {
  const std::string body = fw::url::serialize_form_urlencoded({
      {"grant_type", "authorization_code"},
      {"client_id", config.client_id},
      {"redirect_uri", std::string(kRedirectUri)},
      {"code", std::string(code)},
      {"code_verifier", std::string(verifier)},
  });
  const auto answer = service.http().post(config.domain + "/oauth2/token", body,
                                          "application/x-www-form-urlencoded");
  if (!answer)
    return fail(is_unreadable_body(answer.error()) ? kInvalidTokenResponse
                                                   : kSignInCouldNotConnect);
  if (answer->status < 200 || answer->status > 299)
    return fail(kSignInNotAccepted);
  return read_token_response(answer->body);
}

std::expected<void, std::string> check_id_token(const AuthService& service,
                                                const AuthConfig& config, std::string_view id_token,
                                                std::string_view nonce, const UnixClock& now) {
  const auto kid = id_token_key_id(id_token);
  if (!kid)
    return std::unexpected(kid.error());
  const auto answer = service.http().get(config.issuer + "/.well-known/jwks.json");
  if (!answer)
    return fail(is_unreadable_body(answer.error()) ? kInvalidVerificationKeys
                                                   : kCouldNotVerifySignIn);
  if (answer->status >= 400 && answer->status <= 599)
    return fail(kCouldNotVerifySignIn);
  const auto key = id_token_verification_key(answer->body, *kid);
  if (!key)
    return std::unexpected(key.error());
  const auto claims =
      verify_id_token(id_token, *key, config.issuer, config.client_id, nonce, now());
  if (!claims)
    return std::unexpected(claims.error());
  return {};
}

} // namespace zanto::auth
