/*
 * Runs the verification pipeline for compact JWS tokens and returns the payload bytes only after
 * the header, the algorithm allow-list, the signature and the registered claims all pass. Each
 * step's first error is returned either unchanged or rewrapped with a kind and a prefix naming the
 * token part.
 */
#include "framework/jwt/verify.h"

#include "framework/crypto/base64url.h"
#include "framework/jwt/compact.h"
#include "framework/jwt/header.h"
#include "framework/jwt/limits.h"
#include "framework/jwt/registered_claims.h"
#include "framework/jwt/signature.h"

#include <algorithm>

namespace fw::jwt {

std::expected<std::string, Error>
verified_payload(std::string_view token, const VerificationKey& key, const Validation& validation) {
  const auto header = read_header(token);
  if (!header)
    return std::unexpected(header.error());
  // An empty algorithms list refuses every token. This test uses the header's own "alg" before any
  // key work.
  if (std::ranges::find(validation.algorithms, header->alg) == validation.algorithms.end())
    return std::unexpected(Error{ErrorKind::AlgorithmNotAllowed, "algorithm is not accepted"});

  const auto parts = split_compact(token);
  if (!parts)
    return std::unexpected(parts.error());
  const auto signature = crypto::base64url_decode(parts->signature);
  if (!signature)
    return std::unexpected(
        Error{ErrorKind::MalformedToken, "signature: " + signature.error().description});
  if (auto verified = verify_signature(header->alg, key, parts->signing_input, *signature);
      !verified)
    return std::unexpected(verified.error());

  // The payload is decoded and parsed only after the signature holds, so unauthenticated bytes
  // never reach the JSON parser.
  auto payload = crypto::base64url_decode(parts->payload);
  if (!payload)
    return std::unexpected(
        Error{ErrorKind::MalformedToken, "payload: " + payload.error().description});
  const auto json = strict_json::parse(*payload, kTokenJsonLimits);
  if (!json)
    return std::unexpected(Error{ErrorKind::InvalidClaims, "payload: " + json.error()});
  // Arrays, strings and numbers parse as JSON but are refused here, because the claim checks look
  // members up by name.
  if (!json->is_object())
    return std::unexpected(Error{ErrorKind::InvalidClaims, "payload is not a JSON object"});
  if (auto checked = check_registered_claims(*json, validation); !checked)
    return std::unexpected(checked.error());
  // The decoded bytes themselves are returned, not a re-serialised form of the JSON, so readers
  // see exactly what was signed.
  return std::move(*payload);
}

} // namespace fw::jwt
