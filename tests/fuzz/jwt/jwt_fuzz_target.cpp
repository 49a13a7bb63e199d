// Fuzz target for the token readers of sign-in. Any byte string, read as a compact token, a key
// set, a claims payload, a token answer or base64url, must give a value or an error value (never
// a crash, sanitizer report or exception); base64url must stay canonical both ways.

#include "framework/crypto/base64url.h"
#include "framework/jwt/header.h"
#include "framework/jwt/key_set.h"
#include "framework/jwt/limits.h"
#include "framework/jwt/registered_claims.h"
#include "framework/jwt/verify.h"
#include "src/auth/service/claims.h"
#include "src/auth/service/id_token_header.h"
#include "src/auth/service/token_response.h"
#include "src/auth/service/verify_id_token.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void report(const char* what, std::string_view input) {
  std::fprintf(stderr, "jwt fuzz: %s\n  input: %.*s\n", what, static_cast<int>(input.size()),
               input.data());
  std::abort();
}

// A 2048-bit key that signed nothing: signatures never verify, so this drives the header,
// algorithm and signature-length paths of the verifier.
const fw::jwt::VerificationKey& unrelated_key() {
  static const fw::jwt::VerificationKey key = [] {
    std::string modulus(256, '\x5B');
    modulus.front() = '\xC3';
    auto built = fw::jwt::rsa_key_from_components(fw::crypto::base64url_encode(modulus), "AQAB");
    if (!built)
      report("the fuzz key does not build", "");
    return std::move(*built);
  }();
  return key;
}

void check_base64url(std::string_view input) {
  const auto encoded = fw::crypto::base64url_encode(input);
  if (fw::crypto::base64url_decode(encoded) != std::string(input))
    report("base64url does not round-trip", input);
  if (const auto decoded = fw::crypto::base64url_decode(input))
    if (fw::crypto::base64url_encode(*decoded) != input)
      report("base64url accepted a non-canonical text", input);
}

void check_token(std::string_view input) {
  (void)fw::jwt::read_header(input);
  (void)zanto::auth::id_token_key_id(input);
  const fw::jwt::Validation settings{
      .algorithms = {fw::jwt::Algorithm::RS256, fw::jwt::Algorithm::HS256},
      .issuer = "https://issuer",
      .audience = "client",
      .required_claims = {"exp", "iss", "aud", "sub"},
  };
  if (fw::jwt::verified_payload(input, unrelated_key(), settings))
    report("a token verified under a key that signed nothing", input);
  if (zanto::auth::verify_id_token(input, unrelated_key(), "https://issuer", "client", "n", 0))
    report("an ID token verified under a key that signed nothing", input);
}

void check_json_readers(std::string_view input) {
  if (const auto set = fw::jwt::parse_key_set(input)) {
    if (set->keys.size() > fw::jwt::kMaxKeysInSet)
      report("key set above its bound", input);
    for (const auto& jwk : set->keys)
      (void)fw::jwt::rsa_key_from_jwk(jwk);
  }
  (void)zanto::auth::decode_claims(input);
  (void)zanto::auth::read_token_response(input);
  if (const auto json = fw::strict_json::parse(input, fw::jwt::kTokenJsonLimits);
      json && json->is_object()) {
    (void)fw::jwt::check_registered_claims(*json, {.algorithms = {},
                                                   .issuer = "i",
                                                   .audience = "a",
                                                   .required_claims = {"sub"},
                                                   .now_unix_seconds = 1800000000});
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_base64url(input);
  check_token(input);
  check_json_readers(input);
  return 0;
}
