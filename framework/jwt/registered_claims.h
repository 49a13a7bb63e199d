#pragma once

#include "framework/jwt/error.h"
#include "framework/jwt/validation.h"

#include <expected>
#include <nlohmann/json.hpp>

namespace fw::jwt {

// The checks of RFC 7519 section 4.1 that `validation` asks for, on a payload already read as a
// JSON object: required claims, "exp" and "nbf" (non-negative whole seconds), "iss", and "aud"
// (a string, or an array of strings of which one must match).
[[nodiscard]] std::expected<void, Error> check_registered_claims(const nlohmann::json& payload,
                                                                 const Validation& validation);

} // namespace fw::jwt
