#pragma once

#include "framework/crypto/base64.h"

namespace fw::crypto {

// The URL-safe form of RFC 4648 section 5, never padded.
[[nodiscard]] inline std::string base64url_encode(std::string_view bytes) {
  return base64_encode(bytes, Base64Form::UrlSafe);
}
[[nodiscard]] inline std::expected<std::string, Error> base64url_decode(std::string_view text) {
  return base64_decode(text, Base64Form::UrlSafe);
}

} // namespace fw::crypto
