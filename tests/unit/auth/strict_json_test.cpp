/*
 * Checks fw::strict_json::parse against a 1024-byte, depth-4 limit. Well-formed texts within the
 * limits pass. Duplicate keys within one object, five levels of nesting, oversize text, a
 * byte-order mark, NUL bytes, trailing content or commas, invalid string bytes and empty input are
 * refused.
 */
#include "framework/strict_json/strict_json.h"

#include <gtest/gtest.h>

namespace fw::strict_json {
namespace {

constexpr Limits kLimits{.max_bytes = 1024, .max_depth = 4};

TEST(StrictJson, ReadsTextsWithinTheLimits) {
  const std::string accepted[] = {
      R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", // a key may repeat in other objects
      R"([[["{[[[[[[[[\"]]]"]]])",                    // brackets inside strings are not nesting
      R"( {"x":"\u00e9"} )",
      "[[[[]]]]",
  };
  for (const auto& text : accepted)
    EXPECT_TRUE(parse(text, kLimits)) << text;
}

TEST(StrictJson, RefusesDuplicatesOversizeDepthAndStrayBytes) {
  const std::string refused[] = {
      R"({"a":1,"a":1})",
      R"({"o":{"a":1,"b":2,"a":3}})",
      R"([{"k":[{"x":1,"x":2}]}])",
      "[[[[[]]]]]",
      "{\"a\":\"" + std::string(1024, 'x') + "\"}",
      "\xEF\xBB\xBF{}",
      std::string("{}\0", 3),
      std::string("{\"a\":\"\0\"}", 9),
      "{} {}",
      "{\"a\":1,}",
      "\"\xff\"",
      "",
  };
  for (const auto& text : refused)
    EXPECT_FALSE(parse(text, kLimits)) << text;
}

} // namespace
} // namespace fw::strict_json
