/*
 * Drives a batch of sign-in callback links to completion. screen_callbacks skips the links the
 * pending login would ignore, and each chosen link is verified and finished. Every result is both
 * stored in AuthOutbox, which auth_take_result reads, and emitted to the main window.
 */
#include "src/auth/sign_in_task.h"

#include "src/auth/app_sign_in_site.h"
#include "src/auth/outbox/auth_outbox.h"
#include "src/auth/service/complete_sign_in.h"
#include "src/base/window_names.h"
#include "src/main_window/helpers.h"

namespace zanto {
namespace {

void deliver(const fw::AppHandle& app, const auth::SignInCompletion& completion) {
  auto& outbox = app.state<AuthOutbox>();
  if (const auto* tokens = std::get_if<auth::AuthTokens>(&completion)) {
    outbox.put(*tokens);
    (void)app.emit_to(kMainWindow, kAuthTokensEvent, serialize_auth_tokens(*tokens));
  } else if (const auto* failure = std::get_if<auth::SignInFailure>(&completion)) {
    outbox.put(AuthError{failure->message});
    (void)app.emit_to(kMainWindow, kAuthErrorEvent, fw::Json(failure->message));
  }
}

// Window "main" comes forward before the result is sent, so the page that gets it is in view.
// A verified sign-in is handed on under the session lock (finish_sign_in), which showing the
// window must not wait inside.
void complete_and_report(const fw::AppHandle& app, auth::AuthService& service,
                         const auth::SignInSite& site, std::string_view link) {
  auto verified = auth::verify_sign_in(service, site, link);
  show_main_window(app);
  if (const auto* ended = std::get_if<auth::SignInCompletion>(&verified)) {
    deliver(app, *ended);
    return;
  }
  // Anything that is not a completion is a VerifiedSignIn; finish_sign_in reports its end through
  // the callback, which delivers the same way as the early return above.
  auth::finish_sign_in(service, std::get<auth::VerifiedSignIn>(verified),
                       [&](const auth::SignInCompletion& end) { deliver(app, end); });
}

} // namespace

void sign_in_callbacks_task(const fw::AppHandle& app, std::span<const std::string> links) {
  auto& service = app.state<auth::AuthService>();
  const auto site = app_sign_in_site(app);
  while (!links.empty()) {
    // Screens the remaining links against the pending login in one pass and gives back the offset
    // of the next link to complete.
    const auto screen = auth::screen_callbacks(service, site, links);
    if (std::holds_alternative<auth::NoCallbackToComplete>(screen))
      break;
    if (std::holds_alternative<auth::CallbackScreenFailed>(screen)) {
      // The failure is reported once, through the front link, and the batch ends here;
      // complete_and_report has already shown the window, so the final show below is not needed.
      complete_and_report(app, service, site, links.front());
      return;
    }
    // Example: with five links and index 2, links 0 and 1 are dropped, link 2 is completed, and
    // screening resumes at the old link 3.
    links = links.subspan(std::get<auth::CallbackToComplete>(screen).index);
    complete_and_report(app, service, site, links.front());
    links = links.subspan(1);
  }
  show_main_window(app);
}

} // namespace zanto
