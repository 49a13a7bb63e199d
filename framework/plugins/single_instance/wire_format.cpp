/*
 * Encodes and decodes the hand-over message: a 4-byte big-endian length followed by a JSON body
 * holding the arguments and the working directory.
 */
#include "framework/plugins/single_instance/wire_format.h"

#include <nlohmann/json.hpp>

namespace fw::single_instance {

std::string encode_request(const LaunchRequest& request) {
  nlohmann::json body{{"args", request.args}, {"cwd", request.cwd}};
  // Compact JSON, with non-ASCII kept as UTF-8 rather than escaped, and invalid UTF-8 replaced
  // instead of throwing.
  const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto length = static_cast<std::uint32_t>(text.size());

  std::string message;
  message.reserve(kLengthPrefixBytes + text.size());
  // Most significant byte first: a length of 300 gives 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8)
    message.push_back(static_cast<char>((length >> shift) & 0xFF));
  message += text;
  return message;
}

std::uint32_t decode_length(const std::array<char, kLengthPrefixBytes>& prefix) {
  std::uint32_t length = 0;
  for (char byte : prefix)
    length = (length << 8) | static_cast<unsigned char>(byte);
  return length;
}

std::optional<LaunchRequest> decode_request(std::string_view body) {
  // Without exceptions, text that does not parse yields a discarded value, which is not an object
  // and so gives nullopt.
  const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object())
    return std::nullopt;
  const auto args = json.find("args");
  const auto cwd = json.find("cwd");
  if (args == json.end() || !args->is_array() || cwd == json.end() || !cwd->is_string())
    return std::nullopt;

  LaunchRequest request;
  request.cwd = cwd->get<std::string>();
  // A single non-string argument rejects the whole request.
  for (const auto& arg : *args) {
    if (!arg.is_string())
      return std::nullopt;
    request.args.push_back(arg.get<std::string>());
  }
  return request;
}

} // namespace fw::single_instance
