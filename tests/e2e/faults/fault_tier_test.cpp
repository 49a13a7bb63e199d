// The fault tier: the real program under a broken desktop. In each case a page of the fixture web
// app calls a cheap command every 100 ms (a heartbeat) while the fault is in place and the case's
// commands run; the longest time without an answer is how long the window could not react. It
// is printed as a figure and bounded generously, and each command must answer what its feature
// answers without its service.
//
// A case is a row: how the session bus is (a private one with chosen services, none, or one that
// never answers), what breaks once the web app runs, and the commands with their answers.
#include "src/auth/service/messages.h"
#include "tests/e2e/faults/private_desktop.h"
#include "tests/e2e/program/program_session.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace zanto::test {
namespace {

using namespace std::chrono_literals;

// Far above any healthy gap (about 100 ms) and far below what a wait on a service costs (its
// time-out or forever).
constexpr auto kLongestGapBound = 2000ms;

enum class Bus { Private, None, StalledFromStart };
enum class MidRun { Nothing, FreezeKeyring, FreezeBus };

struct Call {
  std::string command;
  // nullopt: the command succeeds; otherwise the message it is refused with.
  std::optional<std::string> error;
};

struct FaultCase {
  std::string name;
  Bus bus = Bus::Private;
  DesktopServices services = {};
  MidRun mid_run = MidRun::Nothing;
  std::vector<Call> calls;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& row) {
  return out << row.name;
}

const std::string kSaveFailed(auth::kCouldNotSaveSignIn);
const std::string kRemoveFailed(auth::kCouldNotRemoveSignIn);
const std::string kNotifyFailed = "Could not show notification";

const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> cases = {
      {.name = "LockedKeyring",
       .services = {.keyring = Keyring::Locked},
       .calls = {{"auth_begin_google", kSaveFailed}}},
      {.name = "KeyringHoldsItsNameAndNeverAnswers",
       .mid_run = MidRun::FreezeKeyring,
       .calls = {{"auth_begin_google", kSaveFailed}, {"auth_sign_out", kRemoveFailed}}},
      {.name = "BusStallsFromTheStart",
       .bus = Bus::StalledFromStart,
       .calls = {{"auth_begin_google", kSaveFailed},
                 {"notify", kNotifyFailed},
                 {"set_badge", std::nullopt}}},
      {.name = "BusFreezesMidRun",
       .mid_run = MidRun::FreezeBus,
       .calls = {{"auth_begin_google", kSaveFailed}, {"set_badge", std::nullopt}}},
      {.name = "NoBus",
       .bus = Bus::None,
       .calls = {{"auth_begin_google", kSaveFailed},
                 {"notify", kNotifyFailed},
                 {"set_badge", std::nullopt}}},
      {.name = "NoKeyring",
       .services = {.keyring = Keyring::None},
       .calls = {{"auth_begin_google", kSaveFailed}}},
      {.name = "NoNotificationDaemon",
       .services = {.notifications = false},
       .calls = {{"notify", kNotifyFailed}}},
      {.name = "NoTrayHost",
       .services = {.tray_host = false},
       .calls = {{"set_badge", std::nullopt}}},
  };
  return cases;
}

class FaultTier : public ::testing::TestWithParam<FaultCase> {
protected:
  void SetUp() override {
    origin = require_session_and_fixture_origin();
    folders.emplace();
  }

  // The bus the program is started with, brought up for the case.
  std::string case_bus_address(const FaultCase& row) {
    switch (row.bus) {
    case Bus::Private:
      desktop.emplace(folders->root() / "desktop", row.services);
      return desktop->address();
    case Bus::None:
      return "unix:path=" + (folders->root() / "no-bus-here").string();
    case Bus::StalledFromStart:
      stalled.emplace(folders->root() / "stalled-bus");
      return stalled->address();
    }
    throw std::logic_error("unknown bus");
  }

  void apply(MidRun fault) {
    if (fault == MidRun::FreezeKeyring)
      desktop->freeze_keyring();
    else if (fault == MidRun::FreezeBus)
      desktop->freeze_bus();
  }

  fw::Json ask_page(FixtureWebApp& web_app, const std::string& action,
                    std::chrono::seconds limit) {
    if (!web_app.post("/control/action?name=" + action, 10s))
      throw std::runtime_error("the fixture did not take " + action);
    auto report = web_app.wait_report(action, limit);
    if (!report)
      throw std::runtime_error("no answer to " + action + " within the limit");
    return (*report)["value"];
  }

  FixtureOrigin origin;
  std::optional<ProgramFolders> folders;
  std::optional<PrivateDesktop> desktop;
  std::optional<StalledBus> stalled;
};

TEST_P(FaultTier, TheWindowKeepsAnsweringAndEachFeatureFailsAlone) {
  const FaultCase& row = GetParam();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", case_bus_address(row).c_str(), 1);

  auto web_app = FixtureWebApp::start(origin.host, origin.port, {"--scenario", "heartbeat"});
  ASSERT_TRUE(web_app) << web_app.error();
  auto program = start_program_process({});
  // The loader ran and handed over to the web app: the window came up.
  ASSERT_TRUE(web_app->wait_report("heartbeat-started", 60s)) << "the web app never loaded";

  apply(row.mid_run);
  ask_page(*web_app, "heartbeat-reset", 10s);
  for (const auto& call : row.calls) {
    const auto answer = ask_page(*web_app, call.command, 30s);
    std::cout << "[ fault ] " << row.name << ": " << call.command << " answered in "
              << answer.value("elapsedMs", -1) << " ms\n";
    if (call.error)
      EXPECT_EQ(answer.value("error", fw::Json()), *call.error)
          << call.command << ": " << answer.dump();
    else
      EXPECT_EQ(answer.value("ok", false), true) << call.command << ": " << answer.dump();
  }
  const auto heartbeat = ask_page(*web_app, "heartbeat", 30s);
  const long long longest_ms = heartbeat.value("longestGapMs", -1LL);
  std::cout << "[ fault ] " << row.name << ": longest gap between heartbeat answers "
            << longest_ms << " ms over " << heartbeat.value("beats", 0) << " answers\n";
  EXPECT_GE(longest_ms, 0) << heartbeat.dump();
  EXPECT_LT(longest_ms, kLongestGapBound.count()) << "the window stopped answering";
  if (desktop)
    desktop->thaw(); // so the program can end the way it usually does
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTier, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zanto::test
