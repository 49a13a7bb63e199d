/*
 * Gives each crypto ErrorKind a fixed lowercase, hyphenated name; a value outside the enumeration
 * falls past the switch and gets the InvalidCharacter name.
 */
#include "framework/crypto/error.h"

namespace fw::crypto {

std::string_view to_string(ErrorKind kind) noexcept {
  switch (kind) {
  case ErrorKind::InvalidCharacter:
    return "invalid-character";
  case ErrorKind::InvalidLength:
    return "invalid-length";
  case ErrorKind::NonCanonical:
    return "non-canonical";
  case ErrorKind::RandomUnavailable:
    return "random-unavailable";
  }
  return "invalid-character";
}

} // namespace fw::crypto
