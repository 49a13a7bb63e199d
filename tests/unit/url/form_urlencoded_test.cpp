#include "framework/url/form_urlencoded.h"

#include <gtest/gtest.h>

namespace fw::url {
namespace {

TEST(FormUrlencode, WritesTheExactBytesTheShellSendsToIdentityProviders) {
  EXPECT_EQ(form_urlencode("zanto-desktop://auth/callback"),
            "zanto-desktop%3A%2F%2Fauth%2Fcallback");
  EXPECT_EQ(form_urlencode("openid email profile"), "openid+email+profile");
}

TEST(FormUrlencode, KeepsOnlyAlphanumericsAndStarDashDotUnderscore) {
  std::string all_ascii;
  for (int c = 0; c < 0x80; ++c) {
    all_ascii.push_back(static_cast<char>(c));
  }
  std::string expected;
  for (int c = 0; c < 0x80; ++c) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '*' || c == '-' || c == '.' || c == '_';
    if (keep) {
      expected.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      expected.push_back('+');
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      expected += {'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  EXPECT_EQ(form_urlencode(all_ascii), expected);
}

TEST(FormUrlencode, EncodesEveryNonAsciiByteInUpperCaseHex) {
  EXPECT_EQ(form_urlencode("é😀"), "%C3%A9%F0%9F%98%80");
  EXPECT_EQ(form_urlencode(std::string("\xff\x00", 2)), "%FF%00");
  EXPECT_EQ(form_urlencode(""), "");
}

TEST(SerializeFormUrlencoded, JoinsPairsInOrder) {
  EXPECT_EQ(serialize_form_urlencoded({{"grant_type", "authorization_code"},
                                       {"redirect_uri", "zanto-desktop://auth/callback"},
                                       {"scope", "openid email profile"},
                                       {"", ""},
                                       {"a&b", "c=d"}}),
            "grant_type=authorization_code&redirect_uri=zanto-desktop%3A%2F%2Fauth%2Fcallback"
            "&scope=openid+email+profile&=&a%26b=c%3Dd");
  EXPECT_EQ(serialize_form_urlencoded({}), "");
}

struct ParseCase {
  std::string input;
  FormPairs expected;
};

class ParseFormUrlencoded : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFormUrlencoded, GivesPairsInOrder) {
  EXPECT_EQ(parse_form_urlencoded(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFormUrlencoded,
    ::testing::Values(
        ParseCase{"", {}}, ParseCase{"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
        ParseCase{"&&a=1&&", {{"a", "1"}}}, ParseCase{"a", {{"a", ""}}}, ParseCase{"=", {{"", ""}}},
        ParseCase{"a==b=c", {{"a", "=b=c"}}}, ParseCase{"a+b=c+d%2Be", {{"a b", "c d+e"}}},
        ParseCase{"%41%42=%zz%4", {{"AB", "%zz%4"}}},
        ParseCase{"code=abc%20def&state=x%26y", {{"code", "abc def"}, {"state", "x&y"}}},
        ParseCase{"k=%C3%A9%F0%9F%98%80", {{"k", "é😀"}}},
        // Bytes that are not UTF-8, raw or percent-encoded, become U+FFFD instead of failing.
        ParseCase{"k=%FF&%C3=v", {{"k", "\xEF\xBF\xBD"}, {"\xEF\xBF\xBD", "v"}}},
        ParseCase{"k=\xFF\xFE", {{"k", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        ParseCase{"k=%ED%A0%80", {{"k", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        ParseCase{std::string("a=\0b", 4), {{"a", std::string("\0b", 2)}}}));

TEST(FormUrlencoded, SerializeThenParseGivesThePairsBack) {
  const FormPairs pairs = {{"redirect_uri", "zanto-desktop://auth/callback?x=1&y=2#z"},
                           {"scope", "openid email profile"},
                           {"name with spaces+plus", "100% é"},
                           {"", ""}};
  EXPECT_EQ(parse_form_urlencoded(serialize_form_urlencoded(pairs)), pairs);
}

} // namespace
} // namespace fw::url
