#pragma once

#include "framework/jwt/verification_key.h"
#include "src/auth/service/claims.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zanto::auth {

// Verifies the ID token: RS256 signature with `key`, then the payload as Claims, "exp" not before
// `now_unix_seconds` (no leeway; "nbf" is not checked), "iss" and the single-string "aud" exactly
// `issuer` and `audience`, and "exp", "iss", "aud", "sub" present; any failure is
// kTokenNotVerified. Then the login's own checks, any failure kTokenDoesNotMatchLogin:
// "token_use" is "id", "sub" is not empty, "nonce" is present and equals `nonce` byte for byte.
// Runs without waiting; thread-safe.
[[nodiscard]] std::expected<Claims, std::string>
verify_id_token(std::string_view id_token, const fw::jwt::VerificationKey& key,
                std::string_view issuer, std::string_view audience, std::string_view nonce,
                std::uint64_t now_unix_seconds);

} // namespace zanto::auth
