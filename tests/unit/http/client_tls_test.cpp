// TLS against a local HTTPS fixture with a certificate from a CA made for this test run.
#include "tests/fixtures/servers/test_certificates.h"
#include "tests/fixtures/servers/tls_fixture_server.h"
#include "tests/unit/http/http_test_support.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace fw::http::testing {
namespace {

using zanto::test::kTestHostName;

// Each test starts its own TLS fixture, whose certificate comes from the test CA.
class TlsServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto tls = zanto::test::TlsFixtureServer::start();
    ASSERT_TRUE(tls) << tls.error();
    // The fixture is moved into tls_, and server_ then points into tls_. tls_ must stay in place
    // for as long as server_ is used.
    tls_.emplace(std::move(*tls));
    certificates_ = tls_->certificates;
    server_ = &tls_->server;
  }

  std::optional<zanto::test::TlsFixtureServer> tls_;
  zanto::test::TestCertificates certificates_;
  zanto::test::FixtureServer* server_ = nullptr;
};

TEST_F(TlsServerTest, UntrustedCertificateIsTls) {
  // Only the system's CAs are trusted, and none of them issued the fixture's certificate.
  const Client client = make_client();

  // The loopback address is used instead of the test host name so that name resolution cannot be
  // the cause of the failure.
  const auto answer = client.get(server_->https_url("127.0.0.1", "/status/200"));

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Tls);
  EXPECT_FALSE(answer.error().description.empty());
}

// Sending plain HTTP to the TLS port must fail; the kind of failure is not checked.
TEST_F(TlsServerTest, PlainHttpToTheTlsPortIsNoAnswer) {
  const Client client = make_client();
  // https_port() is dereferenced without a check; the fixture started successfully in SetUp.
  const auto answer =
      client.get("http://127.0.0.1:" + std::to_string(*server_->https_port()) + "/");

  ASSERT_FALSE(answer) << describe(answer);
}

#ifdef FW_TEST_BUILD

// Adds the test CA to the trusted set and maps both test host names to loopback. It throws instead
// of using ASSERT because gtest's ASSERT macros work only in functions returning void.
Client make_trusting_client(const zanto::test::TestCertificates& certificates,
                            ClientSettings settings = {}) {
  TransportOverrides overrides;
  overrides.extra_ca_file = certificates.ca_certificate;
  overrides.host_mappings = {{.host = std::string(kTestHostName), .address = "127.0.0.1"},
                             {.host = "other.zanto.test", .address = "127.0.0.1"}};
  auto client = Client::create(std::move(settings), std::move(overrides));
  if (!client) {
    throw std::runtime_error("Client::create failed: " + client.error().description);
  }
  return std::move(*client);
}

// failure holds the expected kind when the request must fail and is empty when a 200 answer is
// expected.
struct TrustCase {
  const char* name;
  const char* host;
  std::optional<FailureKind> failure; // empty: a 200 answer
  friend void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }
};

class TrustedTestCa : public TlsServerTest, public ::testing::WithParamInterface<TrustCase> {};

// The certificate is checked against the host named in the URL, not against the loopback address
// it is mapped to.
TEST_P(TrustedTestCa, VerifiesCertificateAgainstTheUrlsHost) {
  const Client client = make_trusting_client(certificates_);

  const auto answer = client.get(server_->https_url(GetParam().host, "/status/200"));

  if (GetParam().failure) {
    ASSERT_FALSE(answer) << describe(answer);
    EXPECT_EQ(answer.error().kind, *GetParam().failure);
  } else {
    ASSERT_TRUE(answer) << describe(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "status 200\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, TrustedTestCa,
    ::testing::Values(TrustCase{"MappedTestHostOnCertificate", "app.zanto.test", std::nullopt},
                      TrustCase{"LoopbackAddressOnCertificate", "127.0.0.1", std::nullopt},
                      // Mapped to the same server, but the certificate does not name it.
                      TrustCase{"MappedHostNotOnCertificate", "other.zanto.test", FailureKind::Tls},
                      // Without a mapping the test domain does not resolve at all.
                      TrustCase{"UnmappedTestDomain", "nowhere.zanto.invalid",
                                FailureKind::Resolve}),
    [](const auto& info) { return std::string(info.param.name); });

// The mapping lets the request reach the server, but without the test CA the certificate is still
// refused as Tls.
TEST_F(TlsServerTest, HostMappingAloneDoesNotAddTrust) {
  TransportOverrides overrides;
  overrides.host_mappings = {{.host = std::string(kTestHostName), .address = "127.0.0.1"}};
  const auto client = Client::create({}, std::move(overrides));
  ASSERT_TRUE(client) << client.error().description;

  const auto answer = client->get(server_->https_url(kTestHostName, "/status/200"));

  ASSERT_FALSE(answer) << describe(answer);
  EXPECT_EQ(answer.error().kind, FailureKind::Tls);
}

// host_port_mappings also rewrite the port. The URL has no port, yet the request reaches the
// fixture's HTTPS port and still verifies against the test host name.
TEST_F(TlsServerTest, HostMappingWithAPortReachesAFixtureForAUrlWithoutOne) {
  TransportOverrides overrides;
  overrides.extra_ca_file = certificates_.ca_certificate;
  overrides.host_port_mappings = {
      {.host = std::string(kTestHostName), .address = "127.0.0.1", .port = *server_->https_port()}};
  const auto client = Client::create({}, std::move(overrides));
  ASSERT_TRUE(client) << client.error().description;

  const auto answer = client->get("https://" + std::string(kTestHostName) + "/status/200");

  ASSERT_TRUE(answer) << describe(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(TlsServerTest, HttpsAnswersCarryHeadersAndBody) {
  const Client client = make_trusting_client(certificates_);

  const auto posted = client.post(server_->https_url(kTestHostName, "/echo"), "over tls", "text/x");
  ASSERT_TRUE(posted) << describe(posted);
  EXPECT_EQ(posted->headers.find("X-ECHO-CONTENT-TYPE"), "text/x");
  // The Host field the server received carries the test host name with the fixture's port.
  EXPECT_EQ(posted->headers.find("x-echo-host"),
            std::string(kTestHostName) + ":" + std::to_string(*server_->https_port()));
  EXPECT_EQ(posted->body, "over tls");

  // HEAD on a 301 over TLS comes back unfollowed, as over plain HTTP.
  const auto moved = client.head(server_->https_url(kTestHostName, "/status/301?location=/x"));
  ASSERT_TRUE(moved) << describe(moved);
  EXPECT_EQ(moved->status, 301);
  EXPECT_EQ(moved->headers.find("location"), "/x");
}

// The https URL redirects to the fixture's plain http URL. A following client must refuse that hop
// with kind Other instead of sending the request without TLS.
TEST_F(TlsServerTest, FollowPolicyNeverDowngradesToHttp) {
  const std::string plain_target = server_->http_url("/status/200");
  const std::string redirect =
      server_->https_url(kTestHostName, "/status/302?location=" + plain_target);

  const Client following = make_trusting_client(certificates_, following_redirects());
  const auto refused = following.get(redirect);
  ASSERT_FALSE(refused) << describe(refused);
  EXPECT_EQ(refused.error().kind, FailureKind::Other);

  // https to https is followed.
  const auto same_scheme = following.get(server_->https_url(kTestHostName, "/status/302"));
  ASSERT_TRUE(same_scheme) << describe(same_scheme);
  EXPECT_EQ(same_scheme->status, 200);
  EXPECT_EQ(same_scheme->effective_url, server_->https_url(kTestHostName, "/status/200"));
}

// A CA file that does not exist, an address containing a colon such as "::1", and an empty host
// name must each make Client::create fail with kind Other.
TEST(TransportOverrides, RefuseMissingCaFileAndUnusableMappings) {
  TransportOverrides missing_ca;
  missing_ca.extra_ca_file = "/nonexistent/zanto-test-ca.pem";
  TransportOverrides colon_in_address;
  colon_in_address.host_mappings = {{.host = "app.zanto.test", .address = "::1"}};
  TransportOverrides empty_host;
  empty_host.host_mappings = {{.host = "", .address = "127.0.0.1"}};

  for (auto& overrides : {missing_ca, colon_in_address, empty_host}) {
    const auto client = Client::create({}, overrides);
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().kind, FailureKind::Other);
  }
}

#endif // FW_TEST_BUILD

} // namespace
} // namespace fw::http::testing
