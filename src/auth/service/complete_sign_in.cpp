/*
 * Completes a sign-in from its callback link in stages around the network. take_pending_login,
 * under one holding of the session lock, consumes the pending login and records the session
 * counter. verify_sign_in then exchanges the code and checks the ID token without the lock.
 * finish_sign_in retakes the lock and hands on the tokens only if the counter has not moved.
 * screen_callbacks reads the pending login once to pick which of many links is worth completing.
 */
#include "src/auth/service/complete_sign_in.h"

#include "src/auth/service/sign_in_callback.h"
#include "src/auth/service/messages.h"
#include "src/auth/service/token_exchange.h"

#include <optional>

namespace zanto::auth {
namespace {

SignInCompletion failure(std::string message) {
  return SignInFailure{std::move(message)};
}

bool ignored(const std::expected<std::string, AuthCallbackError>& checked) {
  // Only a CallbackInvalid error counts as ignored; any other callback error is acted on,
  // consuming the pending login and ending in a failure.
  return !checked && std::holds_alternative<CallbackInvalid>(checked.error());
}

// What the first holding of the session lock hands on to the network steps.
struct TakenLogin {
  std::string code;
  PendingLogin login;
  // The counter as read under the same holding that removed the pending login.
  std::uint64_t session = 0;
};

// Loads, checks and removes the pending login under one holding of the lock. Answers what the
// network steps need, or the completion's end.
std::variant<TakenLogin, SignInCompletion> take_pending_login(AuthService& service,
                                                              const SignInSite& site,
                                                              std::string_view service_name,
                                                              std::string_view link) {
  auto session = service.lock_session();
  if (!session)
    return failure(session.error());
  const PendingLoginStore store = site.store();
  auto pending = store.load(service_name, kPendingLoginEntry);
  if (!pending)
    return failure(pending.error());
  // No pending login is stored, so the link belongs to no sign-in in progress.
  if (!*pending)
    return SignInIgnored{};
  auto code = parse_sign_in_callback(link, **pending, site.now());
  // An ignored link returns before the removal, so a stray link leaves the pending login in place
  // for the real callback.
  if (ignored(code))
    return SignInIgnored{};
  // Removal comes before the code check, so a callback carrying an error still consumes the
  // pending login and cannot be completed again against it.
  if (auto removed = store.remove(service_name, kPendingLoginEntry); !removed)
    return failure(removed.error());
  if (!code)
    return failure(callback_error_message(code.error()));
  // The lock is released when session goes out of scope on return, so the network steps that
  // follow run without it.
  return TakenLogin{std::move(*code), std::move(**pending), (*session)->value()};
}

} // namespace

SignInFailure no_refresh_credential_error() {
  return {std::string(kNoRefreshCredential)};
}

std::variant<VerifiedSignIn, SignInCompletion> verify_sign_in(AuthService& service,
                                                              const SignInSite& site,
                                                              std::string_view link) {
  const auto config = site.load_config();
  if (!config)
    return failure(config.error());
  const std::string service_name = credential_service(site.app_identifier, config->client_id);

  auto taken = take_pending_login(service, site, service_name, link);
  if (auto* ended = std::get_if<SignInCompletion>(&taken))
    return std::move(*ended);
  const auto& [code, login, session_at_start] = std::get<TakenLogin>(taken);

  auto tokens = exchange_code(service, *config, code, login.verifier);
  if (!tokens)
    return failure(tokens.error());
  // The nonce saved with the pending login is passed along for the ID token check.
  if (auto checked = check_id_token(service, *config, tokens->id_token, login.nonce, site.now);
      !checked)
    return failure(checked.error());
  return VerifiedSignIn{std::move(*tokens), session_at_start};
}

void finish_sign_in(AuthService& service, const VerifiedSignIn& verified,
                    const std::function<void(const SignInCompletion&)>& deliver) {
  // Once the lock is held, the counter is compared before the refresh token is looked at, so a
  // sign-in cancelled meanwhile reports kSignInCancelled even when its answer also lacks a refresh
  // token.
  auto session = service.lock_session();
  if (!session) {
    deliver(failure(session.error()));
    return;
  }
  // Handed on while the lock is still held: a begin, cancel or sign-out waits for it, so no
  // result of this sign-in can arrive after one of them has answered.
  if ((*session)->value() != verified.session_at_start)
    deliver(failure(std::string(kSignInCancelled)));
  else if (!verified.tokens.refresh_token)
    deliver(no_refresh_credential_error());
  else
    deliver(AuthTokens{verified.tokens.id_token, verified.tokens.access_token,
                       *verified.tokens.refresh_token});
}

SignInCompletion complete_sign_in(AuthService& service, const SignInSite& site,
                                  std::string_view link) {
  auto verified = verify_sign_in(service, site, link);
  if (auto* ended = std::get_if<SignInCompletion>(&verified))
    return std::move(*ended);
  // finish_sign_in calls deliver on every path, so this initial value is always overwritten;
  // capturing by reference holds because deliver runs before finish_sign_in returns.
  SignInCompletion completion = SignInIgnored{};
  finish_sign_in(service, std::get<VerifiedSignIn>(verified),
                 [&](const SignInCompletion& end) { completion = end; });
  return completion;
}

CallbackScreen screen_callbacks(AuthService& service, const SignInSite& site,
                                std::span<const std::string> links) {
  // With no links there is no configuration load or store read at all.
  if (links.empty())
    return NoCallbackToComplete{};
  const auto config = site.load_config();
  if (!config)
    return CallbackScreenFailed{};
  const std::string service_name = credential_service(site.app_identifier, config->client_id);
  std::expected<std::optional<PendingLogin>, std::string> pending;
  {
    // The lock is held only for the load; the block ends before any link is parsed.
    auto session = service.lock_session();
    if (!session)
      return CallbackScreenFailed{};
    pending = site.store().load(service_name, kPendingLoginEntry);
  }
  if (!pending)
    return CallbackScreenFailed{};
  if (!*pending)
    return NoCallbackToComplete{};
  // Every link is checked against the same moment.
  const auto now = site.now();
  for (std::size_t index = 0; index < links.size(); ++index)
    if (!ignored(parse_sign_in_callback(links[index], **pending, now)))
      return CallbackToComplete{index};
  return NoCallbackToComplete{};
}

} // namespace zanto::auth
