#pragma once

#include "src/auth/service/pending_login.h"

#include <expected>
#include <string>
#include <string_view>

namespace zanto::auth {

enum class SignInProvider { Google, Apple };

// The identity_provider value the identity service knows the provider by.
[[nodiscard]] std::string_view identity_provider_name(SignInProvider provider);

// domain + "/oauth2/authorize" with nine form-encoded pairs in this order: client_id,
// response_type=code, identity_provider, redirect_uri, scope="openid email profile", state,
// nonce, code_challenge_method=S256, code_challenge (S256 of the login's verifier). Answers the
// URL as the parser writes it; kInvalidOAuthDomain when domain + path does not parse.
// Thread-safe.
[[nodiscard]] std::expected<std::string, std::string>
build_authorize_url(std::string_view domain, std::string_view client_id,
                    std::string_view redirect_uri, SignInProvider provider,
                    const PendingLogin& login);

} // namespace zanto::auth
