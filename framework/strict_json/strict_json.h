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

} // namespace fw::strict_json
