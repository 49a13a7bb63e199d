#pragma once

#include <string>
#include <string_view>

namespace fw::crypto {

enum class ErrorKind {
  InvalidCharacter,  // a byte outside the base64url alphabet, padding included
  InvalidLength,     // a base64url text whose length no byte string encodes to
  NonCanonical,      // unused trailing bits are not zero, so another text encodes the same bytes
  RandomUnavailable, // the generator could not deliver; nothing weaker is used instead
};

struct Error {
  ErrorKind kind;
  std::string description; // for logs; not meant to be parsed
};

[[nodiscard]] std::string_view to_string(ErrorKind kind) noexcept;

} // namespace fw::crypto
