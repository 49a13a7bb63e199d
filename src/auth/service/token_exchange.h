#pragma once

#include "src/auth/service/auth_config.h"
#include "src/auth/service/auth_service.h"
#include "src/auth/service/token_response.h"
#include "src/auth/service/unix_clock.h"

#include <expected>
#include <string>
#include <string_view>

namespace zanto::auth {

// The redirect URI registered for the desktop app client; the authorize request names it too.
inline constexpr std::string_view kRedirectUri = "zanto-desktop://auth/callback";

// Exchanges the authorization code at config.domain + "/oauth2/token": a form POST of
// grant_type, client_id, redirect_uri, code and code_verifier, with no header of ours but the
// content type (no client secret). No answer: kSignInCouldNotConnect; a status outside 200-299
// (a redirect included; its body is not read): kSignInNotAccepted; a 2xx body that cannot be read
// in full (cut short, too large, out of time) or is not a token answer: kInvalidTokenResponse.
//
// Thread contract: blocks the calling thread on the network for at most the service client's
// total time-out; call it from a worker thread. Any number may run at once.
[[nodiscard]] std::expected<TokenResponse, std::string> exchange_code(const AuthService& service,
                                                                      const AuthConfig& config,
                                                                      std::string_view code,
                                                                      std::string_view verifier);

// Checks the ID token before any token reaches the web app: its header (compact JWS, RS256, a
// "kid"; no request is made otherwise), then the key set fetched afresh from config.issuer +
// "/.well-known/jwks.json" (no answer or a 4xx/5xx status, whose body is not read:
// kCouldNotVerifySignIn; any other status goes on to its body, and a body that cannot be read in
// full is kInvalidVerificationKeys), the first key with the header's "kid", and verify_id_token
// with config.issuer, config.client_id, `nonce` and the time `now` gives after the key set arrived.
//
// Thread contract: as exchange_code.
[[nodiscard]] std::expected<void, std::string>
check_id_token(const AuthService& service, const AuthConfig& config, std::string_view id_token,
               std::string_view nonce, const UnixClock& now);

} // namespace zanto::auth
