#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace fw::updater {

// Parses JSON text that must mean one thing to every reader: no byte-order mark, no NUL, no
// comments, nothing after the value, no object with a key twice, nesting at most `max_depth`.
// The error is a short description for logs.
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_strict_json(std::string_view text,
                                                                           int max_depth);

} // namespace fw::updater
