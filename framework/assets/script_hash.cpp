/*
 * Turns script bytes into a CSP hash source: SHA-256 through EVP_Digest, then base64 through
 * EVP_EncodeBlock, wrapped as 'sha256-…'. A failed digest becomes an error.
 */
#include "framework/assets/script_hash.h"

#include <array>
#include <openssl/evp.h>

namespace fw::embed {

Result<std::string> csp_script_hash(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digest_size, EVP_sha256(), nullptr) !=
      1)
    return fail("SHA-256 failed");
  // EVP_EncodeBlock writes 4 characters per 3 bytes (rounded up) and a terminating NUL.
  std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> encoded{};
  // The returned count excludes the NUL. A 32-byte digest gives 4 * 11 = 44 characters, ending in
  // one '=' pad.
  const int encoded_size =
      EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest_size));
  return "'sha256-" +
         std::string(reinterpret_cast<const char*>(encoded.data()),
                     static_cast<std::size_t>(encoded_size)) +
         "'";
}

} // namespace fw::embed
