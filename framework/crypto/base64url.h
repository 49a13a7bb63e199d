#pragma once

#include "framework/crypto/error.h"

#include <expected>
#include <string>
#include <string_view>

namespace fw::crypto {

// The URL-safe alphabet of RFC 4648 section 5 ("-" and "_"), never padded. Byte strings travel
// in std::string; they may hold any byte, NUL included.
[[nodiscard]] std::string base64url_encode(std::string_view bytes);

// The strict inverse of base64url_encode: rejects padding, any byte outside the alphabet
// (white space included), a length of 1 modulo 4, and non-zero unused trailing bits, so that
// every byte string has exactly one accepted text. Thread-safe.
[[nodiscard]] std::expected<std::string, Error> base64url_decode(std::string_view text);

} // namespace fw::crypto
