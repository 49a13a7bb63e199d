#pragma once

#include "framework/jwt/algorithm.h"
#include "framework/jwt/error.h"
#include "framework/jwt/verification_key.h"

#include <expected>
#include <string_view>

namespace fw::jwt {

// Checks `signature` (raw bytes) over `signing_input` with `key`. Implemented: RS256 (RSASSA-
// PKCS1-v1_5 with SHA-256) with an RSA key, and the signature exactly as long as the modulus.
// Any other algorithm is AlgorithmNotAllowed; a mismatch is InvalidSignature. Thread-safe.
[[nodiscard]] std::expected<void, Error> verify_signature(Algorithm algorithm,
                                                          const VerificationKey& key,
                                                          std::string_view signing_input,
                                                          std::string_view signature);

} // namespace fw::jwt
