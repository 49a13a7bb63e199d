/*
 * Reads a compact JWS header in steps, each with its own error. It splits the token,
 * base64url-decodes the header part and parses it as strict JSON within kTokenJsonLimits. It then
 * takes "alg" and an optional "kid". The payload and signature are split out but never examined.
 */
#include "framework/jwt/header.h"

#include "framework/crypto/base64url.h"
#include "framework/jwt/compact.h"
#include "framework/jwt/limits.h"

namespace fw::jwt {

std::expected<Header, Error> read_header(std::string_view token) {
  const auto parts = split_compact(token);
  if (!parts)
    return std::unexpected(parts.error());
  const auto bytes = crypto::base64url_decode(parts->header);
  if (!bytes)
    return std::unexpected(
        Error{ErrorKind::MalformedToken, "header: " + bytes.error().description});
  // kTokenJsonLimits caps the input at 64 KiB and nesting at depth 32.
  const auto json = strict_json::parse(*bytes, kTokenJsonLimits);
  if (!json)
    return std::unexpected(Error{ErrorKind::MalformedToken, "header: " + json.error()});
  if (!json->is_object())
    return std::unexpected(Error{ErrorKind::MalformedToken, "header is not a JSON object"});

  const auto alg = json->find("alg");
  if (alg == json->end() || !alg->is_string())
    return std::unexpected(Error{ErrorKind::MalformedToken, "header has no \"alg\" string"});
  // The comparison is case-sensitive, so "hs256" ends as UnknownAlgorithm rather than HS256.
  const auto algorithm = algorithm_from_name(alg->get_ref<const std::string&>());
  if (!algorithm)
    return std::unexpected(Error{ErrorKind::UnknownAlgorithm, "header \"alg\" is not known"});

  Header header{.alg = *algorithm, .kid = std::nullopt};
  // A null "kid" names no key, as an absent one does.
  if (const auto kid = json->find("kid"); kid != json->end() && !kid->is_null()) {
    if (!kid->is_string())
      return std::unexpected(Error{ErrorKind::MalformedToken, "header \"kid\" is not a string"});
    header.kid = kid->get<std::string>();
  }
  return header;
}

} // namespace fw::jwt
