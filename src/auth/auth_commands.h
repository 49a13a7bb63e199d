#pragma once

// The sign-in commands of the web application. Each runs the trusted-caller guard first; when it
// refuses, its message is the answer and nothing else happens. Success answers JSON null.
//
// Thread contract: the begin, cancel and sign-out bodies block on the credential store (a few
// seconds at most) and the guard file, never on the network, so they run as tasks on the async
// run time's workers; auth_take_result only reads memory and may run anywhere.

#include "framework/core/app.h"
#include "src/auth/outbox/auth_outbox.h"
#include "src/auth/service/auth_service.h"
#include "src/auth/service/authorize_url.h"

namespace zanto {

[[nodiscard]] fw::Result<fw::Json> auth_begin(const fw::CallingWindow& window,
                                              const fw::AppHandle& app,
                                              auth::AuthService& service,
                                              auth::SignInProvider provider);
[[nodiscard]] fw::Result<fw::Json> auth_cancel(const fw::CallingWindow& window,
                                               const fw::AppHandle& app,
                                               auth::AuthService& service);
[[nodiscard]] fw::Result<fw::Json> auth_sign_out(const fw::CallingWindow& window,
                                                 const fw::AppHandle& app,
                                                 auth::AuthService& service);
// The outbox's result in its JSON form, or null.
[[nodiscard]] fw::Result<fw::Json> auth_take_result(const fw::CallingWindow& window,
                                                    AuthOutbox& outbox);

} // namespace zanto
