#pragma once

#include "framework/core/error.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace fw::embed {

// Compresses at the highest quality (11): assets are compressed once, at build time.
[[nodiscard]] Result<std::vector<std::uint8_t>> brotli_compress(std::string_view bytes);

} // namespace fw::embed
