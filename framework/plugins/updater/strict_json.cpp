#include "framework/plugins/updater/strict_json.h"

#include <set>
#include <vector>

namespace fw::updater {
namespace {

// Checked before parsing so that the parser never recurses deeper than the bound.
bool nesting_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > max_depth) {
        return false;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

} // namespace

std::expected<nlohmann::json, std::string> parse_strict_json(std::string_view text,
                                                             int max_depth) {
  // The reader would skip a byte-order mark, and stop at a NUL as if the text ended there.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected("starts with a byte-order mark");
  }
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected("contains a NUL byte");
  }
  if (!nesting_within(text, max_depth)) {
    return std::unexpected("nested deeper than " + std::to_string(max_depth));
  }
  // The reader keeps the last of duplicate keys; two readers could disagree on such a text.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  const nlohmann::json::parser_callback_t track_keys =
      [&](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
          open_objects.emplace_back();
        } else if (event == Event::object_end && !open_objects.empty()) {
          open_objects.pop_back();
        } else if (event == Event::key && !open_objects.empty() && parsed.is_string()) {
          duplicate |= !open_objects.back().insert(parsed.get<std::string>()).second;
        }
        return true;
      };
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), track_keys,
                                               /*allow_exceptions=*/false,
                                               /*ignore_comments=*/false);
  if (value.is_discarded()) {
    return std::unexpected("not valid JSON");
  }
  if (duplicate) {
    return std::unexpected("an object has the same key twice");
  }
  return value;
}

} // namespace fw::updater
