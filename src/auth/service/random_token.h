#pragma once

#include <expected>
#include <string>

namespace zanto::auth {

// 32 bytes from the OS-seeded generator in base64url without padding: 43 characters. Used for the
// sign-in state, nonce and PKCE verifier. When the generator fails the answer is
// kRandomUnavailable; no weaker source is used. Thread-safe.
[[nodiscard]] std::expected<std::string, std::string> random_token();

} // namespace zanto::auth
