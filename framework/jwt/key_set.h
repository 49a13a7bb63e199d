#pragma once

#include "framework/jwt/error.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::jwt {

// One JSON Web Key (RFC 7517) as far as selection and RSA verification read it. A member that is
// absent or not a string is nullopt; such a key is kept (a set may hold keys this reader cannot
// use) but never matches or never builds.
struct Jwk {
  std::optional<std::string> kid;
  std::optional<std::string> kty;
  std::optional<std::string> n; // RSA modulus, base64url
  std::optional<std::string> e; // RSA public exponent, base64url
};

struct KeySet {
  std::vector<Jwk> keys; // in the set's order
};

// Reads a JSON Web Key Set: a JSON object whose "keys" member is an array of objects, no object
// naming a member twice, at most kMaxKeySetBytes and kMaxKeysInSet keys. InvalidKeySet otherwise.
// Thread-safe.
[[nodiscard]] std::expected<KeySet, Error> parse_key_set(std::string_view json_text);

// The first key, in the set's order, whose "kid" equals `kid` byte for byte; nullptr if none.
// The pointer lives as long as `set`.
[[nodiscard]] const Jwk* find_key(const KeySet& set, std::string_view kid) noexcept;

} // namespace fw::jwt
