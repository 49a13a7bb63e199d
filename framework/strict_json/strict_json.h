#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace fw::strict_json {

struct Limits {
  std::size_t max_bytes;
  std::size_t max_depth; // nesting of arrays and objects; a top-level object is depth 1
};

// Reads one JSON text (RFC 8259) and nothing after it but white space. Refuses, with a short
// description, a text larger or deeper than `limits`, a key that occurs twice in one object (the
// plain reader would keep the last one silently), a byte-order mark and a NUL byte. Thread-safe.
[[nodiscard]] std::expected<nlohmann::json, std::string> parse(std::string_view text,
                                                               const Limits& limits);

// Whether arrays and objects nest deeper than `max_depth` anywhere in `text`, counting only
// brackets outside strings. One flat pass that stops early, so it is safe on hostile input of any
// depth and can run before any parser builds a tree.
[[nodiscard]] bool nested_deeper_than(std::string_view text, std::size_t max_depth);

} // namespace fw::strict_json
