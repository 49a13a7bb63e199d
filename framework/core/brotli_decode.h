#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fw {

// Decompresses one complete Brotli stream (RFC 7932). Empty when the bytes are corrupt,
// truncated or followed by trailing data. Safe from any thread.
[[nodiscard]] std::optional<std::string>
brotli_decompress(std::span<const std::uint8_t> compressed);

} // namespace fw
