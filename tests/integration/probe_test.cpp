// The web-app probe against real local servers, and the command "probe_web_app" through the
// dispatcher of the running program.
#include "src/base/web_app_origin.h"
#include "src/loader/probe.h"
#include "tests/fixtures/servers/closed_port.h"
#include "tests/fixtures/servers/fixture_server.h"
#include "tests/fixtures/servers/test_certificates.h"
#include "tests/integration/probe_servers.h"
#include "tests/integration/support/running_app.h"
#include "tests/support/temp_dir.h"

#include <future>
#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

using namespace std::chrono_literals;


TEST(ProbeOrigin, AnyAnswerBelow500IsOkAndFrom500OnTrouble) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"200", "ok"}, {"301", "ok"},      {"302", "ok"},      {"401", "ok"},      {"404", "ok"},
      {"405", "ok"}, {"500", "trouble"}, {"502", "trouble"}, {"503", "trouble"},
  };
  std::vector<std::string> behaviours;
  for (const auto& [code, status] : cases)
    behaviours.push_back(code);
  auto servers = ProbeServers::start(behaviours);
  ASSERT_TRUE(servers) << servers.error();

  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    const auto origin = servers->origin(code);
    auto result = probe_origin(origin, 8s);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(status_text(result->status), expected);
    EXPECT_EQ(result->origin, origin.origin().serialize() + "/");
    // One HEAD request to /login: no body asked for, and a redirect is not followed.
    EXPECT_EQ(servers->requests(code), fw::Json::parse(R"([{"method":"HEAD","url":"/login"}])"));
  }
}

TEST(ProbeOrigin, NoAnswerIsOffline) {
  auto servers = ProbeServers::start({"hang"});
  ASSERT_TRUE(servers) << servers.error();
  auto closed = test::closed_local_port();
  ASSERT_TRUE(closed) << closed.error();
  // A server whose certificate comes from a CA that nobody trusts: the handshake fails.
  auto folder = test::TempDir::create();
  ASSERT_TRUE(folder) << folder.error();
  auto certificates = test::make_test_certificates(folder->path());
  ASSERT_TRUE(certificates) << certificates.error();
  auto tls_server = test::FixtureServer::start(
      test::ServerTls{certificates->server_certificate, certificates->server_private_key});
  ASSERT_TRUE(tls_server) << tls_server.error();

  const std::vector<std::pair<std::string, std::string>> origins = {
      {"closed port", "http://127.0.0.1:" + std::to_string(*closed)},
      {"untrusted certificate", tls_server->https_url("127.0.0.1", "")},
      {"TLS spoken to a plain HTTP server",
       "https://127.0.0.1:" + std::to_string(tls_server->http_port())},
      {"accepts and never answers", servers->origin("hang").href()},
  };
  for (const auto& [what, text] : origins) {
    SCOPED_TRACE(what);
    auto origin = fw::url::parse(text);
    ASSERT_TRUE(origin);
    auto result = probe_origin(*origin, 500ms);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(status_text(result->status), "offline");
    EXPECT_EQ(result->origin, origin->origin().serialize() + "/");
  }
}

class ProbeCommand : public ::testing::Test {
protected:
  void TearDown() override { set_probe_test_overrides({}); }
};

// The compiled-in origin, with the answer's keys in their order. This machine may or may not
// reach it, so only the status's form is checked.
TEST_F(ProbeCommand, AnswersStatusThenTheCompiledInOrigin) {
  RunningApp running;
  EXPECT_EQ(running.page().window("main").url, kLoader);
  auto answer = running.page().call("main", "probe_web_app");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  ASSERT_TRUE(answer.value.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.value.items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"status", "origin"}));
  const std::string status = answer.value["status"].get<std::string>();
  EXPECT_TRUE(status == "ok" || status == "trouble" || status == "offline") << status;
  EXPECT_EQ(answer.value["origin"], app_origin().origin().serialize() + "/");
  EXPECT_TRUE(answer.value["origin"].get<std::string>().ends_with("/"));
}

TEST_F(ProbeCommand, AnswersTheProbeOfALocalServer) {
  auto servers = ProbeServers::start({"302", "502"});
  ASSERT_TRUE(servers) << servers.error();
  RunningApp running;
  for (const auto& [code, status] : {std::pair{"302", "ok"}, std::pair{"502", "trouble"}}) {
    set_probe_test_overrides({servers->origin(code), std::nullopt});
    auto answer = running.page().call("main", "probe_web_app");
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    EXPECT_EQ(answer.value.dump(), std::string(R"({"status":")") + status + R"(","origin":")" +
                                       servers->origin(code).href() + R"("})");
  }
}

// Probes that wait on a server which never answers hold only their own tasks: other probes and
// in-place commands are answered meanwhile.
TEST_F(ProbeCommand, AHangingServerHoldsNothingElseUp) {
  auto servers = ProbeServers::start({"hang", "200"});
  ASSERT_TRUE(servers) << servers.error();
  RunningApp running;
  set_probe_test_overrides({servers->origin("hang"), 60s});
  std::vector<std::future<fw::headless::CallResult>> hanging;
  for (int i = 0; i < 4; ++i)
    hanging.push_back(running.page().invoke("main", "probe_web_app"));
  ASSERT_TRUE(servers->wait_until_held(4));

  set_probe_test_overrides({servers->origin("200"), std::nullopt});
  auto probe = running.page().call("main", "probe_web_app");
  ASSERT_TRUE(probe.ok) << probe.value.dump();
  EXPECT_EQ(probe.value["status"], "ok");
  auto in_place = running.page().call("main", "set_keep_in_background", {{"enabled", false}});
  EXPECT_FALSE(in_place.ok);
  EXPECT_EQ(in_place.value, "Native commands are available only to Zanto");
  for (auto& call : hanging)
    EXPECT_EQ(call.wait_for(0s), std::future_status::timeout);

  servers->release();
  for (auto& call : hanging) {
    ASSERT_EQ(call.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(call.get().value["status"], "ok");
  }
}

TEST_F(ProbeCommand, NoAnswerWithinTheTimeOutIsOffline) {
  auto servers = ProbeServers::start({"hang"});
  ASSERT_TRUE(servers) << servers.error();
  RunningApp running;
  set_probe_test_overrides({servers->origin("hang"), 400ms});
  auto answer = running.page().call("main", "probe_web_app");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value["status"], "offline");
  EXPECT_EQ(answer.value["origin"], servers->origin("hang").href());
}

} // namespace
} // namespace zanto::testing
