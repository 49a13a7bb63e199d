/*
 * Splits the ID token's signature setup into two steps. The header step yields the key id before
 * any key-set fetch. The key-set step turns the fetched body into the RSA key for that id. Each
 * failure is answered by its own message.
 */
#include "src/auth/service/id_token_header.h"

#include "framework/jwt/header.h"
#include "framework/jwt/key_set.h"
#include "src/auth/service/messages.h"

namespace zanto::auth {

std::expected<std::string, std::string> id_token_key_id(std::string_view id_token) {
  const auto header = fw::jwt::read_header(id_token);
  if (!header)
    return std::unexpected(std::string(kInvalidToken));
  // Only RS256 is accepted, so a token signed any other way stops here before any key set is
  // fetched.
  if (header->alg != fw::jwt::Algorithm::RS256)
    return std::unexpected(std::string(kInvalidTokenAlgorithm));
  if (!header->kid)
    return std::unexpected(std::string(kTokenKeyMissing));
  return *header->kid;
}

std::expected<fw::jwt::VerificationKey, std::string>
id_token_verification_key(std::string_view key_set_body, std::string_view kid) {
  const auto set = fw::jwt::parse_key_set(key_set_body);
  if (!set)
    return std::unexpected(std::string(kInvalidVerificationKeys));
  const fw::jwt::Jwk* jwk = fw::jwt::find_key(*set, kid);
  if (jwk == nullptr)
    return std::unexpected(std::string(kVerificationKeyNotFound));
  auto key = fw::jwt::rsa_key_from_jwk(*jwk);
  if (!key)
    return std::unexpected(std::string(kInvalidVerificationKey));
  return std::move(*key);
}

} // namespace zanto::auth
