#pragma once

#include <string>
#include <string_view>

namespace zanto::auth {

// The S256 code challenge of RFC 7636: SHA-256 of the verifier's bytes in base64url without
// padding (43 characters). Thread-safe.
[[nodiscard]] std::string pkce_challenge(std::string_view verifier);

} // namespace zanto::auth
