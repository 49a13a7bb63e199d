#pragma once

// A test case with its own identity-service fixture and an AuthService that reaches it.

#include "src/auth/service/auth_config.h"
#include "src/auth/service/auth_service.h"
#include "tests/fixtures/servers/identity_fixture.h"
#include "tests/unit/auth/jwt_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zanto::auth {

// One scripted answer and what the step under test should then answer.
struct ScriptedCase {
  long status;
  std::string body;
  std::string location;
  std::string expected;
};

// One scripted answer whose body goes as `end` says, and what the step under test should answer.
struct BodyEndCase {
  long status;
  std::string body;
  test::ScriptedAnswer::BodyEnd end;
  std::string expected;
};

class IdentityServiceTest : public ::testing::Test {
protected:
  static constexpr std::string_view kTokenPath = "/oauth2/token";

  void SetUp() override {
    auto fixture = test::IdentityFixture::start();
    ASSERT_TRUE(fixture) << fixture.error();
    fixture_.emplace(std::move(*fixture));
    auto service = AuthService::create(fixture_->transport_overrides());
    ASSERT_TRUE(service) << service.error();
    service_ = std::move(*service);
  }

  // The configuration the JWT fixtures were made for, on the fixture's hosts.
  [[nodiscard]] static AuthConfig config() {
    const auto& jwt = test::jwt_fixture();
    return {.client_id = jwt.audience,
            .issuer = jwt.issuer,
            .domain = "https://" + std::string(test::kIdentityDomainHost)};
  }
  // Where check_id_token fetches the key set: the path of issuer + "/.well-known/jwks.json".
  [[nodiscard]] static std::string key_set_path() {
    const std::string issuer = test::jwt_fixture().issuer;
    const std::string after_scheme = issuer.substr(issuer.find("//") + 2);
    return after_scheme.substr(after_scheme.find('/')) + "/.well-known/jwks.json";
  }

  void script(std::string_view path, test::ScriptedAnswer answer) const {
    const auto scripted = fixture_->script(path, answer);
    ASSERT_TRUE(scripted) << scripted.error();
  }
  [[nodiscard]] std::vector<test::RecordedRequest> requests(std::string_view path) const {
    auto seen = fixture_->requests(path);
    if (!seen)
      ADD_FAILURE() << seen.error();
    return seen.value_or(std::vector<test::RecordedRequest>{});
  }

  // A service whose client gives up long before a delayed fixture answers (the real deadline is 20
  // seconds; no test waits for that).
  [[nodiscard]] std::unique_ptr<AuthService>
  impatient_service(std::chrono::milliseconds deadline = std::chrono::milliseconds(300)) const {
    fw::http::ClientSettings settings = AuthService::http_settings();
    settings.total_timeout = deadline;
    auto service =
        AuthService::over(fw::http::Client::create(settings, fixture_->transport_overrides()));
    if (!service)
      ADD_FAILURE() << service.error();
    return service ? std::move(*service) : nullptr;
  }

  // Scripts `path` with each case in turn and expects `step` to answer its message. The step runs
  // with a client whose deadline (3 seconds, not 20) a stalled body runs into; every head arrives
  // well within it.
  void expect_each(std::string_view path, const std::vector<BodyEndCase>& cases,
                   const std::function<std::string(const AuthService&)>& step) const {
    const auto impatient = impatient_service(std::chrono::seconds(3));
    ASSERT_TRUE(impatient);
    for (const auto& c : cases) {
      test::ScriptedAnswer answer(c.status, c.body);
      answer.body_end = c.end;
      script(path, answer);
      EXPECT_EQ(step(*impatient), c.expected)
          << c.status << " " << static_cast<int>(c.end) << " " << c.body.size();
    }
  }

  std::optional<test::IdentityFixture> fixture_;
  std::unique_ptr<AuthService> service_;
};

} // namespace zanto::auth
