/*
 * Checks the framework's base64 codecs in both forms. The URL-safe form writes no padding, and the
 * standard form pads to a multiple of four. Each decoder accepts only the text its own encoder
 * would write. Vector tables are checked in both directions, and refusal tables pair each text
 * with the ErrorKind it must give. Round-trip loops grow a string one byte at a time, so every
 * byte value and every length remainder is reached.
 */
#include "framework/crypto/base64url.h"

#include <gtest/gtest.h>

namespace fw::crypto {
namespace {

TEST(Base64url, EncodesTheRfc4648VectorsWithoutPadding) {
  // Lengths 0 to 6 cover each remainder modulo 3: one leftover byte gives two characters, two
  // leftover bytes give three, and a full group of three gives four.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64url_encode(bytes), text);
    EXPECT_EQ(base64url_decode(text), bytes) << text;
  }
}

// The string grows by one byte per pass, so lengths 1 through 256 are tried, with each remainder
// modulo 3 many times, and the last pass holds all 256 byte values.
TEST(Base64url, RoundTripsEveryByteValueAtEveryLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<char>(i));
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
  }
}

TEST(Base64url, RefusesEveryTextThatIsNotTheOneCanonicalEncoding) {
  // "Z" (1 character) and "Zm9vY" (5) have a length of 1 modulo 4, which no byte count produces.
  // Two characters carry 12 bits, of which one byte uses 8; three carry 18 bits, of which two
  // bytes use 16. The leftover 4 or 2 bits must be zero, so "Zh", "Zm9" and "-_9" are
  // NonCanonical.
  const std::pair<std::string, ErrorKind> cases[] = {
      {"Zg==", ErrorKind::InvalidCharacter}, // padding
      {"Zm8=", ErrorKind::InvalidCharacter},
      {"Zm9v\n", ErrorKind::InvalidCharacter}, // white space
      {"Zm 9v", ErrorKind::InvalidCharacter},
      {"+/8", ErrorKind::InvalidCharacter}, // the standard alphabet
      {"Zm9\xc3\xa9", ErrorKind::InvalidCharacter},
      {std::string("Zm\0v", 4), ErrorKind::InvalidCharacter},
      {"Z", ErrorKind::InvalidLength},
      {"Zm9vY", ErrorKind::InvalidLength},
      {"Zh", ErrorKind::NonCanonical},  // "Zg" with a trailing bit set
      {"Zm9", ErrorKind::NonCanonical}, // "Zm8" with a trailing bit set
      {"-_9", ErrorKind::NonCanonical},
  };
  for (const auto& [text, kind] : cases) {
    const auto decoded = base64url_decode(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().kind, kind) << text;
  }
}

TEST(Base64Standard, EncodesTheRfc4648VectorsWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes, Base64Form::Standard), text);
    EXPECT_EQ(base64_decode(text, Base64Form::Standard), bytes) << text;
  }
}

TEST(Base64Standard, RefusesEveryTextThatIsNotTheOneCanonicalEncoding) {
  // Standard text must be a multiple of four long, so missing or extra padding is a length error
  // ("Zg=" is 3, "Zg===" is 5). A four-character group with three padding characters, or with
  // padding before data, is a character error.
  const std::pair<std::string, ErrorKind> cases[] = {
      {"Zg", ErrorKind::InvalidLength},        // padding missing
      {"Zm8", ErrorKind::InvalidLength},
      {"Zg=", ErrorKind::InvalidLength},
      {"Zg===", ErrorKind::InvalidLength},
      {"Z===", ErrorKind::InvalidCharacter},   // more padding than a group can have
      {"Zm=v", ErrorKind::InvalidCharacter},   // padding inside
      {"Zm9\n", ErrorKind::InvalidCharacter}, // white space
      {"-_8=", ErrorKind::InvalidCharacter},   // the URL-safe alphabet
      {"Zh==", ErrorKind::NonCanonical},
      {"Zm9=", ErrorKind::NonCanonical},
  };
  for (const auto& [text, kind] : cases) {
    const auto decoded = base64_decode(text, Base64Form::Standard);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().kind, kind) << text;
  }
}

TEST(Base64Standard, RoundTripsEveryByteValueAtEveryLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<char>(i));
    EXPECT_EQ(base64_decode(base64_encode(bytes, Base64Form::Standard), Base64Form::Standard),
              bytes);
  }
}

} // namespace
} // namespace fw::crypto
