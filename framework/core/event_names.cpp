#include "framework/core/event_names.h"

#include <algorithm>

namespace fw {

bool valid_event_name(std::string_view name) {
  // Byte-wise ASCII checks, so spaces, dots, quotes and every byte of a multi-byte character fail,
  // as does the empty name.
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

bool reserved_event_name(std::string_view name, std::span<const std::string> program_prefixes) {
  // The prefix test is byte-exact; an empty string among the prefixes reserves every name.
  return name.find("://") != std::string_view::npos ||
         std::ranges::any_of(program_prefixes,
                             [&](const std::string& prefix) { return name.starts_with(prefix); });
}

} // namespace fw
