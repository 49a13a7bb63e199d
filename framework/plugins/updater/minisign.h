#pragma once

#include "framework/plugins/updater/error.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace fw::updater {

// Thread contract: every function here is pure and may run on any thread at once.

using MinisignKeyId = std::array<std::uint8_t, 8>;

// An Ed25519 minisign public key.
struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm {
  Legacy,    // "Ed": the signature covers the message itself
  Prehashed, // "ED": the signature covers the BLAKE2b-512 hash of the message
};

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment; // the text after "trusted comment: "
  // Covers `signature` followed by `trusted_comment`, so the comment cannot be swapped.
  std::array<std::uint8_t, 64> global_signature{};
};

// The base64 key line of a public-key file: "Ed", the key id and the key (42 bytes).
[[nodiscard]] std::expected<MinisignPublicKey, Error> read_public_key_line(std::string_view line);
// A public-key file: an untrusted-comment line, then the key line.
[[nodiscard]] std::expected<MinisignPublicKey, Error> read_public_key_file(std::string_view text);
// The base64 text of a public-key file, as configured for the updater.
[[nodiscard]] std::expected<MinisignPublicKey, Error>
decode_public_key(std::string_view base64_file);

// A signature file: untrusted-comment line, signature line, trusted-comment line, global
// signature line. Nothing else is accepted.
[[nodiscard]] std::expected<MinisignSignature, Error>
read_signature_file(std::string_view text);
// The base64 text of a signature file, as a manifest carries it.
[[nodiscard]] std::expected<MinisignSignature, Error>
decode_signature(std::string_view base64_file);

// Checks the key id, the signature over `message` in the signature's own form, and the global
// signature over the signature and the trusted comment.
[[nodiscard]] std::expected<void, Error> verify_minisign(const MinisignPublicKey& key,
                                                         const MinisignSignature& signature,
                                                         std::string_view message);

} // namespace fw::updater
