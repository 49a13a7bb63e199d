/*
 * Gives each ErrorKind a fixed, hyphenated lower-case name for logs.
 */
#include "framework/jwt/error.h"

namespace fw::jwt {

std::string_view to_string(ErrorKind kind) noexcept {
  // Every kind has a case and there is no default, so each enumerator maps to its own name.
  switch (kind) {
  case ErrorKind::MalformedToken:
    return "malformed-token";
  case ErrorKind::UnknownAlgorithm:
    return "unknown-algorithm";
  case ErrorKind::AlgorithmNotAllowed:
    return "algorithm-not-allowed";
  case ErrorKind::InvalidKeySet:
    return "invalid-key-set";
  case ErrorKind::InvalidKey:
    return "invalid-key";
  case ErrorKind::InvalidSignature:
    return "invalid-signature";
  case ErrorKind::InvalidClaims:
    return "invalid-claims";
  case ErrorKind::MissingClaim:
    return "missing-claim";
  case ErrorKind::Expired:
    return "expired";
  case ErrorKind::NotYetValid:
    return "not-yet-valid";
  case ErrorKind::IssuerMismatch:
    return "issuer-mismatch";
  case ErrorKind::AudienceMismatch:
    return "audience-mismatch";
  }
  // Reached only for a value outside the enumeration, which is reported as malformed-token.
  return "malformed-token";
}

} // namespace fw::jwt
