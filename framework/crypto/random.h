#pragma once

#include "framework/crypto/error.h"

#include <cstddef>
#include <expected>
#include <string>

namespace fw::crypto {

// The most random_bytes hands out in one call.
inline constexpr std::size_t kMaxRandomBytes = 1024;

// `count` bytes from OpenSSL's generator, which keeps a generator per thread seeded from the
// operating system (getrandom on Linux). When it cannot deliver, the answer is an error of kind
// RandomUnavailable; there is no weaker fallback. Thread-safe.
[[nodiscard]] std::expected<std::string, Error> random_bytes(std::size_t count);

} // namespace fw::crypto
