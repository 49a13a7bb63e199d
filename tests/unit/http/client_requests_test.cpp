// What the client sends, checked against the fixture's /echo route, and what it refuses to send.
#include "tests/unit/http/http_test_support.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fw::http::testing {
namespace {

using namespace std::string_literals;

// The "s" suffix keeps the embedded NUL. Building a std::string from a plain literal would stop at
// "first".
TEST_F(FixtureServerTest, PostSendsBodyAndContentType) {
  const Client client = make_client();
  // NUL and high bytes must travel untouched: the body is sent by size, not as a C string.
  const std::string body = "first\0second\xff\r\nthird"s;

  const auto answer = client.post(url("/echo"), body, "application/x-zanto; charset=binary");

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->status, 200);
  // The /echo route reports what it received in X-Echo-* fields and sends the request body back as
  // its body.
  EXPECT_EQ(answer->headers.find("X-Echo-Method"), "POST");
  EXPECT_EQ(answer->headers.find("X-Echo-Content-Type"), "application/x-zanto; charset=binary");
  EXPECT_EQ(answer->headers.find("X-Echo-Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(answer->body, body);
}

TEST_F(FixtureServerTest, PostWithoutContentTypeSendsNone) {
  const Client client = make_client();
  // An empty content type must leave the Content-Type field out entirely rather than send it with
  // an empty value.
  const auto answer = client.post(url("/echo"), "a=b", "");

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_FALSE(answer->headers.contains("X-Echo-Content-Type"))
      << "got " << answer->headers.find("X-Echo-Content-Type").value_or("");
  EXPECT_EQ(answer->body, "a=b");
}

TEST_F(FixtureServerTest, LargePostArrivesWhole) {
  const Client client = make_client();
  // The body is 4 MiB, 4194304 bytes.
  const std::string body(4 * 1024 * 1024, 'z');

  const auto answer = client.post(url("/echo"), body, "application/octet-stream");

  ASSERT_TRUE(answer) << describe(answer);
  // libcurl would otherwise ask for 100 Continue on a body this size and wait for it.
  EXPECT_FALSE(answer->headers.contains("X-Echo-Expect"));
  EXPECT_EQ(answer->body.size(), body.size());
  EXPECT_EQ(answer->body, body);
}

TEST_F(FixtureServerTest, ExtraHeadersAndUserAgentArrive) {
  const Client client = make_client(with_user_agent("ZantoTest/1.0"));
  Request request;
  request.url = url("/echo");
  // The empty value must be sent as is, and the repeated name must arrive as two fields in the
  // given order.
  request.headers = {{"X-One", "1"}, {"X-Empty", ""}, {"X-Twice", "a"}, {"X-Twice", "b"}};

  const auto answer = client.send(request);

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->headers.find("x-echo-method"), "GET");
  // The echo route names each received field x-echo-<name>; lookups ignore case, so the lowercase
  // spelling is enough.
  EXPECT_EQ(answer->headers.find("x-echo-user-agent"), "ZantoTest/1.0");
  EXPECT_EQ(answer->headers.find("x-echo-x-one"), "1");
  EXPECT_EQ(answer->headers.find("x-echo-x-empty"), "");
  EXPECT_EQ(answer->headers.find_all("x-echo-x-twice"), (std::vector<std::string_view>{"a", "b"}));
}

// Without a user agent in the settings, no User-Agent field may be sent at all.
TEST_F(FixtureServerTest, NoUserAgentWhenNoneIsSet) {
  const Client client = make_client();
  const auto answer = client.get(url("/echo"));

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_FALSE(answer->headers.contains("x-echo-user-agent"));
}

struct MethodCase {
  const char* method;
  const char* body;
  friend void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.method; }
};

class OtherMethods : public FixtureServerTest, public ::testing::WithParamInterface<MethodCase> {};

// Methods other than GET and HEAD may carry a body, and an empty one must also be accepted; DELETE
// and POST cover that case.
TEST_P(OtherMethods, ArriveWithTheirBody) {
  const Client client = make_client();
  Request request;
  request.method = GetParam().method;
  request.url = url("/echo?q=1");
  request.body = GetParam().body;

  const auto answer = client.send(request);

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->headers.find("x-echo-method"), GetParam().method);
  // x-echo-url holds the request target as sent, path and query, without scheme or host.
  EXPECT_EQ(answer->headers.find("x-echo-url"), "/echo?q=1");
  EXPECT_EQ(answer->body, GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Methods, OtherMethods,
                         ::testing::Values(MethodCase{"PUT", "new content"},
                                           MethodCase{"PATCH", "{\"a\":1}"},
                                           MethodCase{"DELETE", ""}, MethodCase{"POST", ""}),
                         [](const auto& info) { return std::string(info.param.method); });

// The whole Request is stored, so each case can break the method, a header, the body or the URL.
struct RefusedCase {
  const char* name;
  Request request;
  friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedRequests : public FixtureServerTest,
                        public ::testing::WithParamInterface<RefusedCase> {};

// Each of these would put something on the wire that we did not mean to send, or read a local
// file; none may reach the server.
TEST_P(RefusedRequests, FailBeforeAnythingIsSent) {
  const Client client = make_client();
  Request request = GetParam().request;
  if (request.url.starts_with("/")) {
    request.url = url(request.url);
  }

  const auto answer = client.send(request);

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Other);
  EXPECT_FALSE(answer.error().description.empty());
}

// Builds a Request from its four parts; the headers and body default to empty.
Request request_with(std::string method, std::string url,
                     std::vector<std::pair<std::string, std::string>> headers = {},
                     std::string body = {}) {
  Request request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body = std::move(body);
  return request;
}

// In "1\0002"s the escape \000 is one NUL followed by '2', so the value is the three bytes '1',
// NUL, '2'. The s suffix keeps all three.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRequests,
    ::testing::Values(
        RefusedCase{"HeaderValueWithLineBreak",
                    request_with("GET", "/echo", {{"X-A", "1\r\nX-Injected: 2"}})},
        RefusedCase{"HeaderValueWithBareNewline",
                    request_with("GET", "/echo", {{"X-A", "1\nX-Injected: 2"}})},
        RefusedCase{"HeaderValueWithNul", request_with("GET", "/echo", {{"X-A", "1\0002"s}})},
        RefusedCase{"HeaderNameWithSpace", request_with("GET", "/echo", {{"X A", "1"}})},
        RefusedCase{"HeaderNameWithColon", request_with("GET", "/echo", {{"X-A:", "1"}})},
        RefusedCase{"EmptyHeaderName", request_with("GET", "/echo", {{"", "1"}})},
        RefusedCase{"MethodWithSpace", request_with("GET /other", "/echo")},
        RefusedCase{"MethodWithLineBreak", request_with("GET\r\n", "/echo")},
        RefusedCase{"EmptyMethod", request_with("", "/echo")},
        RefusedCase{"GetWithBody", request_with("GET", "/echo", {}, "body")},
        RefusedCase{"HeadWithBody", request_with("HEAD", "/echo", {}, "body")},
        RefusedCase{"EmptyUrl", request_with("GET", "")},
        RefusedCase{"FileScheme", request_with("GET", "file:///etc/hostname")},
        RefusedCase{"FtpScheme", request_with("GET", "ftp://127.0.0.1/")}),
    [](const auto& info) { return std::string(info.param.name); });

// Client::create checks its settings before any request. A bad setting must yield a Failure of
// kind Other instead of a client.
TEST(ClientCreate, RefusesSettingsThatWouldUnboundOrCorruptRequests) {
  using std::chrono::milliseconds;
  const std::vector<std::pair<const char*, ClientSettings>> cases = {
      {"zero time-out (libcurl: wait forever)", with_timeout(milliseconds(0))},
      {"negative time-out", with_timeout(milliseconds(-1))},
      {"user agent with line break", with_user_agent("Zanto\r\nX-Injected: 1")},
  };
  for (const auto& [name, settings] : cases) {
    const auto client = Client::create(settings);
    ASSERT_FALSE(client) << name;
    EXPECT_EQ(client.error().kind, FailureKind::Other) << name;
  }
}

} // namespace
} // namespace fw::http::testing
