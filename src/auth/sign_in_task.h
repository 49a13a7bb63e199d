#pragma once

#include "framework/core/app.h"

#include <string>

namespace zanto {

inline constexpr char kAuthTokensEvent[] = "zanto:auth-tokens";
inline constexpr char kAuthErrorEvent[] = "zanto:auth-error";

// Completes the sign-in that `link` returns from, then shows and focuses window "main" (also when
// the link was ignored), puts the result into AuthOutbox and sends "zanto:auth-tokens" (the
// tokens) or "zanto:auth-error" (the message as a JSON string) to window "main". An ignored link
// puts nothing and sends nothing.
//
// Thread contract: blocks on the credential store and the network; run it as a task on the
// async run time (deep-link routing does).
void sign_in_callback_task(fw::AppHandle app, std::string link);

} // namespace zanto
