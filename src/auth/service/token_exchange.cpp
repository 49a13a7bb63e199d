/*
 * Performs the two network steps after a callback. It posts the code and verifier to the token
 * endpoint and reads the token response, then fetches the issuer's key set and checks the ID token
 * with the key its header names. Transport failures are split into body failures and connection
 * failures, each given a fixed message.
 */
#include "src/auth/service/token_exchange.h"

#include "framework/url/form_urlencoded.h"
#include "src/auth/service/id_token_header.h"
#include "src/auth/service/messages.h"
#include "src/auth/service/verify_id_token.h"

namespace zanto::auth {
namespace {

std::unexpected<std::string> exchange_failure(std::string_view message) {
  return std::unexpected(std::string(message));
}

// A refused key-set request: its body is never read.
fw::http::BodyChoice read_key_set_body(long status) {
  // Only statuses 400 through 599 skip the body; any other, 3xx included, is read and passed on to
  // the key lookup.
  return status >= 400 && status <= 599 ? fw::http::BodyChoice::Skip : fw::http::BodyChoice::Read;
}

} // namespace

std::expected<TokenResponse, std::string> exchange_code(const AuthService& service,
                                                        const AuthConfig& config,
                                                        std::string_view code,
                                                        std::string_view verifier) {
  // The verifier lets the token endpoint match this request to the challenge of the authorize
  // step.
  const std::string body = fw::url::serialize_form_urlencoded({
      {"grant_type", "authorization_code"},
      {"client_id", config.client_id},
      {"redirect_uri", std::string(kRedirectUri)},
      {"code", std::string(code)},
      {"code_verifier", std::string(verifier)},
  });
  // A refusal's body is not read: it can be neither large nor slow enough to change the answer.
  const auto answer =
      service.http().post(config.domain + "/oauth2/token", body,
                          "application/x-www-form-urlencoded", fw::http::read_success_body);
  if (!answer)
    return exchange_failure(answer.error().is_body_failure() ? kInvalidTokenResponse : kSignInCouldNotConnect);
  if (answer->status < 200 || answer->status > 299)
    return exchange_failure(kSignInNotAccepted);
  return read_token_response(answer->body);
}

std::expected<void, std::string> check_id_token(const AuthService& service,
                                                const AuthConfig& config, std::string_view id_token,
                                                std::string_view nonce, const UnixClock& now) {
  // The key id is read from the token before any request, so a malformed token fails without
  // network traffic.
  const auto kid = id_token_key_id(id_token);
  if (!kid)
    return std::unexpected(kid.error());
  const auto answer =
      service.http().get(config.issuer + "/.well-known/jwks.json", read_key_set_body);
  if (!answer)
    return exchange_failure(answer.error().is_body_failure() ? kInvalidVerificationKeys
                                                 : kCouldNotVerifySignIn);
  // This repeats read_key_set_body's range, so a skipped body is never handed to the key lookup.
  if (answer->status >= 400 && answer->status <= 599)
    return exchange_failure(kCouldNotVerifySignIn);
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
