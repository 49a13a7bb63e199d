/*
 * Applies the registered-claim checks that a Validation asks for to a payload already parsed as
 * JSON, and stops at the first failure with its kind and text. Required claims are checked first,
 * then "exp" and "nbf" against the caller's clock with leeway, then exact issuer and audience
 * matches. With both time checks Unchecked and no issuer, audience or required claims, any object
 * passes.
 */
#include "framework/jwt/registered_claims.h"

#include <algorithm>
#include <optional>
#include <string>

namespace fw::jwt {
namespace {

std::unexpected<Error> fail(ErrorKind kind, std::string description) {
  return std::unexpected(Error{kind, std::move(description)});
}

// A claim whose value is JSON null counts as absent, so a required claim set to null fails as
// MissingClaim.
bool present(const nlohmann::json& payload, const std::string& name) {
  const auto member = payload.find(name);
  return member != payload.end() && !member->is_null();
}

// nullopt for absent; an error value for a present claim that is not whole seconds.
std::expected<std::optional<std::uint64_t>, Error> seconds_claim(const nlohmann::json& payload,
                                                                 const char* name) {
  const auto member = payload.find(name);
  if (member == payload.end())
    return std::nullopt;
  // Only non-negative integers pass. A negative number, a fraction, a string or a present null is
  // refused here as InvalidClaims rather than treated as missing.
  if (!member->is_number_unsigned())
    return fail(ErrorKind::InvalidClaims, std::string(name) + " is not whole seconds");
  return member->get<std::uint64_t>();
}

// A value that is neither a string nor an array never matches, and neither does an empty array.
// Array entries that are not strings are skipped.
bool audience_matches(const nlohmann::json& aud, const std::string& expected) {
  if (aud.is_string())
    return aud.get_ref<const std::string&>() == expected;
  if (!aud.is_array())
    return false;
  return std::ranges::any_of(aud, [&](const nlohmann::json& entry) {
    return entry.is_string() && entry.get_ref<const std::string&>() == expected;
  });
}

} // namespace

std::expected<void, Error> check_registered_claims(const nlohmann::json& payload,
                                                   const Validation& validation) {
  for (const std::string& name : validation.required_claims)
    if (!present(payload, name))
      return fail(ErrorKind::MissingClaim, "claim " + name + " is missing");

  const auto now = validation.now_unix_seconds;
  const auto leeway = validation.leeway_seconds;
  if (validation.expiry == TimeCheck::Checked) {
    const auto exp = seconds_claim(payload, "exp");
    if (!exp)
      return std::unexpected(exp.error());
    // With expiry checked, a token without "exp" fails. Example: now 1000, exp 990 and leeway 15
    // give a lateness of 10, which is accepted; leeway 5 gives Expired. An exp equal to now
    // passes.
    if (!*exp)
      return fail(ErrorKind::MissingClaim, "claim exp is missing");
    // Written without adding, so that an "exp" near 2^64 cannot wrap round.
    if (now > **exp && now - **exp > leeway)
      return fail(ErrorKind::Expired, "token has expired");
  }
  if (validation.not_before == TimeCheck::Checked) {
    const auto nbf = seconds_claim(payload, "nbf");
    if (!nbf)
      return std::unexpected(nbf.error());
    // An absent "nbf" passes; a present one may lie up to leeway seconds ahead of now.
    if (*nbf && **nbf > now && **nbf - now > leeway)
      return fail(ErrorKind::NotYetValid, "token is not valid yet");
  }
  if (validation.issuer) {
    const auto iss = payload.find("iss");
    // A missing or non-string "iss" fails, and the comparison is exact and case-sensitive.
    if (iss == payload.end() || !iss->is_string() ||
        iss->get_ref<const std::string&>() != *validation.issuer)
      return fail(ErrorKind::IssuerMismatch, "issuer does not match");
  }
  if (validation.audience) {
    const auto aud = payload.find("aud");
    if (aud == payload.end() || !audience_matches(*aud, *validation.audience))
      return fail(ErrorKind::AudienceMismatch, "audience does not match");
  }
  return {};
}

} // namespace fw::jwt
