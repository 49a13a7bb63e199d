#pragma once

// The top-level members of a JSON text that is one object, checked against the JSON grammar but
// with member values left unconverted: numbers of any size and escapes of any code point (a lone
// surrogate included) are valid JSON even where a converting reader would refuse them.
//
// Thread contract: pure functions, safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zanto {

struct JsonMember {
  // The key with its escapes resolved; a lone surrogate escape reads as U+FFFD.
  std::string key;
  // The value's text exactly as written, without the white space around it.
  std::string_view value_text;
};

// The members of `text` in the order written (repeated keys kept), when `text` is well-formed
// UTF-8 holding exactly one JSON object with only JSON white space around it; nullopt otherwise.
// Nesting of any depth is scanned without recursion.
[[nodiscard]] std::optional<std::vector<JsonMember>> json_object_members(std::string_view text);

} // namespace zanto
