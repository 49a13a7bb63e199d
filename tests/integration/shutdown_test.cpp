// Quitting while work is in flight: the program ends in order, on its own thread, within the run
// time's deadline, and nothing of the application is left behind (the sanitizers' leak check
// runs at the end of each test's process).
#include "src/auth/service/auth_config.h"
#include "src/loader/probe.h"
#include "src/updates/spawn_update_check.h"
#include "tests/integration/probe_servers.h"
#include "tests/integration/support/sign_in_session.h"
#include "tests/unit/updater/minisign_tool.h"
#include "tests/unit/updater/release_fixture.h"

#include <gtest/gtest.h>

namespace zanto::testing {
namespace {

using namespace std::chrono_literals;
using fw::updater::testing::make_minisign_key_pair;
using fw::updater::testing::ReleaseFixture;

class Shutdown : public ::testing::Test {
protected:
  void SetUp() override {
    auto servers = ProbeServers::start({"hang"});
    ASSERT_TRUE(servers) << servers.error();
    silent_.emplace(std::move(*servers));
    auto release = ReleaseFixture::start();
    ASSERT_TRUE(release) << release.error();
    release_.emplace(std::move(*release));
    auto keys = make_minisign_key_pair(release_->folder(), "release");
    ASSERT_TRUE(keys) << keys.error();
    for (const auto& [name, value] : release_->updater_environment(*keys))
      ::setenv(name.c_str(), value.c_str(), 1);
    // The release's package is on a server that takes the request and never answers.
    auto manifest = fw::Json::parse(release_->manifest("1.2.0", "sig"));
    manifest["url"] = silent_->origin("hang").href() + "login";
    ASSERT_TRUE(release_->store("latest.json", manifest.dump()));
    // No periodic check; the test asks for one.
    set_update_wait_for_tests([](std::chrono::seconds, std::function<void()>) {});
    set_probe_test_overrides({silent_->origin("hang"), 10min});
  }
  void TearDown() override {
    set_probe_test_overrides({});
    set_update_wait_for_tests({});
  }

  std::optional<ProbeServers> silent_;
  std::optional<ReleaseFixture> release_;
};

TEST_F(Shutdown, QuitWithADownloadASignInAndAProbeInFlightEndsInOrderWithinTheDeadline) {
  SignInSession session;
  auto& page = session.running().page();
  // A sign-in completion waits on a token answer that takes ten minutes.
  ASSERT_TRUE(session.identity().start_flow(SignInSession::config().issuer, 10min));
  session.deliver({session.follow_authorize(session.begin())});
  ASSERT_TRUE(wait_until([&] {
    const auto requests = session.identity().requests("/oauth2/token");
    return requests && requests->size() == 1;
  }));
  // An update download and a probe wait on the silent server.
  ASSERT_EQ(session.call("update_check").value.at("available"), true);
  auto install = page.invoke("main", "update_install");
  ASSERT_TRUE(silent_->wait_until_held(1));
  // The loader page probes.
  page.force_url("main", "app://localhost/index.html");
  auto probe = page.invoke("main", "probe_web_app");
  ASSERT_TRUE(silent_->wait_until_held(2))
      << "the silent server saw " << silent_->requests("hang").dump() << "; update_install "
      << (install.wait_for(0s) == std::future_status::ready ? install.get().value.dump()
                                                              : std::string("waits"))
      << "; probe_web_app "
      << (probe.wait_for(0s) == std::future_status::ready ? probe.get().value.dump()
                                                          : std::string("waits"));

  const fw::WeakAppHandle application = session.running().app().weak();
  const auto quitting = std::chrono::steady_clock::now();
  EXPECT_EQ(session.running().stop(0), 0);
  const auto took = std::chrono::steady_clock::now() - quitting;

  // Every task had let go of the application and the loop's thread destroyed it.
  EXPECT_TRUE(application.expired()) << "the application outlived its loop";
  EXPECT_LT(took, fw::Runtime::kShutdownDeadline) << "the run time waited out its deadline";
  // The calls in flight were answered, not left waiting.
  ASSERT_EQ(install.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(install.get().value, "Update could not be installed. Zanto will keep running.");
  EXPECT_EQ(probe.wait_for(0s), std::future_status::ready);
}

} // namespace
} // namespace zanto::testing
