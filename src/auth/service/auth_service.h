#pragma once

#include "framework/http/client.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

namespace zanto::auth {

class AuthService;

// One holding of the session lock. The counter may be read and advanced while it lives. When the
// holder is left by an exception (a holder that failed midway), the lock stays broken for the
// rest of the run, as the counter may no longer say what happened.
class SessionLock {
public:
  SessionLock(SessionLock&&) noexcept = default;
  SessionLock& operator=(SessionLock&&) = delete;
  SessionLock(const SessionLock&) = delete;
  ~SessionLock();

  [[nodiscard]] std::uint64_t value() const noexcept;
  // Adds 1: a completion that started before this no longer matches.
  void advance() noexcept;

private:
  friend class AuthService;
  SessionLock(AuthService& service, std::unique_lock<std::mutex> lock) noexcept;

  AuthService* service_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_at_entry_;
};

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

  // Takes the session lock; kSessionUnavailable when an earlier holder failed while holding it.
  [[nodiscard]] std::expected<SessionLock, std::string> lock_session();

private:
  friend class SessionLock;

  fw::http::Client http_;
  std::mutex session_mutex_;
  std::uint64_t session_ = 0;   // guarded by session_mutex_
  bool session_broken_ = false; // guarded by session_mutex_
};

} // namespace zanto::auth
