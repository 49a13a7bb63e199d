/*
 * Computes the challenge by hashing the verifier's bytes with SHA-256 and base64url-encoding the
 * digest's bytes.
 */
#include "src/auth/service/pkce.h"

#include "framework/crypto/base64url.h"
#include "framework/crypto/sha256.h"

namespace zanto::auth {

std::string pkce_challenge(std::string_view verifier) {
  return fw::crypto::base64url_encode(fw::crypto::digest_bytes(fw::crypto::sha256(verifier)));
}

} // namespace zanto::auth
