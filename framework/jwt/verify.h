#pragma once

#include "framework/jwt/error.h"
#include "framework/jwt/validation.h"
#include "framework/jwt/verification_key.h"

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

namespace fw::jwt {

// Verifies a compact JWS and answers its decoded payload bytes, in this order: the token's form
// and header; "alg" among `validation.algorithms`; the signature over header and payload with
// `key`; only then the payload, read as a strict JSON object; then the registered claim checks of
// `validation`. Thread-safe; runs without waiting.
[[nodiscard]] std::expected<std::string, Error>
verified_payload(std::string_view token, const VerificationKey& key, const Validation& validation);

// verified_payload, then `read_claims(payload bytes)`, which answers std::expected<Claims, text>;
// its refusal becomes InvalidClaims.
template <class Reader>
[[nodiscard]] auto decode_and_verify(std::string_view token, const VerificationKey& key,
                                     const Validation& validation, Reader&& read_claims)
    -> std::expected<typename std::invoke_result_t<Reader, std::string_view>::value_type, Error> {
  const auto payload = verified_payload(token, key, validation);
  if (!payload)
    return std::unexpected(payload.error());
  auto claims = read_claims(std::string_view(*payload));
  if (!claims)
    return std::unexpected(Error{ErrorKind::InvalidClaims, "claims: " + claims.error()});
  return std::move(*claims);
}

} // namespace fw::jwt
