#pragma once

#include <string_view>

namespace zanto::auth {

// User-facing answers of the token exchange and the ID-token check, word for word.
inline constexpr std::string_view kInvalidTokenResponse = "Sign-in returned an invalid response";
inline constexpr std::string_view kInvalidToken = "Invalid sign-in token";
inline constexpr std::string_view kInvalidTokenAlgorithm = "Invalid sign-in token algorithm";
inline constexpr std::string_view kTokenKeyMissing = "Sign-in token key is missing";
inline constexpr std::string_view kInvalidVerificationKeys = "Invalid sign-in verification keys";
inline constexpr std::string_view kVerificationKeyNotFound = "Sign-in verification key not found";
inline constexpr std::string_view kInvalidVerificationKey = "Invalid sign-in verification key";
inline constexpr std::string_view kTokenNotVerified = "Sign-in token could not be verified";
inline constexpr std::string_view kTokenDoesNotMatchLogin =
    "Sign-in token did not match this login";
inline constexpr std::string_view kRandomUnavailable = "Secure random numbers are unavailable";

} // namespace zanto::auth
