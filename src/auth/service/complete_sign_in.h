#pragma once

#include "src/auth/service/auth_service.h"
#include "src/auth/service/auth_tokens.h"
#include "src/auth/service/sign_in_site.h"
#include "src/auth/service/token_response.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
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

// A sign-in whose code was exchanged and whose ID token passed the checks, not yet handed on.
struct VerifiedSignIn {
  TokenResponse tokens;
  std::uint64_t session_at_start = 0; // the session counter when the pending login was taken
};

// Completes the sign-in that `link` returns from, up to its last step: under one holding of the
// session lock it loads the pending login, checks the link against it (parse_sign_in_callback,
// with the time site.now gives), removes the pending login unless the link is ignored, and
// remembers the session counter; then, without the lock, exchanges the code and checks the ID
// token. Answers the completion's end when it ends before that, else the verified sign-in.
//
// Thread contract: blocks on the credential store and then on the network (two requests, each
// bounded by the service client's time-out); run it on a worker thread. Any number may run at
// once: only one of them can take a given pending login.
[[nodiscard]] std::variant<VerifiedSignIn, SignInCompletion>
verify_sign_in(AuthService& service, const SignInSite& site, std::string_view link);

// The last step: takes the session lock and, still holding it, hands `deliver` the end:
// kSignInCancelled when the counter moved since the pending login was taken (a begin, cancel or
// sign-out ran), kNoRefreshCredential for a token answer without a refresh token, else the tokens.
// A broken lock hands on kSessionUnavailable without the lock.
//
// Thread contract: `deliver` runs on the calling thread under the session lock: it must not
// block on anything that may wait for that lock (posting to the main thread is fine).
void finish_sign_in(AuthService& service, const VerifiedSignIn& verified,
                    const std::function<void(const SignInCompletion&)>& deliver);

// verify_sign_in and finish_sign_in in one, for callers that hand the end on themselves.
[[nodiscard]] SignInCompletion complete_sign_in(AuthService& service, const SignInSite& site,
                                                std::string_view link);

// What the pending login, read once, makes of a run of callback links, so that a flood of links
// costs one credential-store read rather than one each.
struct NoCallbackToComplete {}; // complete_sign_in would ignore every one of them
struct CallbackToComplete {     // the first link complete_sign_in would act on
  std::size_t index = 0;
};
struct CallbackScreenFailed {}; // the configuration, the lock or the store failed: the first link
                                // would fail the same way
using CallbackScreen = std::variant<NoCallbackToComplete, CallbackToComplete, CallbackScreenFailed>;

// Reads the pending login under the session lock, releases the lock and checks the links against
// it in order (parse_sign_in_callback at the time site.now gives). The answer only picks a link:
// complete_sign_in then checks it again against the pending login as it is by then. A link that
// arrived before the read cannot match a pending login saved after it (its state is drawn anew),
// so a link screened out here is one complete_sign_in would have ignored.
//
// Thread contract: blocks on one credential-store read under the session lock; any thread.
[[nodiscard]] CallbackScreen screen_callbacks(AuthService& service, const SignInSite& site,
                                              std::span<const std::string> links);

} // namespace zanto::auth
