/*
 * Checks the single-instance wire format, where encode_request writes a length prefix and then a
 * body that decode_request turns back into the same LaunchRequest. The tests also cover the
 * big-endian prefix, the replacement of invalid UTF-8 and the refusal of bodies of any other
 * shape.
 */
#include "framework/plugins/single_instance/wire_format.h"

#include <gtest/gtest.h>

namespace fw::single_instance {
namespace {

// Returns the body after checking that the prefix states exactly the number of bytes that follow,
// so every round trip also tests the prefix.
std::string body_of(const std::string& message) {
  std::array<char, kLengthPrefixBytes> prefix{};
  std::copy_n(message.begin(), kLengthPrefixBytes, prefix.begin());
  EXPECT_EQ(decode_length(prefix), message.size() - kLengthPrefixBytes);
  return message.substr(kLengthPrefixBytes);
}

TEST(WireFormat, RoundTripsArgumentsAndWorkingDirectory) {
  const LaunchRequest cases[] = {
      {{"/usr/bin/app", "x", "zanto-desktop://open?path=/a"}, "/home/user"},
      {{}, ""},
      {{"", "with space", "quote\"and\\backslash", "new\nline", "ünïcødé ✓"},
       "/tmp/dir with space"},
  };
  for (const auto& request : cases) {
    // The cases include empty args and cwd, quotes, backslashes, newlines and non-ASCII text.
    auto decoded = decode_request(body_of(encode_request(request)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, request);
  }
}

TEST(WireFormat, LengthPrefixIsBigEndian) {
  // The most significant byte comes first: 00 00 01 02 reads as 0x0102, which is 258.
  EXPECT_EQ(decode_length({'\x00', '\x00', '\x01', '\x02'}), 0x0102u);
  EXPECT_EQ(decode_length({'\x01', '\x00', '\x00', '\xff'}), 0x010000ffu);
}

TEST(WireFormat, InvalidUtf8InAnArgumentIsReplacedNotFatal) {
  auto decoded = decode_request(body_of(encode_request({{"a\xff"
                                                         "b"},
                                                        "/"})));
  ASSERT_TRUE(decoded);
  // The byte 0xFF becomes EF BF BD, the UTF-8 form of U+FFFD, and the bytes around it are kept.
  EXPECT_EQ(decoded->args, std::vector<std::string>{"a\xEF\xBF\xBD"
                                                    "b"});
}

TEST(WireFormat, RejectsBodiesOfAnyOtherShape) {
  // Both keys are required, args must be an array of strings and cwd a string, and nothing may
  // follow the object.
  const char* bodies[] = {
      "",
      "not json",
      "[]",
      R"({"args": ["a"]})",
      R"({"cwd": "/"})",
      R"({"args": "a", "cwd": "/"})",
      R"({"args": ["a", 1], "cwd": "/"})",
      R"({"args": ["a"], "cwd": null})",
      R"({"args": ["a"], "cwd": "/"} trailing)",
  };
  for (const char* body : bodies)
    EXPECT_FALSE(decode_request(body)) << body;
}

} // namespace
} // namespace fw::single_instance
