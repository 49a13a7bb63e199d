#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zanto::auth {

// Typed reads of one member of a JSON object; the error names the member.
[[nodiscard]] std::expected<std::string, std::string> required_string(const nlohmann::json& object,
                                                                      const char* name);
// A non-negative integer within 64 bits; nlohmann reads a negative, fractional or larger number
// as another kind of number, so those are refused.
[[nodiscard]] std::expected<std::uint64_t, std::string>
required_unsigned(const nlohmann::json& object, const char* name);
// Absent and null both give nullopt.
[[nodiscard]] std::expected<std::optional<std::string>, std::string>
optional_string(const nlohmann::json& object, const char* name);

} // namespace zanto::auth
