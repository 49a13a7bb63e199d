#pragma once

#include "src/auth/service/auth_service.h"
#include "src/auth/service/auth_tokens.h"
#include "src/auth/service/sign_in_site.h"

#include <string>
#include <string_view>
#include <variant>

namespace zanto::auth {

// A completion that ends with a message for the user.
struct SignInFailure {
  std::string message;
  bool operator==(const SignInFailure&) const = default;
};
// A link that is not this sign-in's callback (or no sign-in is pending): nothing is reported.
struct SignInIgnored {
  bool operator==(const SignInIgnored&) const = default;
};
using SignInCompletion = std::variant<AuthTokens, SignInFailure, SignInIgnored>;

[[nodiscard]] SignInFailure no_refresh_credential_error();

// Completes the sign-in that `link` returns from: under one holding of the session lock it loads
// the pending login, checks the link against it (parse_sign_in_callback, with the time site.now
// gives), removes the pending login unless the link is ignored, and remembers the session
// counter; then, without the lock, exchanges the code and checks the ID token; then gives up with
// kSignInCancelled when the counter moved meanwhile (a begin, cancel or sign-out ran). A token
// answer without a refresh token fails with kNoRefreshCredential.
//
// Thread contract: blocks on the credential store and then on the network (two requests, each
// bounded by the service client's time-out); run it on a worker thread. Any number may run at
// once: only one of them can take a given pending login.
[[nodiscard]] SignInCompletion complete_sign_in(AuthService& service, const SignInSite& site,
                                                std::string_view link);

} // namespace zanto::auth
