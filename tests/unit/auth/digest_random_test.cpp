/*
 * Checks SHA-256 against the standard test vectors and checks the count bounds of the random byte
 * source.
 */
#include "framework/crypto/random.h"
#include "framework/crypto/sha256.h"

#include <gtest/gtest.h>

namespace fw::crypto {
namespace {

std::string hex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const auto byte : digest)
    text += {kHex[byte >> 4], kHex[byte & 0xF]};
  return text;
}

TEST(Sha256, MatchesTheFips180Vectors) {
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(RandomBytes, DrawsTheCountAskedForAndFreshBytesEachTime) {
  const auto first = random_bytes(32);
  const auto second = random_bytes(32);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 32u);
  // Two 32-byte draws that differ show fresh bytes on each call; a count of 0 succeeds with an
  // empty string rather than failing.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(random_bytes(0), std::string());
}

TEST(RandomBytes, RefusesACountAboveTheBound) {
  // One byte above kMaxRandomBytes is already refused, with RandomUnavailable as the error kind.
  const auto drawn = random_bytes(kMaxRandomBytes + 1);
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error().kind, ErrorKind::RandomUnavailable);
}

} // namespace
} // namespace fw::crypto
