#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zanto::auth {

// Typed reads of one member of a JSON object; the error names the member.
[[nodiscard]] std::expected<std::string, std::string> required_string(const nlohmann::json& object,
                                                                      const char* name);
// Absent and null both give nullopt.
[[nodiscard]] std::expected<std::optional<std::string>, std::string>
optional_string(const nlohmann::json& object, const char* name);

} // namespace zanto::auth
