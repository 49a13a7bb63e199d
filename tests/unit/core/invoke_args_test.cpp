/*
 * Tests the typed argument readers for a command invocation. Each test builds an Invocation
 * holding only a command name and JSON arguments, then reads a single key with the string, u32,
 * number, bool or optional-string reader. The checks cover missing keys, which JSON types each
 * reader accepts, the exact error text, and how null and absence are treated for an optional
 * string.
 */
#include "framework/core/invoke.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// Only command and args are set; every other field of the Invocation keeps its default.
Invocation call_with(const std::string& command, Json args) {
  Invocation call;
  call.command = command;
  call.args = std::move(args);
  return call;
}

// Empty text stands for success, so a read that passes compares equal to an empty string.
std::string error_of(const auto& result) {
  return result ? "" : result.error().message;
}

TEST(ArgumentReaders, MissingKeyNamesTheKeyAndTheCommand) {
  auto call = call_with("notify", Json::object());
  EXPECT_EQ(error_of(read_string_arg(call, "title")),
            "invalid args `title` for command `notify`: command notify missing required key title");
  // Arguments that are not an object carry no keys.
  auto raw = call_with("notify", Json("raw bytes"));
  EXPECT_EQ(error_of(read_string_arg(raw, "title")),
            "invalid args `title` for command `notify`: command notify missing required key title");
}

TEST(ArgumentReaders, AcceptOnlyTheirOwnJsonTypes) {
  struct Case {
    Json value;
    bool string_ok, u32_ok, number_ok, bool_ok;
  };
  // For u32, 4294967295 (2^32 - 1) is accepted and 4294967296 is refused. The number reader takes
  // every numeric value, including -1 and 2.5. 88.0 is refused as u32 even though it is whole, and
  // the string "true" is not a boolean.
  const std::vector<Case> cases = {
      {Json("text"), true, false, false, false},     {Json(0), false, true, true, false},
      {Json(4294967295u), false, true, true, false}, {Json(4294967296u), false, false, true, false},
      {Json(-1), false, false, true, false},         {Json(2.5), false, false, true, false},
      {Json(88.0), false, false, true, false},       {Json(true), false, false, false, true},
      {Json(nullptr), false, false, false, false},   {Json::array(), false, false, false, false},
      {Json("true"), true, false, false, false},
  };
  for (const auto& c : cases) {
    auto call = call_with("cmd", {{"k", c.value}});
    EXPECT_EQ(read_string_arg(call, "k").has_value(), c.string_ok) << c.value;
    EXPECT_EQ(read_u32_arg(call, "k").has_value(), c.u32_ok) << c.value;
    EXPECT_EQ(read_number_arg(call, "k").has_value(), c.number_ok) << c.value;
    EXPECT_EQ(read_bool_arg(call, "k").has_value(), c.bool_ok) << c.value;
  }
}

// The text names the key and the command, then says whether the type was wrong or only the value:
// -1 is an integer out of range, while 2.5 is the wrong type.
TEST(ArgumentReaders, MismatchTextsBeginWithInvalidArgsAndDescribeTheValue) {
  EXPECT_EQ(error_of(read_u32_arg(call_with("set_badge", {{"count", -1}}), "count")),
            "invalid args `count` for command `set_badge`: invalid value: integer `-1`, "
            "expected u32");
  EXPECT_EQ(error_of(read_u32_arg(call_with("set_badge", {{"count", 2.5}}), "count")),
            "invalid args `count` for command `set_badge`: invalid type: floating point `2.5`, "
            "expected u32");
  EXPECT_EQ(error_of(read_bool_arg(call_with("set_keep_in_background", {{"enabled", "true"}}),
                                   "enabled")),
            "invalid args `enabled` for command `set_keep_in_background`: invalid type: string "
            "\"true\", expected a boolean");
}

TEST(ArgumentReaders, OptionalStringTreatsNullAndAbsenceAlike) {
  // The outer dereference requires a successful read. The inner optional is empty both for an
  // absent key and for a null value.
  EXPECT_EQ(*read_optional_string_arg(call_with("set_badge", Json::object()), "workspace"),
            std::nullopt);
  EXPECT_EQ(
      *read_optional_string_arg(call_with("set_badge", {{"workspace", nullptr}}), "workspace"),
      std::nullopt);
  EXPECT_EQ(*read_optional_string_arg(call_with("set_badge", {{"workspace", "Acme"}}), "workspace"),
            "Acme");
  // A present value that is not a string is an error, not an empty optional.
  EXPECT_FALSE(read_optional_string_arg(call_with("set_badge", {{"workspace", 3}}), "workspace"));
}

} // namespace
} // namespace fw
