#include "src/auth/sign_in_task.h"

#include "src/auth/app_sign_in_site.h"
#include "src/auth/outbox/auth_outbox.h"
#include "src/auth/service/complete_sign_in.h"
#include "src/main_window/helpers.h"

namespace zanto {

void sign_in_callback_task(fw::AppHandle app, std::string link) {
  auto& service = app.state<auth::AuthService>();
  const auto completion = auth::complete_sign_in(service, app_sign_in_site(app), link);
  show_main_window(app);
  auto& outbox = app.state<AuthOutbox>();
  if (const auto* tokens = std::get_if<auth::AuthTokens>(&completion)) {
    outbox.put(*tokens);
    (void)app.emit_to("main", kAuthTokensEvent, serialize_auth_tokens(*tokens));
  } else if (const auto* failure = std::get_if<auth::SignInFailure>(&completion)) {
    outbox.put(AuthError{failure->message});
    (void)app.emit_to("main", kAuthErrorEvent, fw::Json(failure->message));
  }
}

} // namespace zanto
