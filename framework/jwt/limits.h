#pragma once

#include "framework/strict_json/strict_json.h"

#include <cstddef>

namespace fw::jwt {

// Far above what identity services issue (a few kilobytes of token, a handful of keys), far below
// what would cost noticeable time or memory.
inline constexpr std::size_t kMaxTokenBytes = 64 * 1024;
inline constexpr std::size_t kMaxKeySetBytes = 256 * 1024;
inline constexpr std::size_t kMaxKeysInSet = 100;
inline constexpr strict_json::Limits kTokenJsonLimits{.max_bytes = kMaxTokenBytes, .max_depth = 32};
inline constexpr strict_json::Limits kKeySetJsonLimits{.max_bytes = kMaxKeySetBytes,
                                                       .max_depth = 8};

} // namespace fw::jwt
