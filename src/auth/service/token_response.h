#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zanto::auth {

// The token endpoint's answer to a code exchange.
struct TokenResponse {
  std::string id_token;
  std::string access_token;
  std::optional<std::string> refresh_token; // absent and null both read as nullopt
};

// The most a token answer may weigh; three tokens of a few kilobytes each fit many times over.
inline constexpr std::size_t kMaxTokenResponseBytes = 256 * 1024;

// Reads the body strictly: a JSON object with string "id_token" and "access_token" and an
// optional string "refresh_token"; a member named twice or of another type makes it invalid;
// other members are ignored. The error is kInvalidTokenResponse. Thread-safe.
[[nodiscard]] std::expected<TokenResponse, std::string> read_token_response(std::string_view body);

} // namespace zanto::auth
