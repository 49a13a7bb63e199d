#pragma once

#include <optional>
#include <string_view>

namespace fw::jwt {

// The JWS "alg" values registered by RFC 7518 section 3.1 and RFC 8037. Knowing a name does not
// mean it is verified: only RS256 is, and only when the settings accept it.
enum class Algorithm {
  None,
  HS256,
  HS384,
  HS512,
  RS256,
  RS384,
  RS512,
  ES256,
  ES384,
  ES512,
  PS256,
  PS384,
  PS512,
  EdDSA,
};

[[nodiscard]] std::optional<Algorithm> algorithm_from_name(std::string_view name) noexcept;
[[nodiscard]] std::string_view algorithm_name(Algorithm algorithm) noexcept;

} // namespace fw::jwt
