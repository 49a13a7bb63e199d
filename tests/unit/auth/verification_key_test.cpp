/*
 * Checks building RSA verification keys, from a fixture JWK and from base64url modulus and
 * exponent. Moduli of 2048 to 8192 bits are accepted, and the signature size is the modulus byte
 * length. Out-of-range, leading-zero, padded or empty components are refused as InvalidKey. So are
 * exponents that are 1, even, or over 64 bits. rsa_key_from_jwk also needs kty exactly "RSA" and
 * both n and e.
 */
#include "framework/crypto/base64url.h"
#include "framework/jwt/verification_key.h"
#include "tests/unit/auth/jwt_fixture.h"

#include <gtest/gtest.h>

namespace fw::jwt {
namespace {

std::string modulus_of_bits(std::size_t bits) {
  // Top byte 0xC3 has 8 significant bits, so the byte count sets the size exactly.
  std::string bytes(bits / 8, '\x5B');
  bytes.front() = '\xC3';
  return crypto::base64url_encode(bytes);
}

std::string b64(std::string_view bytes) {
  return crypto::base64url_encode(bytes);
}

TEST(RsaKey, BuildsFromAJwkMadeByNode) {
  const auto& jwk = zanto::test::jwt_fixture().signer_jwk;
  const auto key = rsa_key_from_jwk(Jwk{.kid = "k1",
                                        .kty = "RSA",
                                        .n = jwk.at("n").get<std::string>(),
                                        .e = jwk.at("e").get<std::string>()});
  ASSERT_TRUE(key) << key.error().description;
  // 256 bytes is a 2048-bit modulus.
  EXPECT_EQ(key->signature_size(), 256u);
}

TEST(RsaKey, AcceptsModuliFrom2048To8192Bits) {
  for (const std::size_t bits : {2048u, 4096u, 8192u}) {
    const auto key = rsa_key_from_components(modulus_of_bits(bits), "AQAB");
    ASSERT_TRUE(key) << bits << ": " << key.error().description;
    // For example, 4096 bits gives 4096 / 8 = 512 bytes.
    EXPECT_EQ(key->signature_size(), bits / 8);
  }
}

TEST(RsaKey, RefusesAbsurdOrMalformedComponents) {
  const std::string n2048 = modulus_of_bits(2048);
  // The 2047-bit case has 256 bytes but a 0x7F top byte, so the size check counts bits, not bytes.
  const std::pair<std::string, std::string> refused[] = {
      {modulus_of_bits(2040), "AQAB"},                                // too small
      {b64(std::string("\x7F") + std::string(255, '\x5B')), "AQAB"},  // 2047 bits
      {modulus_of_bits(8200), "AQAB"},                                // too large
      {b64(std::string(1, '\0') + std::string(256, '\x5B')), "AQAB"}, // leading zero byte
      {"", "AQAB"},
      {n2048 + "=", "AQAB"},
      {n2048, ""},
      {n2048, b64("\x01")},                     // 1
      {n2048, b64("\x02")},                     // even
      {n2048, b64(std::string("\x01\x00", 2))}, // 256, even
      {n2048, b64(std::string("\x00\x03", 2))}, // leading zero byte
      {n2048, b64(std::string(9, '\x01'))},     // above 64 bits
      {n2048, "AQAB=="},
  };
  for (const auto& [n, e] : refused) {
    const auto key = rsa_key_from_components(n, e);
    ASSERT_FALSE(key) << n.substr(0, 16) << " " << e;
    // Every malformed component gives the same error kind.
    EXPECT_EQ(key.error().kind, ErrorKind::InvalidKey);
  }
}

TEST(RsaKey, FromJwkNeedsAnRsaKeyWithBothMembers) {
  const std::string n = modulus_of_bits(2048);
  // kty is compared case-sensitively, so "rsa" is refused like "EC" or a missing kty.
  const Jwk refused[] = {
      {.kid = "k1", .kty = "EC", .n = n, .e = "AQAB"},
      {.kid = "k1", .kty = "rsa", .n = n, .e = "AQAB"},
      {.kid = "k1", .kty = std::nullopt, .n = n, .e = "AQAB"},
      {.kid = "k1", .kty = "RSA", .n = std::nullopt, .e = "AQAB"},
      {.kid = "k1", .kty = "RSA", .n = n, .e = std::nullopt},
  };
  for (const Jwk& jwk : refused)
    EXPECT_FALSE(rsa_key_from_jwk(jwk));
}

} // namespace
} // namespace fw::jwt
