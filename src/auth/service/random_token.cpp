/*
 * Turns 32 random bytes into text. Those 256 bits, written six bits per character, need 42.67
 * characters, rounded up to 43.
 */
#include "src/auth/service/random_token.h"

#include "framework/crypto/base64url.h"
#include "framework/crypto/random.h"
#include "src/auth/service/messages.h"

namespace zanto::auth {

std::expected<std::string, std::string> random_token() {
  const auto bytes = fw::crypto::random_bytes(32);
  if (!bytes)
    return std::unexpected(std::string(kRandomUnavailable));
  return fw::crypto::base64url_encode(*bytes);
}

} // namespace zanto::auth
