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
  // "STATUS BODY" for an answer; "KIND after STATUS" for a failure after the answer's head, or
  // "KIND, no answer" for one before it.
  std::string expected;
};

std::string outcome(const std::expected<Response, Failure>& answer) {
  if (answer)
    return std::to_string(answer->status) + " " + answer->body;
  const Failure& failure = answer.error();
  EXPECT_EQ(failure.is_body_failure(), failure.answered_status.has_value());
  return std::string(to_string(failure.kind)) +
         (failure.answered_status ? " after " + std::to_string(*failure.answered_status)
                                  : ", no answer");
}

TEST_F(FixtureServerTest, TheHeadCheckDecidesAndABrokenBodyIsABodyFailure) {
  // Long enough for any head to arrive on a loaded machine; a stalled body that is read runs
  // into it.
  ClientSettings settings = with_timeout(std::chrono::seconds(2));
  settings.max_body_bytes = 100000;
  const Client client = make_client(settings);
  const HeadCheck success_only = read_success_body;
  const std::vector<HeadFirstCase> cases = {
      {"refusal with a body over the cap", "/large?bytes=200000&status=404", success_only, "404 "},
      {"refusal whose body stalls", "/hang-body?status=500", success_only, "500 "},
      {"refusal cut short", "/cut?length=1000&bytes=10&status=503", success_only, "503 "},
      {"redirect not followed", "/status/302", success_only, "302 "},
      {"success is read", "/large?bytes=26", success_only, "200 abcdefghijklmnopqrstuvwxyz"},
      {"success cut short", "/cut?length=1000&bytes=10", success_only, "other after 200"},
      {"success over the cap", "/large?bytes=200000", success_only, "too-large after 200"},
      {"success over the cap, unannounced", "/large?bytes=200000&chunked=1", success_only,
       "too-large after 200"},
      {"success whose body stalls", "/hang-body", success_only, "timeout after 200"},
      {"no check reads a refusal's body", "/large?bytes=3&status=404", {}, "404 abc"},
      {"no check: a refusal cut short",
       "/cut?length=1000&bytes=10&status=404",
       {},
       "other after 404"},
      {"no head at all", "/hang", success_only, "timeout, no answer"},
  };
  for (const auto& c : cases) {
    Request request;
    request.url = url(c.path);
    request.on_head = c.on_head;
    EXPECT_EQ(outcome(client.send(request)), c.expected) << c.name;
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
