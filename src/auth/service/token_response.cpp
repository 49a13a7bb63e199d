/*
 * Turns a token endpoint body into a TokenResponse in two steps: a strict JSON parse capped in
 * size and depth, then reading the two required strings and the optional refresh token. Any
 * failure collapses into the one kInvalidTokenResponse message.
 */
#include "src/auth/service/token_response.h"

#include "framework/strict_json/strict_json.h"
#include "src/auth/service/json_members.h"
#include "src/auth/service/messages.h"

namespace zanto::auth {

std::expected<TokenResponse, std::string> read_token_response(std::string_view body) {
  const auto invalid = std::unexpected(std::string(kInvalidTokenResponse));
  const auto json =
      fw::strict_json::parse(body, {.max_bytes = kMaxTokenResponseBytes, .max_depth = 16});
  if (!json || !json->is_object())
    return invalid;
  auto id_token = required_string(*json, "id_token");
  auto access_token = required_string(*json, "access_token");
  auto refresh_token = optional_string(*json, "refresh_token");
  // A failed read of any of the three members rejects the whole body, so no partial TokenResponse
  // is ever returned.
  if (!id_token || !access_token || !refresh_token)
    return invalid;
  return TokenResponse{
      .id_token = std::move(*id_token),
      .access_token = std::move(*access_token),
      .refresh_token = std::move(*refresh_token),
  };
}

} // namespace zanto::auth
