// The strict reader for the argument text of a page call: one JSON value, bounded in size and
// depth, refused before anything is parsed into a tree.
#include "framework/core/page_args.h"

#include <gtest/gtest.h>
#include <string>

namespace fw {
namespace {

using namespace std::string_literals;

std::string nested(std::size_t depth, const std::string& open = "[", const std::string& close = "]") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i)
    text += open;
  text += "1";
  for (std::size_t i = 0; i < depth; ++i)
    text += close;
  return text;
}

std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i)
    text += R"({"a":)";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

const std::string kPrefix = "invalid args for command `cmd`: ";

TEST(PageArgs, ReadsOneValueStrictly) {
  const struct {
    std::string text;
    // Empty: accepted.
    std::string refusal;
  } cases[] = {
      {R"({"event":"x","handler":1})", ""},
      {" \t\r\n{}\n ", ""},
      {"[]", ""},
      {"null", ""},
      {R"("text with \"]]]]\" brackets and a \\ backslash")", ""},
      {R"({"s":"\u0000 escaped NUL is fine"})", ""},
      // Text after the value, however it is hidden.
      {"{} x", "not JSON"},
      {"{}{}", "not JSON"},
      {"{}\0junk"s, "not JSON"},
      {"{\"a\":1}\0"s, "not JSON"},
      {"\0{}"s, "not JSON"},
      // A byte-order mark is not JSON text.
      {"\xEF\xBB\xBF{}", "a byte-order mark before the JSON value"},
      {"\xEF\xBB\xBF", "a byte-order mark before the JSON value"},
      {"", "not JSON"},
      {"{", "not JSON"},
      {"{'a':1}", "not JSON"},
      {"[1,]", "not JSON"},
      {"\"\xFF\"", "not JSON"},
      // Depth: the outermost array or object is level 1.
      {nested(256), ""},
      {nested_objects(256), ""},
      {nested(257), "nested deeper than 256 levels"},
      {nested_objects(257), "nested deeper than 256 levels"},
      {R"({"event":)" + nested(100000) + R"(,"handler":1})", "nested deeper than 256 levels"},
      // Brackets inside strings do not count; an escaped quote does not end a string.
      {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", ""},
      // Unbalanced closers cannot lower the count below zero and hide a deep value.
      {std::string(300, ']') + nested(257), "nested deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text);
    auto args = read_page_args(c.text, "cmd");
    if (c.refusal.empty())
      EXPECT_TRUE(args) << args.error().message;
    else
      EXPECT_EQ(args ? "accepted" : args.error().message, kPrefix + c.refusal);
  }
}

TEST(PageArgs, RefusesTextOverTheSizeBound) {
  // A string member that fills the bound exactly is accepted; one byte more is refused.
  const std::string at_bound = "\"" + std::string(kMaxPageArgsBytes - 2, 'x') + "\"";
  ASSERT_EQ(at_bound.size(), kMaxPageArgsBytes);
  EXPECT_TRUE(read_page_args(at_bound, "cmd"));
  auto over = read_page_args(at_bound + " ", "cmd");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, kPrefix + "larger than 4 MiB");
}

} // namespace
} // namespace fw
