/*
 * Reads an ID token's decoded payload into Claims under the token JSON limits, leaving it to the
 * shared member readers to decide what counts as missing or mistyped.
 */
#include "src/auth/service/claims.h"

#include "framework/jwt/limits.h"
#include "framework/strict_json/strict_json.h"
#include "src/auth/service/json_members.h"

namespace zanto::auth {

std::expected<Claims, std::string> decode_claims(std::string_view payload) {
  const auto json = fw::strict_json::parse(payload, fw::jwt::kTokenJsonLimits);
  if (!json)
    return std::unexpected(json.error());
  if (!json->is_object())
    return std::unexpected("claims are not a JSON object");

  // "exp" is read and checked first, so its error answers before any other claim's.
  const auto exp = required_unsigned(*json, "exp");
  if (!exp)
    return std::unexpected(exp.error());
  auto sub = required_string(*json, "sub");
  auto iss = required_string(*json, "iss");
  auto aud = required_string(*json, "aud");
  auto token_use = required_string(*json, "token_use");
  auto nonce = optional_string(*json, "nonce");
  // The string claims are all read first and then checked in the order sub, iss, aud, token_use,
  // so the first failing one in that order gives the error; nonce is checked last.
  for (const auto* read : {&sub, &iss, &aud, &token_use})
    if (!*read)
      return std::unexpected(read->error());
  if (!nonce)
    return std::unexpected(nonce.error());
  return Claims{
      .sub = std::move(*sub),
      .exp = *exp,
      .iss = std::move(*iss),
      .aud = std::move(*aud),
      .token_use = std::move(*token_use),
      .nonce = std::move(*nonce),
  };
}

} // namespace zanto::auth
