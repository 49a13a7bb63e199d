#pragma once

#include <string>

namespace zanto::auth {

// The three tokens of a finished sign-in, exactly as the token endpoint returned them. Held in
// memory only.
struct AuthTokens {
  std::string id_token;
  std::string access_token;
  std::string refresh_token;

  bool operator==(const AuthTokens&) const = default;
};

} // namespace zanto::auth
