#pragma once

// The sign-in commands of the web application. Each runs the trusted-caller guard first; when it
// refuses, its message is the answer and nothing else happens. Success answers JSON null.
//
// Thread contract: run in place on the dispatcher's thread; the begin, cancel and sign-out bodies
// block briefly on the credential store and the guard file, never on the network.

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
