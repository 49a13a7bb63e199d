#pragma once

#include "framework/http/client.h"
#include "tests/fixtures/servers/fixture_server.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fw::http {

// Readable gtest output for our value types.
inline void PrintTo(FailureKind kind, std::ostream* out) {
  *out << to_string(kind);
}
inline void PrintTo(const Failure& failure, std::ostream* out) {
  *out << to_string(failure.kind) << ": " << failure.description;
}

namespace testing {

inline std::string describe(const std::expected<Response, Failure>& result) {
  if (result) {
    return "answer with status " + std::to_string(result->status);
  }
  return std::string(to_string(result.error().kind)) + " failure: " + result.error().description;
}

// Settings with one field changed. (Designated initializers would trip g++ 12's
// missing-field-initializers warning for the fields left at their defaults.)
inline ClientSettings with_timeout(std::chrono::milliseconds timeout) {
  ClientSettings settings;
  settings.total_timeout = timeout;
  return settings;
}
inline ClientSettings following_redirects() {
  ClientSettings settings;
  settings.redirects = Redirects::Follow;
  return settings;
}
inline ClientSettings with_body_cap(std::size_t bytes) {
  ClientSettings settings;
  settings.max_body_bytes = bytes;
  return settings;
}
inline ClientSettings with_user_agent(std::string user_agent) {
  ClientSettings settings;
  settings.user_agent = std::move(user_agent);
  return settings;
}

inline Client make_client(ClientSettings settings = {}) {
  auto client = Client::create(std::move(settings));
  if (!client) {
    throw std::runtime_error("Client::create failed: " + client.error().description);
  }
  return std::move(*client);
}

// Starts a fresh HTTP fixture server for every test, so held requests never leak between tests.
class FixtureServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto started = zanto::test::FixtureServer::start();
    ASSERT_TRUE(started) << started.error();
    server_.emplace(std::move(*started));
  }

  [[nodiscard]] std::string url(std::string_view path) const { return server_->http_url(path); }

  std::optional<zanto::test::FixtureServer> server_;
};

} // namespace testing
} // namespace fw::http
