#pragma once

#include "framework/core/json.h"
#include "src/auth/service/auth_tokens.h"

#include <string>
#include <variant>

namespace zanto {

// A finished sign-in as the web application receives it: the tokens, or a message for the user.
struct AuthError {
  std::string message;
  bool operator==(const AuthError&) const = default;
};
using AuthResult = std::variant<auth::AuthTokens, AuthError>;

// {"idToken","accessToken","refreshToken"}, in that order.
[[nodiscard]] fw::Json serialize_auth_tokens(const auth::AuthTokens& tokens);
// {"kind":"tokens","tokens":{…}} or {"kind":"error","message":…}.
[[nodiscard]] fw::Json serialize_auth_result(const AuthResult& result);

} // namespace zanto
