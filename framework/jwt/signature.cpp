/*
 * Verifies an RS256 JWS signature through OpenSSL's one-shot digest-verify. It refuses any other
 * algorithm or key type, and any signature whose length differs from the key's size, before any
 * cryptography runs.
 */
#include "framework/jwt/signature.h"

#include "framework/jwt/openssl_handles.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

namespace fw::jwt {

std::expected<void, Error> verify_signature(Algorithm algorithm, const VerificationKey& key,
                                            std::string_view signing_input,
                                            std::string_view signature) {
  if (algorithm != Algorithm::RS256 || EVP_PKEY_is_a(key.evp(), "RSA") != 1)
    return std::unexpected(Error{ErrorKind::AlgorithmNotAllowed, "only RS256 with an RSA key"});
  if (signature.size() != key.signature_size())
    return std::unexpected(
        Error{ErrorKind::InvalidSignature, "signature length is not the modulus size"});

  const DigestContextPtr context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* key_context = nullptr; // owned by `context`
  // Each step runs only if the one before it returned 1, so a failed allocation or init leaves
  // `verified` false. Padding is set to PKCS#1 v1.5 explicitly, as RS256 requires.
  const bool verified =
      context &&
      EVP_DigestVerifyInit_ex(context.get(), &key_context, "SHA256", nullptr, nullptr, key.evp(),
                              nullptr) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(key_context, RSA_PKCS1_PADDING) == 1 &&
      EVP_DigestVerify(
          context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
          reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size()) == 1;
  // Runs on both outcomes, so no OpenSSL error entries stay queued on this thread for later calls.
  ERR_clear_error();
  if (!verified)
    return std::unexpected(Error{ErrorKind::InvalidSignature, "signature does not verify"});
  return {};
}

} // namespace fw::jwt
