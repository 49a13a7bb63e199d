#pragma once

#include "framework/jwt/algorithm.h"
#include "framework/jwt/error.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace fw::jwt {

// The members of a JWS header that selection and verification use; others are ignored.
struct Header {
  Algorithm alg;
  std::optional<std::string> kid;
};

// Reads the header of a compact JWS without trusting anything else in it. MalformedToken when the
// token is not compact, the header part is not strict base64url of a JSON object without
// duplicate members, "alg" is not a string or "kid" is neither a string nor null (null counts as
// no "kid"); UnknownAlgorithm when "alg" names no registered algorithm. Thread-safe.
[[nodiscard]] std::expected<Header, Error> read_header(std::string_view token);

} // namespace fw::jwt
