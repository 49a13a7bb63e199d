/*
 * Runs the ID token through the framework's JWT verifier with a fixed RS256 policy, then applies
 * the login's own claim checks. Each stage has its own error message, so a failed signature, time
 * or standard claim is told apart from a token that does not fit this login.
 */
#include "src/auth/service/verify_id_token.h"

#include "framework/jwt/verify.h"
#include "src/auth/service/messages.h"

namespace zanto::auth {

std::expected<Claims, std::string>
verify_id_token(std::string_view id_token, const fw::jwt::VerificationKey& key,
                std::string_view issuer, std::string_view audience, std::string_view nonce,
                std::uint64_t now_unix_seconds) {
  const fw::jwt::Validation validation{
      .algorithms = {fw::jwt::Algorithm::RS256},
      .issuer = std::string(issuer),
      .audience = std::string(audience),
      .required_claims = {"exp", "iss", "aud", "sub"},
      .leeway_seconds = 0,
      .expiry = fw::jwt::TimeCheck::Checked,
      .not_before = fw::jwt::TimeCheck::Unchecked,
      .now_unix_seconds = now_unix_seconds,
  };
  auto claims = fw::jwt::decode_and_verify(id_token, key, validation, decode_claims);
  if (!claims)
    return std::unexpected(std::string(kTokenNotVerified));
  // Runs only after the signature and standard claims have passed, so these fields are read from a
  // verified payload.
  if (claims->token_use != "id" || claims->sub.empty() || claims->nonce != nonce)
    return std::unexpected(std::string(kTokenDoesNotMatchLogin));
  return std::move(*claims);
}

} // namespace zanto::auth
