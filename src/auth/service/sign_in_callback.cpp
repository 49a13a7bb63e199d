/*
 * Checks a browser callback link against the pending login and extracts the authorization code.
 * Each failure is sorted into expired, refused or invalid, so callers can give up the sign-in or
 * ignore the link. The checks run in a fixed order: URL parse, fixed shape, age, query collection,
 * state, error, then code.
 */
#include "src/auth/service/sign_in_callback.h"

#include "framework/url/form_urlencoded.h"
#include "framework/url/url.h"
#include "src/auth/service/messages.h"

namespace zanto::auth {
namespace {

std::unexpected<AuthCallbackError> invalid(std::string_view message) {
  return std::unexpected<AuthCallbackError>(CallbackInvalid{std::string(message)});
}

bool is_callback_shape(const fw::url::Url& url) {
  return url.scheme() == "zanto-desktop" && url.hostname() == "auth" &&
         url.pathname() == "/callback" && url.username().empty() && !url.has_password() &&
         !url.port() && !url.fragment();
}

bool is_fresh(const PendingLogin& login, std::uint64_t now) {
  // With created_at 1000, now 1599 passes, 1600 fails, and 999 fails at the first test rather than
  // through unsigned wrap-around.
  return now >= login.created_at && now - login.created_at < kCallbackLifetimeSeconds;
}

} // namespace

std::string callback_error_message(const AuthCallbackError& error) {
  if (std::holds_alternative<CallbackExpired>(error))
    return std::string(kSignInExpired);
  if (std::holds_alternative<CallbackRefused>(error))
    return std::string(kSignInRefused);
  return std::get<CallbackInvalid>(error).message;
}

std::optional<std::string> find_state_param(const CallbackQuery& query) {
  const auto state = query.find("state");
  if (state == query.end())
    return std::nullopt;
  return state->second;
}

std::expected<std::string, AuthCallbackError>
parse_sign_in_callback(std::string_view link, const PendingLogin& login, std::uint64_t now) {
  const auto url = fw::url::parse(link);
  if (!url)
    return invalid(kInvalidCallback);
  if (!is_callback_shape(*url))
    return invalid(kUnexpectedCallback);
  if (!is_fresh(login, now))
    return std::unexpected<AuthCallbackError>(CallbackExpired{});

  CallbackQuery query;
  // A link without a query is parsed as empty text, giving no pairs, so it fails the state check
  // below.
  for (auto& [key, value] : fw::url::parse_form_urlencoded(url->query().value_or("")))
    if (!query.try_emplace(std::move(key), std::move(value)).second)
      return invalid(kDuplicateCallbackParameter);

  // State is compared before the error key, so an error report carrying another sign-in's state is
  // ignored as invalid instead of ending this sign-in.
  if (find_state_param(query) != login.state)
    return invalid(kStateMismatch);
  if (query.contains("error"))
    return std::unexpected<AuthCallbackError>(CallbackRefused{});
  const auto code = query.find("code");
  if (code == query.end() || code->second.empty())
    return invalid(kCodeMissing);
  return code->second;
}

} // namespace zanto::auth
