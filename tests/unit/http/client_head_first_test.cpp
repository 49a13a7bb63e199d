// The answer's head comes first: the caller's head check decides from the status whether the
// body is read, and a body that then fails is a failure of an answer that did arrive.
#include "tests/unit/http/http_test_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fw::http::testing {
namespace {

struct HeadFirstCase {
  const char* name;
  std::string path;
  HeadCheck on_head;
  // An answer with this status and body, or else a failure of this kind.
  std::optional<long> status;
  std::string body;
  std::optional<FailureKind> kind;
  // The failure's answered status: set exactly when the head had arrived.
  std::optional<long> answered_status;
};

TEST_F(FixtureServerTest, TheHeadCheckDecidesAndABrokenBodyIsABodyFailure) {
  // Long enough for any head to arrive on a loaded machine; a stalled body that is read runs
  // into it.
  ClientSettings settings = with_timeout(std::chrono::seconds(2));
  settings.max_body_bytes = 100000;
  const Client client = make_client(settings);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  const HeadCheck success_only = read_success_body;
  const std::vector<HeadFirstCase> cases = {
      {"refusal with a body over the cap", "/large?bytes=200000&status=404", success_only, 404,
       "", {}, {}},
      {"refusal whose body stalls", "/hang-body?status=500", success_only, 500, "", {}, {}},
      {"refusal cut short", "/cut?length=1000&bytes=10&status=503", success_only, 503, "", {}, {}},
      {"redirect not followed", "/status/302", success_only, 302, "", {}, {}},
      {"success is read", "/large?bytes=26", success_only, 200, alphabet, {}, {}},
      {"success cut short", "/cut?length=1000&bytes=10", success_only, {}, "", FailureKind::Other,
       200},
      {"success over the cap", "/large?bytes=200000", success_only, {}, "", FailureKind::TooLarge,
       200},
      {"success over the cap, unannounced", "/large?bytes=200000&chunked=1", success_only, {}, "",
       FailureKind::TooLarge, 200},
      {"success whose body stalls", "/hang-body", success_only, {}, "", FailureKind::Timeout, 200},
      {"no check reads a refusal's body", "/large?bytes=26&status=404", {}, 404, alphabet, {}, {}},
      {"no check: a refusal cut short", "/cut?length=1000&bytes=10&status=404", {}, {}, "",
       FailureKind::Other, 404},
      {"no head at all", "/hang", success_only, {}, "", FailureKind::Timeout, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    request.url = url(c.path);
    request.on_head = c.on_head;
    const auto answer = client.send(request);
    if (c.status) {
      ASSERT_TRUE(answer) << describe(answer);
      EXPECT_EQ(answer->status, *c.status);
      EXPECT_EQ(answer->body, c.body);
    } else {
      ASSERT_FALSE(answer) << describe(answer);
      EXPECT_EQ(answer.error().kind, *c.kind) << answer.error().description;
      EXPECT_EQ(answer.error().answered_status, c.answered_status);
      EXPECT_EQ(answer.error().is_body_failure(), c.answered_status.has_value());
    }
  }
}

TEST_F(FixtureServerTest, TheHeadCheckSeesOnlyTheFinalAnswer) {
  const Client client = make_client(following_redirects());
  std::vector<long> seen;
  Request request;
  request.url = url("/status/302?location=/status/201");
  request.on_head = [&seen](long status) {
    seen.push_back(status);
    return BodyChoice::Read;
  };

  const auto answer = client.send(request);

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(seen, std::vector<long>{201}) << "the followed redirect is no answer of its own";
}

TEST_F(FixtureServerTest, AThrowingHeadCheckFailsOnlyThatRequest) {
  const Client client = make_client();
  Request request;
  request.url = url("/status/200");
  request.on_head = [](long) -> BodyChoice { throw std::runtime_error("refused"); };

  const auto answer = client.send(request);

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Other);
  EXPECT_NE(answer.error().description.find("refused"), std::string::npos);
  EXPECT_TRUE(client.get(url("/status/200")));
}

} // namespace
} // namespace fw::http::testing
