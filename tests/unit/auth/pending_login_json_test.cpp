// The pending login's stored JSON: the exact written form and what the strict reader refuses.
#include "src/auth/service/pending_login.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zanto::auth {
namespace {

// 43 characters each; the exact-form test's byte count depends on these sizes.
const std::string k43a(43, 'a');
const std::string k43b(43, 'b');
const std::string k43c(43, 'c');

TEST(PendingLoginJson, IsWrittenCompactInKeyOrder) {
  const PendingLogin login{
      .state = k43a, .nonce = k43b, .verifier = k43c, .created_at = 1800000000};

  const auto json = write_pending_login_json(login);

  ASSERT_TRUE(json) << json.error();
  EXPECT_EQ(*json, R"({"state":")" + k43a + R"(","nonce":")" + k43b + R"(","verifier":")" + k43c +
                       R"(","created_at":1800000000})");
  // 190 = 10 for {"state":" + 43 + 11 for ","nonce":" + 43 + 14 for ","verifier":" + 43 + 15 for
  // ","created_at": + 10 digits + 1 for the closing brace.
  EXPECT_EQ(json->size(), 190u);
  EXPECT_EQ(read_pending_login_json(*json), login);
}

TEST(PendingLoginJson, WritesTheLargestNumberAndEscapesText) {
  const PendingLogin login{
      .state = "q\"\\", .nonce = "", .verifier = "\u00E9", .created_at = UINT64_MAX};
  const auto json = write_pending_login_json(login);
  ASSERT_TRUE(json) << json.error();
  EXPECT_EQ(*json,
            R"({"state":"q\"\\","nonce":"","verifier":"é","created_at":18446744073709551615})");
  EXPECT_EQ(read_pending_login_json(*json), login);
}

TEST(PendingLoginJson, TextThatIsNotUtf8CannotBeWritten) {
  // A lone 0xFF byte is not UTF-8, so writing fails instead of emitting it.
  EXPECT_FALSE(
      write_pending_login_json({.state = "\xFF", .nonce = "", .verifier = "", .created_at = 0}));
}

struct ReadCase {
  std::string text;
  bool readable;
};

TEST(PendingLoginJson, ReadsStrictly) {
  const std::string s = R"("state":"s")";
  const std::string n = R"("nonce":"n")";
  const std::string v = R"("verifier":"v")";
  const std::string c = R"("created_at":5)";
  // Joins members with commas inside braces, so cases can reorder, drop or repeat members.
  const auto object = [](std::vector<std::string> members) {
    std::string text = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
      text += (i ? "," : "") + members[i];
    return text + "}";
  };
  // Member order and surrounding whitespace are free, and unknown members are skipped even when
  // nested. Refused: trailing text, a missing or repeated member, a repeated unknown member, any
  // number other than a plain non-negative integer within 64 bits (-0, 1.0 and 1e3 included),
  // wrong types, a non-object, a lone surrogate escape, and a body padded with 2560 extra
  // characters.
  const std::vector<ReadCase> cases = {
      {object({s, n, v, c}), true},
      {object({c, v, n, s}), true},
      {" \n" + object({s, n, v, c}) + " \r\n\t ", true},
      {object({s, n, v, c, R"("extra":{"deep":[1,2,null]})"}), true},
      {object({s, n, v, R"("created_at":0)"}), true},
      {object({s, n, v, R"("created_at":18446744073709551615)"}), true},
      {object({s, n, v, c}) + "x", false},
      {object({s, n, v, c}) + "{}", false},
      {object({s, n, v}), false},
      {object({s, n, c}), false},
      {object({s, v, c}), false},
      {object({n, v, c}), false},
      {object({s, n, v, c, s}), false},
      {object({s, n, v, c, R"("created_at":6)"}), false},
      {object({s, n, v, c, R"("extra":1,"extra":2)"}), false},
      {object({s, n, v, R"("created_at":-1)"}), false},
      {object({s, n, v, R"("created_at":-0)"}), false},
      {object({s, n, v, R"("created_at":1.5)"}), false},
      {object({s, n, v, R"("created_at":1.0)"}), false},
      {object({s, n, v, R"("created_at":1e3)"}), false},
      {object({s, n, v, R"("created_at":18446744073709551616)"}), false},
      {object({s, n, v, R"("created_at":"5")"}), false},
      {object({s, n, v, R"("created_at":null)"}), false},
      {object({R"("state":1)", n, v, c}), false},
      {object({s, R"("nonce":null)", v, c}), false},
      {object({s, n, R"("verifier":["v"])", c}), false},
      {"[" + object({s, n, v, c}) + "]", false},
      {"", false},
      {"{", false},
      {"null", false},
      {object({R"("state":"\ud800")", n, v, c}), false},
      {object({s, n, v, c, R"("pad":")" + std::string(2560, 'x') + "\""}), false},
  };
  for (const auto& [text, readable] : cases)
    EXPECT_EQ(read_pending_login_json(text).has_value(), readable) << text;
}

} // namespace
} // namespace zanto::auth
