#pragma once

#include "src/auth/service/pending_login.h"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zanto::auth {

// Why a callback link gives no code.
struct CallbackExpired {};    // too old, or dated in the future: the sign-in is given up
struct CallbackRefused {};    // the identity service reported an error: the sign-in is given up
struct CallbackInvalid {      // not this sign-in's callback: the link is ignored
  std::string message;
};
using AuthCallbackError = std::variant<CallbackExpired, CallbackRefused, CallbackInvalid>;

// How long a pending login answers a callback, in seconds of the system clock.
inline constexpr std::uint64_t kCallbackLifetimeSeconds = 600;

// The text of each error: the two fixed sentences, or the carried message.
[[nodiscard]] std::string callback_error_message(const AuthCallbackError& error);

// The callback's query pairs, decoded, each key once.
using CallbackQuery = std::map<std::string, std::string, std::less<>>;

[[nodiscard]] std::optional<std::string> find_state_param(const CallbackQuery& query);

// Checks the link against the pending login, the first failed check deciding: it parses as an
// absolute URL (else Invalid); it is exactly zanto-desktop://auth/callback with no user name,
// password, port or fragment, an empty fragment included (else Invalid); 0 <= now - created_at <
// 600 (else Expired); no query key repeats (else Invalid); "state" equals the login's byte for
// byte (else Invalid); no "error" key (else Refused); a non-empty "code" (else Invalid). Answers
// the code. Thread-safe; never waits.
[[nodiscard]] std::expected<std::string, AuthCallbackError>
parse_sign_in_callback(std::string_view link, const PendingLogin& login, std::uint64_t now);

} // namespace zanto::auth
