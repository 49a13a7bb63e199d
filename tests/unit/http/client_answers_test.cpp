// Answers from a real local HTTP server: every status is an answer, never a failure.
#include "tests/unit/http/http_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fw::http::testing {
namespace {

struct StatusCase {
  const char* method;
  long status;
  friend void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.method << " " << c.status;
  }
};

// Each case gets a fresh fixture server from FixtureServerTest, which also supplies url() and
// make_client(); the parameter adds one method and one status per case.
class StatusAnswers : public FixtureServerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusAnswers, ComeBackWithStatusHeadersAndBody) {
  const auto [method, status] = GetParam();
  const Client client = make_client();
  const std::string target = url("/status/" + std::to_string(status));

  // HEAD goes through head() and every other method through get(), so both paths meet the same
  // checks on the same route.
  const auto answer = std::string_view(method) == "HEAD" ? client.head(target) : client.get(target);

  // A 404, 500 or 503 must still arrive as a value. If the client turned error statuses into a
  // Failure, this assertion would stop the case and describe() would print that failure.
  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->status, status);
  EXPECT_EQ(answer->headers.find("x-fixture-route"), "status");
  EXPECT_EQ(answer->effective_url, target);
  const std::string expected_body = "status " + std::to_string(status) + "\n";
  // For status 404 the GET body is "status 404\n", which is 11 bytes. HEAD must come back with an
  // empty body even though the route announces that length.
  EXPECT_EQ(answer->body, std::string_view(method) == "HEAD" ? "" : expected_body);
  // Content-Length always reports the GET body's size, even for HEAD, so a HEAD answer keeps the
  // announced length while its body stays empty.
  EXPECT_EQ(answer->headers.find("Content-Length"), std::to_string(expected_body.size()));
}

// Status 503 is covered only by GET. The seven cases cover 200, 404 and 500 with both methods.
INSTANTIATE_TEST_SUITE_P(Codes, StatusAnswers,
                         ::testing::Values(StatusCase{"GET", 200}, StatusCase{"HEAD", 200},
                                           StatusCase{"GET", 404}, StatusCase{"HEAD", 404},
                                           StatusCase{"GET", 500}, StatusCase{"HEAD", 500},
                                           StatusCase{"GET", 503}),
                         [](const auto& info) {
                           // Parameter names in gtest may hold only letters, digits and
                           // underscores, so the method and status are joined directly: "HEAD" and
                           // 500 give HEAD500.
                           return std::string(info.param.method) +
                                  std::to_string(info.param.status);
                         });

class RedirectAnswers : public FixtureServerTest, public ::testing::WithParamInterface<long> {};

TEST_P(RedirectAnswers, AreHandedBackUnchangedByDefault) {
  const Client client = make_client();
  // This precondition matters: if the default settings followed redirects, each loop pass would
  // see the target's answer instead of the 3xx itself.
  ASSERT_EQ(client.settings().redirects, Redirects::Never);
  const std::string target = url("/status/" + std::to_string(GetParam()) + "?location=/moved/here");

  // The relative location "/moved/here" must come back exactly as sent, and the effective URL must
  // stay the one requested, because nothing is followed.
  for (const auto& answer : {client.get(target), client.head(target)}) {
    ASSERT_TRUE(answer) << describe(answer);
    EXPECT_EQ(answer->status, GetParam());
    EXPECT_EQ(answer->headers.find("location"), "/moved/here");
    EXPECT_EQ(answer->effective_url, target);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, RedirectAnswers, ::testing::Values(301L, 302L, 303L, 307L, 308L));

TEST_F(FixtureServerTest, FollowPolicyEndsAtTheFinalAnswer) {
  // The inner location is percent-encoded so that its own "?location=" belongs to the first hop's
  // target rather than to the outer URL's query.
  const Client client = make_client(following_redirects());
  // Two hops: 301 -> /status/302?location=/status/200 -> 200.
  const auto answer =
      client.get(url("/status/301?location=%2Fstatus%2F302%3Flocation%3D%2Fstatus%2F200"));

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "status 200\n");
  EXPECT_EQ(answer->effective_url, url("/status/200"));
  // Only the final answer's fields are kept; a Location field here could only have come from one
  // of the two 3xx hops.
  EXPECT_FALSE(answer->headers.contains("Location")) << "fields of a 3xx leaked into the answer";
}

TEST_F(FixtureServerTest, FollowPolicyGivesUpOnEndlessRedirects) {
  const Client client = make_client(following_redirects());
  const auto loop = client.get(url("/loop"));
  // A redirect chain that never ends must stop with a failure. The kind checked below is Other,
  // not Timeout.
  ASSERT_FALSE(loop) << describe(loop);
  EXPECT_EQ(loop.error().kind, FailureKind::Other);
}

TEST_F(FixtureServerTest, HeaderLookupIgnoresCase) {
  const Client client = make_client();
  // The '=' in each Set-Cookie value is encoded as %3D so that the query parser does not split it.
  // The route then sends two separate Set-Cookie fields, "a=1" and "b=2".
  const auto answer =
      client.get(url("/headers?X-Mixed-Case=abc&Set-Cookie=a%3D1&Set-Cookie=b%3D2"));

  ASSERT_TRUE(answer) << describe(answer);
  for (const char* name : {"X-Mixed-Case", "x-mixed-case", "X-MIXED-CASE"}) {
    EXPECT_EQ(answer->headers.find(name), "abc") << name;
  }
  // The wire spelling survives for callers who list the fields.
  EXPECT_NE(std::ranges::find(answer->headers.fields(), Headers::Field{"X-Mixed-Case", "abc"}),
            answer->headers.fields().end());
  // find_all matches names regardless of case and returns every value of a repeated field in the
  // order received.
  EXPECT_EQ(answer->headers.find_all("SET-COOKIE"), (std::vector<std::string_view>{"a=1", "b=2"}));
}

TEST_F(FixtureServerTest, HeadEndsWhenTheHeadArrives) {
  // The server sends a head announcing 1024 bytes and then holds the body back; a HEAD that
  // waited for a body would run into the time-out.
  const Client client = make_client(with_timeout(std::chrono::seconds(20)));
  const auto answer = client.head(url("/hang-body"));

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->status, 200);
  // The announced Content-Length of 1024 is reported even though no body bytes are read.
  EXPECT_EQ(answer->headers.find("content-length"), "1024");
  EXPECT_EQ(answer->body, "");
}

// cap is the byte limit given to with_body_cap. too_large says whether send must fail with
// TooLarge rather than return a 200 answer.
struct BodyCapCase {
  const char* name;
  const char* method;
  const char* path;
  std::size_t cap;
  bool too_large;
  friend void PrintTo(const BodyCapCase& c, std::ostream* out) { *out << c.name; }
};

class BodyCap : public FixtureServerTest, public ::testing::WithParamInterface<BodyCapCase> {};

TEST_P(BodyCap, RefusesBodiesBeyondTheCap) {
  const auto& param = GetParam();
  // A Request is built directly so that the method can be HEAD as well as GET.
  const Client client = make_client(with_body_cap(param.cap));
  Request request;
  request.method = param.method;
  request.url = url(param.path);

  const auto answer = client.send(request);

  if (param.too_large) {
    ASSERT_FALSE(answer) << describe(answer);
    EXPECT_EQ(answer.error().kind, FailureKind::TooLarge);
  } else {
    ASSERT_TRUE(answer) << describe(answer);
    EXPECT_EQ(answer->status, 200);
  }
}

// The cases show the cap is inclusive: 1000 bytes pass a cap of 1000 and 1001 fail. Chunked
// bodies, which have no announced length, are counted as they arrive. A cap of 0 refuses a single
// byte but accepts an empty body. HEAD ignores an announced 200000 bytes because it never reads a
// body.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BodyCap,
    ::testing::Values(
        BodyCapCase{"AnnouncedLengthOverCap", "GET", "/large?bytes=200000", 100000, true},
        BodyCapCase{"ChunkedBodyOverCap", "GET", "/large?bytes=200000&chunked=1", 100000, true},
        BodyCapCase{"ChunkedBodyOneByteOver", "GET", "/large?bytes=1001&chunked=1", 1000, true},
        BodyCapCase{"BodyExactlyAtCap", "GET", "/large?bytes=1000", 1000, false},
        BodyCapCase{"ChunkedBodyExactlyAtCap", "GET", "/large?bytes=1000&chunked=1", 1000, false},
        BodyCapCase{"ZeroCapRefusesAnyBody", "GET", "/large?bytes=1", 0, true},
        BodyCapCase{"ZeroCapAcceptsEmptyBody", "GET", "/large?bytes=0", 0, false},
        BodyCapCase{"HeadIgnoresAnnouncedLength", "HEAD", "/large?bytes=200000", 1000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixtureServerTest, ProgressCountsUpToTheWholeBody) {
  const Client client = make_client();
  // The loop runs once with a Content-Length and once chunked without one. 3 * 1024 * 1024 =
  // 3145728 bytes gives the callback room to report more than once.
  for (const bool announced : {true, false}) {
    constexpr std::uint64_t kBytes = 3 * 1024 * 1024;
    std::vector<Progress> reports;
    Request request;
    request.url = url("/large?bytes=" + std::to_string(kBytes) + (announced ? "" : "&chunked=1"));
    request.on_progress = [&reports](const Progress& progress) { reports.push_back(progress); };

    const auto answer = client.send(request);

    ASSERT_TRUE(answer) << describe(answer);
    ASSERT_EQ(answer->body.size(), kBytes);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().received_bytes, kBytes);
    // total_bytes is known only when the length was announced; the chunked pass must report
    // std::nullopt.
    EXPECT_EQ(reports.back().total_bytes, announced ? std::optional(kBytes) : std::nullopt);
    // received_bytes must never go down from one report to the next.
    EXPECT_TRUE(std::ranges::is_sorted(reports, {}, &Progress::received_bytes));
  }
}

TEST_F(FixtureServerTest, ThrowingProgressCallbackFailsOnlyThatRequest) {
  const Client client = make_client();
  Request request;
  request.url = url("/large?bytes=100000");
  // The exception must not escape send(). The test expects it as a Failure of kind Other whose
  // description carries the exception's message.
  request.on_progress = [](const Progress&) { throw std::runtime_error("disk full"); };

  const auto answer = client.send(request);

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Other);
  EXPECT_NE(answer.error().description.find("disk full"), std::string::npos);
  // The client stays usable.
  const auto next = client.get(url("/status/200"));
  ASSERT_TRUE(next) << describe(next);
}

} // namespace
} // namespace fw::http::testing
