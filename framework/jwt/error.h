#pragma once

#include <string>
#include <string_view>

namespace fw::jwt {

enum class ErrorKind {
  MalformedToken,      // not three base64url parts joined by ".", too large, or header unreadable
  UnknownAlgorithm,    // the header's "alg" names no algorithm this decoder knows
  AlgorithmNotAllowed, // a known algorithm the settings do not accept, or the key cannot serve
  InvalidKeySet,       // not a JSON Web Key Set, or beyond the size bounds
  InvalidKey,          // a key that cannot become a verification key
  InvalidSignature,    // wrong length or does not verify
  InvalidClaims,       // the payload is not a JSON object or the caller's reader refused it
  MissingClaim,        // a claim the settings require is absent
  Expired,             // "exp" lies before the settings' current time (leeway included)
  NotYetValid,         // "nbf" lies after the settings' current time (leeway included)
  IssuerMismatch,
  AudienceMismatch,
};

struct Error {
  ErrorKind kind;
  std::string description; // for logs; not meant to be parsed or shown as is
};

[[nodiscard]] std::string_view to_string(ErrorKind kind) noexcept;

} // namespace fw::jwt
