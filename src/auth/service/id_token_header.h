#pragma once

#include "framework/jwt/verification_key.h"

#include <expected>
#include <string>
#include <string_view>

namespace zanto::auth {

// The checks on the ID token's header that come before any key-set request: a compact JWS whose
// header decodes with a known "alg" (else kInvalidToken), "alg" RS256 (else
// kInvalidTokenAlgorithm), and a "kid" (else kTokenKeyMissing). Answers the "kid".
[[nodiscard]] std::expected<std::string, std::string> id_token_key_id(std::string_view id_token);

// The checks on a fetched key-set body: a JSON Web Key Set (else kInvalidVerificationKeys), its
// first key whose "kid" equals `kid` byte for byte (else kVerificationKeyNotFound), turned into an
// RSA verification key (else kInvalidVerificationKey). Both are thread-safe and never wait.
[[nodiscard]] std::expected<fw::jwt::VerificationKey, std::string>
id_token_verification_key(std::string_view key_set_body, std::string_view kid);

} // namespace zanto::auth
