#include "framework/crypto/sha256.h"

#include <cstdlib>
#include <openssl/evp.h>

namespace fw::crypto {

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  // The built-in provider's SHA-256 fails only when memory runs out; that is a broken invariant,
  // not an answer any caller could act on.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size())
    std::abort();
  return digest;
}

std::string digest_bytes(const Sha256Digest& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

} // namespace fw::crypto
