#pragma once

#include "framework/jwt/algorithm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw::jwt {

enum class TimeCheck { Checked, Unchecked };

// What a token must satisfy besides its signature. Nothing has a default that widens acceptance:
// the caller names every algorithm it accepts.
struct Validation {
  std::vector<Algorithm> algorithms;         // accepted "alg" values; only RS256 is implemented
  std::optional<std::string> issuer;         // "iss" must equal it exactly; nullopt: not checked
  std::optional<std::string> audience;       // "aud" (or one of its entries) must equal it exactly
  std::vector<std::string> required_claims;  // must be present and not null
  std::uint64_t leeway_seconds = 0;          // tolerance for "exp" and "nbf"
  TimeCheck expiry = TimeCheck::Checked;     // "exp" required and not before now
  TimeCheck not_before = TimeCheck::Checked; // "nbf", when present, not after now
  std::uint64_t now_unix_seconds = 0;        // the caller's clock, in whole seconds since 1970
};

} // namespace fw::jwt
