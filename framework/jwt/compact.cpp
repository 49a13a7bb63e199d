/*
 * Splits a compact JWS at its two dots into views over the caller's token, without decoding
 * anything.
 */
#include "framework/jwt/compact.h"

#include "framework/jwt/limits.h"

namespace fw::jwt {

std::expected<CompactParts, Error> split_compact(std::string_view token) {
  if (token.size() > kMaxTokenBytes)
    return std::unexpected(Error{ErrorKind::MalformedToken, "token is too large"});
  const auto first = token.find('.');
  // npos carries through when there is no first dot, so the next check rejects zero dots as well
  // as one or three.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return std::unexpected(Error{ErrorKind::MalformedToken, "token is not three parts"});
  // For "a.b.c", first is 1 and second is 3: header "a", payload "b", signature "c", signing_input
  // "a.b".
  CompactParts parts{
      .header = token.substr(0, first),
      .payload = token.substr(first + 1, second - first - 1),
      .signature = token.substr(second + 1),
      .signing_input = token.substr(0, second),
  };
  if (parts.header.empty() || parts.payload.empty())
    return std::unexpected(Error{ErrorKind::MalformedToken, "token has an empty part"});
  return parts;
}

} // namespace fw::jwt
