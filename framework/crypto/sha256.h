#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 through OpenSSL's EVP interface. Thread-safe.
[[nodiscard]] Sha256Digest sha256(std::string_view bytes);

// The digest as a byte string, for encoders that take one.
[[nodiscard]] std::string digest_bytes(const Sha256Digest& digest);

} // namespace fw::crypto
