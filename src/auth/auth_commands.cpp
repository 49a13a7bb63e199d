/*
 * Implements the sign-in commands. Each command checks the caller first, then either forwards to
 * the sign-in operations with a freshly built site or takes the outbox result. It answers with an
 * error message, JSON null, or the serialized result.
 */
#include "src/auth/auth_commands.h"

#include "src/auth/app_sign_in_site.h"
#include "src/auth/service/sign_in_operations.h"
#include "src/base/caller_guards.h"

namespace zanto {
namespace {

// Maps the operations' void success to JSON null and their error string to fw::fail.
fw::Result<fw::Json> answer(const std::expected<void, std::string>& done) {
  if (!done)
    return fw::fail(done.error());
  return fw::Json(nullptr);
}

} // namespace

fw::Result<fw::Json> auth_begin(const fw::CallingWindow& window, const fw::AppHandle& app,
                                auth::AuthService& service, auth::SignInProvider provider) {
  // The guard runs before anything else, so a refused caller never touches the service.
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  // The site is rebuilt on every call, so it sees whatever guards folder has been stored by then.
  return answer(auth::begin_sign_in(service, app_sign_in_site(app), provider));
}

fw::Result<fw::Json> auth_cancel(const fw::CallingWindow& window, const fw::AppHandle& app,
                                 auth::AuthService& service) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  return answer(auth::cancel_sign_in(service, app_sign_in_site(app)));
}

fw::Result<fw::Json> auth_sign_out(const fw::CallingWindow& window, const fw::AppHandle& app,
                                   auth::AuthService& service) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  return answer(auth::sign_out(service, app_sign_in_site(app)));
}

fw::Result<fw::Json> auth_take_result(const fw::CallingWindow& window, AuthOutbox& outbox) {
  if (auto trusted = ensure_trusted_caller(window); !trusted)
    return std::unexpected(trusted.error());
  // take empties the slot, so a second call answers null. An expired result also gives null.
  const auto result = outbox.take();
  return result ? serialize_auth_result(*result) : fw::Json(nullptr);
}

} // namespace zanto
