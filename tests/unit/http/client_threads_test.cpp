// One client shared by several threads, as the asio worker pool uses it.
#include "tests/unit/http/http_test_support.h"

#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace fw::http::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(FixtureServerTest, HangingRequestDoesNotBlockAnotherThread) {
  const Client client = make_client();

  // The server holds /hang until /release, so this request stays open through every step below.
  auto hanging = std::async(std::launch::async, [&] { return client.get(url("/hang")); });

  // Answers only once the server holds the hanging request, so the two overlap for certain.
  const auto held = client.get(url("/wait-hanging?count=1"));
  ASSERT_TRUE(held) << describe(held);
  EXPECT_EQ(held->body, "1");

  const auto other = client.get(url("/status/200"));
  ASSERT_TRUE(other) << describe(other);
  EXPECT_EQ(other->status, 200);
  EXPECT_EQ(hanging.wait_for(0s), std::future_status::timeout) << "the held request ended early";

  const auto released = client.get(url("/release"));
  ASSERT_TRUE(released) << describe(released);
  const auto late = hanging.get();
  ASSERT_TRUE(late) << describe(late);
  EXPECT_EQ(late->body, "released");
}

TEST_F(FixtureServerTest, ConcurrentRequestsKeepTheirOwnAnswers) {
  const Client client = make_client();
  constexpr int kThreads = 8;
  constexpr int kRequestsPerThread = 25;
  std::vector<std::future<std::vector<std::string>>> workers;

  for (int thread = 0; thread < kThreads; ++thread) {
    workers.push_back(std::async(std::launch::async, [&client, this, thread] {
      std::vector<std::string> mismatches;
      for (int i = 0; i < kRequestsPerThread; ++i) {
        const std::string tag = std::to_string(thread) + "-" + std::to_string(i);
        Request request;
        request.method = "POST";
        request.url = url("/echo");
        request.headers = {{"X-Tag", tag}};
        request.body = "body " + tag;
        const auto answer = client.send(request);
        if (!answer) {
          mismatches.push_back(tag + ": " + describe(answer));
        } else if (answer->headers.find("x-echo-x-tag") != tag || answer->body != "body " + tag) {
          mismatches.push_back(tag + ": got " + answer->body);
        }
      }
      return mismatches;
    }));
  }
  for (auto& worker : workers) {
    EXPECT_EQ(worker.get(), std::vector<std::string>{});
  }
}

} // namespace
} // namespace fw::http::testing
