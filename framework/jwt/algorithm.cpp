/*
 * Maps JWS "alg" names to Algorithm values and back through the single table kNames, scanned
 * linearly in both directions.
 */
#include "framework/jwt/algorithm.h"

#include <array>
#include <utility>

namespace fw::jwt {
namespace {

// Each of the 14 enumerators appears exactly once, so both lookups find at most one match.
constexpr std::array<std::pair<Algorithm, std::string_view>, 14> kNames{{
    {Algorithm::None, "none"},
    {Algorithm::HS256, "HS256"},
    {Algorithm::HS384, "HS384"},
    {Algorithm::HS512, "HS512"},
    {Algorithm::RS256, "RS256"},
    {Algorithm::RS384, "RS384"},
    {Algorithm::RS512, "RS512"},
    {Algorithm::ES256, "ES256"},
    {Algorithm::ES384, "ES384"},
    {Algorithm::ES512, "ES512"},
    {Algorithm::PS256, "PS256"},
    {Algorithm::PS384, "PS384"},
    {Algorithm::PS512, "PS512"},
    {Algorithm::EdDSA, "EdDSA"},
}};

} // namespace

std::optional<Algorithm> algorithm_from_name(std::string_view name) noexcept {
  // Names are case-sensitive (RFC 7515 section 4.1.1).
  for (const auto& [algorithm, known] : kNames)
    if (known == name)
      return algorithm;
  return std::nullopt;
}

std::string_view algorithm_name(Algorithm algorithm) noexcept {
  for (const auto& [known, name] : kNames)
    if (known == algorithm)
      return name;
  // Reached only for a value outside the enumeration, such as a cast integer.
  return "none";
}

} // namespace fw::jwt
