/*
 * Builds the one HTTP client sign-in uses and pairs it with the guarded session counter. create,
 * and its test overload, pass http_settings to the client factory and then through over, which
 * turns a failed client into a message with the "HTTP client" prefix.
 */
#include "src/auth/service/auth_service.h"

#include "framework/jwt/limits.h"
#include "src/auth/service/messages.h"
#include "src/auth/service/token_response.h"

#include <algorithm>

namespace zanto::auth {

fw::http::ClientSettings AuthService::http_settings() {
  fw::http::ClientSettings settings;
  settings.total_timeout = std::chrono::seconds(20);
  settings.redirects = fw::http::Redirects::Never;
  // Nothing larger can be read as a token answer or a key set, so nothing larger is kept.
  settings.max_body_bytes = std::max(kMaxTokenResponseBytes, fw::jwt::kMaxKeySetBytes);
  return settings;
}

std::expected<std::unique_ptr<AuthService>, std::string>
AuthService::over(std::expected<fw::http::Client, fw::http::Failure> client) {
  if (!client)
    return std::unexpected(std::string(kHttpClientPrefix) + client.error().description);
  return std::make_unique<AuthService>(std::move(*client));
}

std::expected<std::unique_ptr<AuthService>, std::string> AuthService::create() {
  return over(fw::http::Client::create(http_settings()));
}

#ifdef FW_TEST_BUILD
std::expected<std::unique_ptr<AuthService>, std::string>
AuthService::create(fw::http::TransportOverrides overrides) {
  return over(fw::http::Client::create(http_settings(), std::move(overrides)));
}
#endif

std::expected<SessionLock, std::string> AuthService::lock_session() {
  // A guard broken by an earlier holder is answered with kSessionUnavailable instead of a lock, so
  // no caller reads a counter that may be wrong.
  return session_.lock_or(std::string(kSessionUnavailable));
}

} // namespace zanto::auth
