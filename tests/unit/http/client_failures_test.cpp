// Requests that get no answer: each failure kind from a real cause.
#include "tests/fixtures/servers/closed_port.h"
#include "tests/unit/http/http_test_support.h"

#include "framework/os/thread_stop.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace fw::http::testing {
namespace {

using std::chrono::milliseconds;

TEST(NoAnswer, ClosedPortIsConnect) {
  const auto port = zanto::test::closed_local_port();
  ASSERT_TRUE(port) << port.error();
  const Client client = make_client();

  const auto answer = client.get("http://127.0.0.1:" + std::to_string(*port) + "/");

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Connect);
  EXPECT_FALSE(answer.error().description.empty());
}

TEST(NoAnswer, UnresolvableHostIsResolve) {
  const Client client = make_client();
  // ".invalid" is reserved never to resolve (RFC 2606).
  const auto answer = client.get("http://no-such-host.zanto.invalid/");

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Resolve);
}

TEST_F(FixtureServerTest, SilentServerIsTimeout) {
  constexpr milliseconds kTimeout{300};
  const Client client = make_client(with_timeout(kTimeout));

  const auto started = std::chrono::steady_clock::now();
  const auto answer = client.get(url("/hang"));
  const auto waited = std::chrono::steady_clock::now() - started;

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Timeout);
  // Not early: libcurl rounds its clock to milliseconds, hence the small allowance.
  EXPECT_GE(waited, kTimeout - milliseconds(20));
}

TEST_F(FixtureServerTest, TimeoutCoversTheWholeBody) {
  // The head arrives at once and the body keeps trickling for seconds; the time-out still ends
  // the request, so a slow body cannot hold a worker thread.
  const Client client = make_client(with_timeout(milliseconds(300)));

  const auto answer = client.get(url("/drip?chunks=100&chunk_bytes=10&interval_ms=50"));

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Timeout);
}

TEST_F(FixtureServerTest, TimeoutCoversTheRequestBody) {
  // The server reads the request and never answers; the time-out covers a POST just the same.
  const Client client = make_client(with_timeout(milliseconds(300)));

  const auto answer = client.post(url("/hang"), std::string(64 * 1024, 'p'), "text/plain");

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Timeout);
}

TEST_F(FixtureServerTest, AStopRequestEndsATransferThatWaitsOnASilentServer) {
  // A time-out far beyond the test's own: only the stop can end these.
  const Client client = make_client(with_timeout(std::chrono::minutes(10)));
  for (const char* path : {"/hang", "/hang-body"}) {
    SCOPED_TRACE(path);
    std::stop_source stop;
    std::optional<std::expected<Response, Failure>> answer;
    std::thread worker([&, token = stop.get_token()] {
      const os::ThreadStopScope scope(token);
      answer = client.get(url(path));
    });
    const auto held = client.get(url("/wait-hanging?count=1"));
    EXPECT_TRUE(held) << describe(held);
    stop.request_stop();
    worker.join();
    ASSERT_TRUE(answer && !*answer);
    EXPECT_EQ(answer->error().kind, FailureKind::Other);
    EXPECT_EQ(answer->error().description, "the request was stopped because the program is ending");
    (void)client.get(url("/release"));
  }
}

TEST_F(FixtureServerTest, AnswerWithinTheTimeoutIsNotAFailure) {
  const Client client = make_client(with_timeout(std::chrono::seconds(20)));

  const auto answer = client.get(url("/slow?delay_ms=50"));

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->body, "slow");
}

} // namespace
} // namespace fw::http::testing
