#pragma once

#include "framework/core/app.h"

#include <span>
#include <string>

namespace zanto {

inline constexpr char kAuthTokensEvent[] = "zanto:auth-tokens";
inline constexpr char kAuthErrorEvent[] = "zanto:auth-error";

// Completes the sign-in that `links` (callback links, in the order they arrived) return from, as
// if each were handled in turn: the pending login is read once and every link it would ignore
// is dropped at once; each link that it would not ignore is completed (complete_sign_in), its
// result put into AuthOutbox and sent to window "main" as "zanto:auth-tokens" (the tokens) or
// "zanto:auth-error" (the message as a JSON string). When the configuration, the session lock or
// the store fails, the first remaining link reports that failure and the rest are dropped, so a
// flood of links gives one message, not one each. Then window "main" is shown and focused once
// (also when every link was ignored).
//
// Thread contract: blocks on the credential store and the network; run it on the async run time
// (SignInCallbacks does, one batch at a time).
void sign_in_callbacks_task(const fw::AppHandle& app, std::span<const std::string> links);

} // namespace zanto
