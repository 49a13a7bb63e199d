#pragma once

#include "framework/crypto/error.h"

#include <expected>
#include <string>
#include <string_view>

namespace fw::crypto {

// The two base64 forms of RFC 4648 this code meets: the standard alphabet ("+" and "/") with "="
// padding, as minisign writes keys and signatures, and the URL-safe alphabet ("-" and "_") never
// padded, as JWTs and PKCE use it.
enum class Base64Form { Standard, UrlSafe };

// Byte strings travel in std::string; they may hold any byte, NUL included.
[[nodiscard]] std::string base64_encode(std::string_view bytes, Base64Form form);

// The strict inverse of base64_encode: rejects any byte outside the form's alphabet (white space
// included), padding where the form has none and missing or misplaced padding where it has,
// impossible lengths, and non-zero unused trailing bits, so that every byte string has exactly
// one accepted text. Thread-safe.
[[nodiscard]] std::expected<std::string, Error> base64_decode(std::string_view text,
                                                              Base64Form form);

} // namespace fw::crypto
