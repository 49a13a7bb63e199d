#pragma once

#include "framework/jwt/error.h"

#include <expected>
#include <string_view>

namespace fw::jwt {

// The three base64url parts of a compact JWS, still encoded; views into the token.
struct CompactParts {
  std::string_view header;
  std::string_view payload;
  std::string_view signature;
  std::string_view signing_input; // header "." payload: the bytes the signature covers
};

// Splits a compact JWS (RFC 7515 section 7.1). Refuses a token larger than kMaxTokenBytes, one
// without exactly two ".", and an empty header or payload part.
[[nodiscard]] std::expected<CompactParts, Error> split_compact(std::string_view token);

} // namespace fw::jwt
