/*
 * Builds RSA public keys for signature checks from JWK-style base64url components, enforcing
 * length, size and encoding limits on the decoded bytes. The modulus and exponent then become
 * BIGNUMs, are packed into an OSSL_PARAM list and turned into an EVP_PKEY, which the returned
 * VerificationKey owns. OpenSSL errors raised along the way are cleared before InvalidKey is
 * returned.
 */
#include "framework/jwt/verification_key.h"

#include "framework/crypto/base64url.h"
#include "framework/jwt/openssl_handles.h"

#include <bit>
#include <openssl/err.h>
#include <string>

namespace fw::jwt {
namespace {

std::unexpected<Error> invalid_key(std::string description) {
  return std::unexpected(Error{ErrorKind::InvalidKey, std::move(description)});
}

// Precondition: non-empty, with a nonzero first byte. Example: 256 bytes with first byte 0xC5 give
// 255 * 8 + 8 = 2048 bits; first byte 0x01 gives 2041.
std::size_t bit_length(std::string_view big_endian) {
  const auto top = static_cast<unsigned char>(big_endian.front());
  return (big_endian.size() - 1) * 8 + static_cast<std::size_t>(std::bit_width(top));
}

// The result is null when OpenSSL fails, and callers test for that.
BignumPtr to_bignum(std::string_view big_endian) {
  return BignumPtr(BN_bin2bn(reinterpret_cast<const unsigned char*>(big_endian.data()),
                             static_cast<int>(big_endian.size()), nullptr));
}

} // namespace

std::size_t VerificationKey::signature_size() const noexcept {
  // A non-positive answer from OpenSSL becomes 0.
  const int size = EVP_PKEY_get_size(key_.get());
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// The length bound is the base64url length of an 8192-bit modulus: (8192 / 8 * 4 + 2) / 3 = 4098 /
// 3 = 1366 characters, the unpadded encoding of 1024 bytes.
std::expected<VerificationKey, Error> rsa_key_from_components(std::string_view n,
                                                              std::string_view e) {
  // Checked before decoding so that a huge "n" costs nothing.
  if (n.size() > (kMaxRsaModulusBits / 8 * 4 + 2) / 3)
    return invalid_key("RSA modulus is too large");
  const auto modulus = crypto::base64url_decode(n);
  const auto exponent = crypto::base64url_decode(e);
  if (!modulus || !exponent)
    return invalid_key("RSA key members are not base64url");
  // RFC 7518 asks for the minimal encoding; a leading zero would also skew the size check.
  if (modulus->empty() || modulus->front() == '\0')
    return invalid_key("RSA modulus is empty or not minimally encoded");
  // The range is in bits, not bytes: 256 bytes starting with 0x01 hold only 2041 bits and are
  // refused.
  const std::size_t bits = bit_length(*modulus);
  if (bits < kMinRsaModulusBits || bits > kMaxRsaModulusBits)
    return invalid_key("RSA modulus size is out of range");
  // A limit of 8 bytes keeps the exponent within 64 bits; a leading zero byte is refused, as for
  // the modulus.
  if (exponent->empty() || exponent->size() > 8 || exponent->front() == '\0')
    return invalid_key("RSA exponent is empty, too large or not minimally encoded");
  // The last big-endian byte holds the lowest bit, so an even last byte means an even exponent.
  // With one byte, 1 is refused here; 0 already failed the leading-zero test.
  if ((static_cast<unsigned char>(exponent->back()) & 1) == 0 ||
      (exponent->size() == 1 && static_cast<unsigned char>(exponent->front()) < 3))
    return invalid_key("RSA exponent is not an odd number of at least 3");

  const BignumPtr n_number = to_bignum(*modulus);
  const BignumPtr e_number = to_bignum(*exponent);
  const ParamBuildPtr build(OSSL_PARAM_BLD_new());
  // A null handle or a failed push ends here, and the owning handles free whatever was made.
  if (!n_number || !e_number || !build ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n_number.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e_number.get()) != 1) {
    ERR_clear_error();
    return invalid_key("RSA key parameters could not be built");
  }
  const ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  const PkeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  // The public-key selection builds a key from n and e alone; on success `key` passes to
  // VerificationKey, which frees it.
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    ERR_clear_error();
    return invalid_key("OpenSSL refused the RSA key");
  }
  return VerificationKey(key);
}

std::expected<VerificationKey, Error> rsa_key_from_jwk(const Jwk& jwk) {
  // "kty" is compared exactly, so "rsa" is refused.
  if (jwk.kty != "RSA")
    return invalid_key("key is not an RSA key");
  if (!jwk.n || !jwk.e)
    return invalid_key("RSA key lacks \"n\" or \"e\"");
  return rsa_key_from_components(*jwk.n, *jwk.e);
}

} // namespace fw::jwt
