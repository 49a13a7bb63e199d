#pragma once

#include "framework/core/guarded.h"
#include "framework/http/client.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace zanto::auth {

// The sign-in session counter (0 at start): begin, cancel and sign-out advance it, and a
// completion compares it with what it was when the completion started.
class SessionCounter {
public:
  [[nodiscard]] std::uint64_t value() const noexcept { return value_; }
  // Adds 1: a completion that started before this no longer matches.
  void advance() noexcept { ++value_; }

private:
  std::uint64_t value_ = 0;
};

using SessionLock = fw::Guarded<SessionCounter>::Hold;

// Sign-in's shared state: the HTTP client of the token and key-set requests, and the session
// counter (0 at start) that begin, cancel and sign-out advance and a completion compares.
//
// Thread contract: one instance for the whole run, used from any thread. The client serves any
// number of threads at once. lock_session blocks while another thread holds the lock; holders
// keep it only for short stretches and never across a network wait.
class AuthService {
public:
  // The client sign-in uses: one 20-second deadline per request, redirects handed back and not
  // followed, and answers bounded to what the token and key-set readers accept.
  [[nodiscard]] static fw::http::ClientSettings http_settings();

  // Builds the client with http_settings(). Failure: "HTTP client: " and the client's description,
  // which start-up treats as fatal.
  [[nodiscard]] static std::expected<std::unique_ptr<AuthService>, std::string> create();
#ifdef FW_TEST_BUILD
  [[nodiscard]] static std::expected<std::unique_ptr<AuthService>, std::string>
  create(fw::http::TransportOverrides overrides);
#endif
  // The service over a client built by the caller, or that client's failure as above.
  [[nodiscard]] static std::expected<std::unique_ptr<AuthService>, std::string>
  over(std::expected<fw::http::Client, fw::http::Failure> client);

  explicit AuthService(fw::http::Client http) : http_(std::move(http)) {}
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;

  [[nodiscard]] const fw::http::Client& http() const noexcept {
    return http_;
  }

  // Takes the session lock; kSessionUnavailable when an earlier holder failed while holding it
  // (the counter may no longer say what happened).
  [[nodiscard]] std::expected<SessionLock, std::string> lock_session();
  // The lock when nobody holds it now; never waits. Nothing when it is held or broken.
  [[nodiscard]] std::optional<SessionLock> try_lock_session() {
    return session_.try_lock();
  }

private:
  fw::http::Client http_;
  fw::Guarded<SessionCounter> session_;
};

} // namespace zanto::auth
