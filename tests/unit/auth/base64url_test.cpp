#include "framework/crypto/base64url.h"

#include <gtest/gtest.h>

namespace fw::crypto {
namespace {

TEST(Base64url, EncodesTheRfc4648VectorsWithoutPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64url_encode(bytes), text);
    EXPECT_EQ(base64url_decode(text), bytes) << text;
  }
}

TEST(Base64url, RoundTripsEveryByteValueAtEveryLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<char>(i));
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
  }
}

TEST(Base64url, RefusesEveryTextThatIsNotTheOneCanonicalEncoding) {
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

} // namespace
} // namespace fw::crypto
