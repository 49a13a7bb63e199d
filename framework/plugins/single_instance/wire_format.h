#pragma once

// The hand-over message between two launches of the same program: a 4-byte big-endian length,
// then that many bytes of UTF-8 JSON {"args": [...], "cwd": "..."}. The receiver answers with
// one acknowledgement byte once it has taken the request.
// Thread contract: pure functions, safe from any thread.

#include "framework/plugins/single_instance/launch_request.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::single_instance {

inline constexpr char kAcknowledgement = 0x06;
inline constexpr std::size_t kLengthPrefixBytes = 4;
// Bounds what the running instance reads from one connection.
inline constexpr std::uint32_t kMaxMessageBytes = 1u << 20;

// The whole message, length prefix included. Arguments that are not valid UTF-8 have their
// invalid bytes replaced by U+FFFD, since JSON text cannot carry them.
[[nodiscard]] std::string encode_request(const LaunchRequest& request);

[[nodiscard]] std::uint32_t decode_length(const std::array<char, kLengthPrefixBytes>& prefix);

// The request in a message body; nullopt for anything that is not exactly the expected shape.
[[nodiscard]] std::optional<LaunchRequest> decode_request(std::string_view body);

} // namespace fw::single_instance
