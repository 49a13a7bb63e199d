#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zanto::auth {

// The ID token's payload as sign-in reads it. Only checked, never kept or passed on.
struct Claims {
  std::string sub;
  std::uint64_t exp = 0; // Unix seconds
  std::string iss;
  std::string aud;
  std::string token_use;
  std::optional<std::string> nonce; // absent and null both read as nullopt
};

// Reads the decoded payload strictly: a JSON object; a claim named twice, a required claim
// missing, or a value of another type (an "aud" array, a negative, fractional or over-64-bit
// "exp") makes it invalid. Other claims are ignored. The error is a short JSON description.
// Thread-safe.
[[nodiscard]] std::expected<Claims, std::string> decode_claims(std::string_view payload);

} // namespace zanto::auth
