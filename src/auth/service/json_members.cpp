/*
 * Reads one named member of a parsed JSON object as a string, an unsigned 64-bit integer or an
 * optional string. Each answers either the value or a message that starts with the member's name.
 */
#include "src/auth/service/json_members.h"

namespace zanto::auth {

std::expected<std::string, std::string> required_string(const nlohmann::json& object,
                                                        const char* name) {
  const auto member = object.find(name);
  // find answers end() for an absent key, so a missing member and one of another JSON type share
  // one message, and get is never reached for a wrong type.
  if (member == object.end() || !member->is_string())
    return std::unexpected(std::string(name) + " is missing or not a string");
  return member->get<std::string>();
}

std::expected<std::uint64_t, std::string> required_unsigned(const nlohmann::json& object,
                                                            const char* name) {
  const auto member = object.find(name);
  if (member == object.end() || !member->is_number_unsigned())
    return std::unexpected(std::string(name) + " is missing or not a whole number");
  return member->get<std::uint64_t>();
}

std::expected<std::optional<std::string>, std::string> optional_string(const nlohmann::json& object,
                                                                       const char* name) {
  const auto member = object.find(name);
  // An explicit null counts as absent, so {"x": null} and {} both give nullopt, while {"x": 5} is
  // an error.
  if (member == object.end() || member->is_null())
    return std::nullopt;
  if (!member->is_string())
    return std::unexpected(std::string(name) + " is not a string");
  return member->get<std::string>();
}

} // namespace zanto::auth
