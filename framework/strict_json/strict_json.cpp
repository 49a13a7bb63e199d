/*
 * Parses JSON under size and depth limits and rejects duplicate keys. Cheap byte checks and a flat
 * depth scan run first. Then the library parser runs with a callback that tracks the keys of each
 * open object.
 */
#include "framework/strict_json/strict_json.h"

#include <unordered_set>
#include <vector>

namespace fw::strict_json {

// Only quotes toggle string mode, and a backslash skips the next character, so brackets inside
// strings such as "[[" are ignored. An unmatched closer at depth 0 leaves the count unchanged.
bool nested_deeper_than(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth)
        return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}
std::expected<nlohmann::json, std::string> parse(std::string_view text, const Limits& limits) {
  if (text.size() > limits.max_bytes)
    return std::unexpected("JSON text is too large");
  // The reader would skip a byte-order mark and treat a NUL as the end; JSON allows neither.
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected("JSON text starts with a byte-order mark");
  if (text.find('\0') != std::string_view::npos)
    return std::unexpected("JSON text holds a NUL byte");
  if (nested_deeper_than(text, limits.max_depth))
    return std::unexpected("JSON text is nested too deeply");

  // There is one set for each open object, pushed and popped with object events. So {"a":{"a":1}}
  // passes, while {"a":1,"a":2} sets duplicate.
  std::vector<std::unordered_set<std::string>> keys_of_open_objects;
  bool duplicate = false;
  const nlohmann::json::parser_callback_t track_keys = [&](int, nlohmann::json::parse_event_t event,
                                                           nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      keys_of_open_objects.emplace_back();
    } else if (event == Event::object_end) {
      keys_of_open_objects.pop_back();
    } else if (event == Event::key && !keys_of_open_objects.empty() &&
               !keys_of_open_objects.back().insert(parsed.get<std::string>()).second) {
      duplicate = true;
    }
    // Returning true keeps every value, and a duplicate is only reported after the parse finishes.
    return true;
  };
  nlohmann::json document =
      nlohmann::json::parse(text.begin(), text.end(), track_keys, /*allow_exceptions=*/false);
  if (document.is_discarded())
    return std::unexpected("not valid JSON");
  if (duplicate)
    return std::unexpected("JSON object names a key twice");
  return document;
}

} // namespace fw::strict_json
