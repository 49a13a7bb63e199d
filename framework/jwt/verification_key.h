#pragma once

#include "framework/jwt/error.h"
#include "framework/jwt/key_set.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <openssl/evp.h>
#include <string_view>

namespace fw::jwt {

// RSA moduli accepted for verification: below 2048 bits is forgeable in practice, above 8192
// bits only costs time.
inline constexpr std::size_t kMinRsaModulusBits = 2048;
inline constexpr std::size_t kMaxRsaModulusBits = 8192;

// A public key ready for signature checks. Owns its EVP_PKEY; immutable after creation, so one
// key may be used from several threads at once.
class VerificationKey {
public:
  // The signature length the key's algorithm produces, in bytes (the modulus size for RSA).
  [[nodiscard]] std::size_t signature_size() const noexcept;
  [[nodiscard]] EVP_PKEY* evp() const noexcept { return key_.get(); }

private:
  struct Free {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
  };
  explicit VerificationKey(EVP_PKEY* key) noexcept : key_(key) {}
  friend std::expected<VerificationKey, Error> rsa_key_from_components(std::string_view,
                                                                       std::string_view);
  std::unique_ptr<EVP_PKEY, Free> key_;
};

// An RSA public key from its big-endian modulus and exponent, each base64url as in a JWK
// (RFC 7518 section 6.3.1). InvalidKey unless the modulus is 2048 to 8192 bits without leading
// zero bytes and the exponent is odd, at least 3, at most 64 bits and below the modulus.
[[nodiscard]] std::expected<VerificationKey, Error> rsa_key_from_components(std::string_view n,
                                                                            std::string_view e);

// The same from a JWK, which must have "kty" "RSA" and both "n" and "e".
[[nodiscard]] std::expected<VerificationKey, Error> rsa_key_from_jwk(const Jwk& jwk);

} // namespace fw::jwt
