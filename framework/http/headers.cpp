/*
 * Answers header lookups by walking the fields in arrival order and comparing names with
 * ASCII-only case folding.
 */
#include "framework/http/headers.h"

#include <algorithm>

namespace fw::http {
namespace {

// Only A to Z change; every other byte, non-ASCII ones included, is returned as it is.
constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  // ranges::equal also compares lengths, so "Content-Type" matches "content-type" but a mere
  // prefix never matches.
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::optional<std::string_view> Headers::find(std::string_view name) const {
  for (const auto& [field_name, value] : fields_) {
    if (equals_ignoring_ascii_case(field_name, name)) {
      // The view points into this Headers' storage and stays valid only while the object lives and
      // its fields are unchanged.
      return std::string_view(value);
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> Headers::find_all(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [field_name, value] : fields_) {
    if (equals_ignoring_ascii_case(field_name, name)) {
      values.emplace_back(value);
    }
  }
  return values;
}

} // namespace fw::http
