// The hand-over between real, separate launches of a small program around it.

#include "framework/plugins/single_instance/primary_instance.h"
#include "framework/plugins/single_instance/wire_format.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fw::single_instance {
namespace {

namespace fs = std::filesystem;
using zanto::test::ChildProcess;

// Every launch in a test uses this identifier, so all of them compete for the same running
// instance.
constexpr const char* kIdentifier = "test.app";

// Extra probe flags and a starting folder for one launch; both are empty by default.
struct LaunchOptions {
  std::vector<std::string> flags = {};
  std::string working_directory = {};
};

class HandOverProcessTest : public ::testing::Test {
protected:
  // Each fixture gives its launches their own runtime folder, through XDG_RUNTIME_DIR, and their
  // own fallback parent. Probe flags go before "--" and the launch's arguments after it; value()
  // throws if the spawn fails.
  std::unique_ptr<ChildProcess> launch(const std::vector<std::string>& args,
                                       const LaunchOptions& options = {}) {
    std::vector<std::string> arguments{SINGLE_INSTANCE_PROBE, "--id", kIdentifier,
                                       "--fallback-parent", fallback_parent_.path().string()};
    arguments.insert(arguments.end(), options.flags.begin(), options.flags.end());
    arguments.push_back("--");
    arguments.insert(arguments.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(
        ChildProcess::spawn(arguments,
                            {.environment = {{"XDG_RUNTIME_DIR", runtime_.path().string()}},
                             .working_directory = options.working_directory})
            .value());
  }

  // Starts a launch that must become the running instance.
  std::unique_ptr<ChildProcess> launch_primary(const fs::path& expected_folder) {
    auto primary = launch({"primary"});
    // A primary first prints "primary" and its socket path. Reading that line also waits until it
    // has announced itself before any later launch starts.
    EXPECT_EQ(primary->read_line(), "primary " + (expected_folder / "test.app.sock").string());
    return primary;
  }

  static nlohmann::json next_request(ChildProcess& primary) {
    auto line = primary.read_line();
    // A handed-over launch shows up on the primary's output as "request " followed by JSON, hence
    // substr(8). Any other line fails the test and yields a null JSON value.
    EXPECT_TRUE(line && line->starts_with("request ")) << line.value_or("<no line>");
    if (!line || !line->starts_with("request "))
      return nullptr;
    return nlohmann::json::parse(line->substr(8));
  }

  fs::path socket_path() const { return runtime_ / "test.app.sock"; }

  // A client of the running instance that sends `bytes` and then stalls. Its reads are bounded
  // so that a connection the server never closes fails the test instead of hanging it.
  UniqueFd stalled_client(const std::string& bytes = {}) const {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A 20-second SO_RCVTIMEO makes recv return an error instead of blocking forever.
    const timeval bound{20, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path().c_str());
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    if (!bytes.empty()) {
      EXPECT_EQ(::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(bytes.size()));
    }
    return fd;
  }

  // True when the server closed `client` without answering it.
  static bool closed_unanswered(const UniqueFd& client) {
    char answer = 0;
    const auto got = ::recv(client.get(), &answer, 1, 0);
    // An orderly end of stream or a reset counts as closed. A received byte or a timeout does not.
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }

  // Two separate temporary folders, one for the runtime folder and one for the fallback parent,
  // created anew for each test.
  zanto::test::TempDir runtime_ = zanto::test::TempDir::create().value();
  zanto::test::TempDir fallback_parent_ = zanto::test::TempDir::create().value();
};

TEST_F(HandOverProcessTest, LaterLaunchesHandTheirArgumentsAndFolderToTheRunningInstance) {
  auto primary = launch_primary(runtime_.path());
  // The space in the name checks that the working directory reaches the primary unchanged.
  const auto work = fallback_parent_ / "work dir";
  fs::create_directory(work);

  // The second launch passes an option-like argument and an empty string, which must arrive
  // exactly as given.
  const std::vector<std::vector<std::string>> launches = {
      {"x", "zanto-desktop://open?path=/a"},
      {"--flag", "second launch", ""},
  };
  for (const auto& args : launches) {
    auto later = launch(args, {.working_directory = work.string()});
    EXPECT_EQ(later->read_line(), "handed-over");
    EXPECT_EQ(later->wait(), 0);
    auto request = next_request(*primary);
    EXPECT_EQ(request["args"], nlohmann::json(args));
    EXPECT_EQ(request["cwd"], work.string());
  }

  // Closing the primary's input ends it; it must then exit with 0 and leave no socket file behind.
  primary->close_input();
  EXPECT_EQ(primary->wait(), 0);
  EXPECT_FALSE(fs::exists(socket_path())) << "the running instance removes its socket";
}

TEST_F(HandOverProcessTest, ALaunchAfterACrashReplacesTheLeftoverSocket) {
  // Two ways a socket file can outlive its instance. Each is followed by a fresh primary that must
  // take over the same path.
  const std::function<void()> leave_socket_behind[] = {
      // An instance killed without any chance to clean up.
      [&] {
        auto crashed = launch_primary(runtime_.path());
        crashed->kill_now();
        (void)crashed->wait();
      },
      // A socket that was bound and closed but never removed.
      [&] {
        // Binding creates the socket file, and closing without unlink leaves it there with nobody
        // listening.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket_path().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
      },
  };
  for (const auto& leave_behind : leave_socket_behind) {
    leave_behind();
    ASSERT_TRUE(fs::exists(fs::symlink_status(socket_path())));

    auto primary = launch_primary(runtime_.path());
    auto later = launch({"after-crash"});
    EXPECT_EQ(later->read_line(), "handed-over");
    EXPECT_EQ(next_request(*primary)["args"], nlohmann::json({"after-crash"}));
    primary->close_input();
    EXPECT_EQ(primary->wait(), 0);
  }
}

TEST_F(HandOverProcessTest, ARuntimeFolderOthersCanOpenIsPassedOver) {
  // With a world-writable runtime folder, the primary must use fw-<uid> under the fallback parent
  // instead, created with mode 0700.
  ASSERT_EQ(::chmod(runtime_.path().c_str(), 0777), 0);
  const auto fallback = fallback_parent_ / ("fw-" + std::to_string(::getuid()));

  auto primary = launch_primary(fallback);
  auto later = launch({"via-fallback"});
  EXPECT_EQ(later->read_line(), "handed-over");
  EXPECT_EQ(next_request(*primary)["args"], nlohmann::json({"via-fallback"}));

  EXPECT_TRUE(fs::is_empty(runtime_.path())) << "nothing is created in the open folder";
  struct stat info {};
  ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
  // The mask 07777 keeps the setuid, setgid and sticky bits too, so any of them would also fail
  // the 0700 check.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  primary->close_input();
  EXPECT_EQ(primary->wait(), 0);
}

// Without a usable runtime folder, another user who made the shared fallback first once kept
// the program from starting at all; every launch now meets in the user's own cache folder.
TEST_F(HandOverProcessTest, ASquattedFallbackSendsEveryLaunchToTheUsersOwnFolder) {
  ASSERT_EQ(::chmod(runtime_.path().c_str(), 0777), 0);
  const auto squatted = fallback_parent_ / ("fw-" + std::to_string(::getuid()));
  fs::create_directory(squatted);
  // The fallback already exists and is world-writable, as if someone else had made it. With
  // XDG_CACHE_HOME set, launches must meet under the cache folder instead.
  ASSERT_EQ(::chmod(squatted.c_str(), 0777), 0);
  const zanto::test::TempDir cache = zanto::test::TempDir::create().value();
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const auto own = cache / ("fw-" + std::to_string(::getuid()));

  auto primary = launch_primary(own);
  auto later = launch({"via-own-folder"});
  EXPECT_EQ(later->read_line(), "handed-over");
  EXPECT_EQ(next_request(*primary)["args"], nlohmann::json({"via-own-folder"}));
  EXPECT_TRUE(fs::is_empty(squatted)) << "nothing is created in the squatter's folder";
  primary->close_input();
  EXPECT_EQ(primary->wait(), 0);
}

TEST_F(HandOverProcessTest, SimultaneousLaunchesElectExactlyOneRunningInstance) {
  constexpr int kRounds = 10;
  // Ten rounds of three launches give the race many chances to produce two primaries.
  constexpr int kLaunches = 3;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<ChildProcess>> launches;
    for (int i = 0; i < kLaunches; ++i)
      launches.push_back(launch({"launch-" + std::to_string(i)}, {.flags = {"--wait-for-go"}}));
    // Released together: every launch is waiting on its standard input.
    for (auto& each : launches)
      each->write_line("go");

    // Exactly one launch must announce itself as primary, and every other one must report a
    // hand-over.
    ChildProcess* primary = nullptr;
    int handed_over = 0;
    for (auto& each : launches) {
      auto line = each->read_line();
      ASSERT_TRUE(line) << "round " << round;
      if (line->starts_with("primary ")) {
        EXPECT_EQ(primary, nullptr) << "round " << round << ": two running instances";
        primary = each.get();
      } else {
        EXPECT_EQ(*line, "handed-over") << "round " << round;
        ++handed_over;
      }
    }
    ASSERT_NE(primary, nullptr) << "round " << round;
    EXPECT_EQ(handed_over, kLaunches - 1);

    // A set of first arguments shows that both other launches arrived, each once, in any order.
    std::set<std::string> received;
    for (int i = 0; i < kLaunches - 1; ++i)
      received.insert(next_request(*primary)["args"][0].get<std::string>());
    EXPECT_EQ(received.size(), static_cast<std::size_t>(kLaunches - 1));

    // All inputs are closed before any wait, so no launch stays blocked on its input while another
    // is being waited for.
    for (auto& each : launches)
      each->close_input();
    for (auto& each : launches)
      EXPECT_EQ(each->wait(), 0);
  }
}

TEST_F(HandOverProcessTest, StalledClientsDoNotHoldUpALaterLaunch) {
  auto primary = launch_primary(runtime_.path());
  // A complete encoded request that is handed out in pieces: the first six bytes to the slow
  // client, and only the length prefix to the announcing one.
  const std::string message = encode_request({{"dripped"}, "/"});

  std::vector<UniqueFd> idle;
  // Fifty connections that never send anything.
  for (int i = 0; i < 50; ++i)
    idle.push_back(stalled_client());
  // One sends its request a few bytes at a time; one announces a long message and stops.
  auto slow_drip = stalled_client(message.substr(0, 6));
  auto announced = stalled_client(message.substr(0, kLengthPrefixBytes));

  auto later = launch({"zanto-desktop://open?path=/a"});
  EXPECT_EQ(later->read_line(), "handed-over");
  EXPECT_EQ(later->wait(), 0);
  EXPECT_EQ(next_request(*primary)["args"], nlohmann::json({"zanto-desktop://open?path=/a"}));

  // The slow one is still being served, and is answered once its last byte arrives.
  for (std::size_t at = 6; at < message.size(); ++at)
    ASSERT_EQ(::send(slow_drip.get(), &message[at], 1, MSG_NOSIGNAL), 1);
  // The acknowledgement comes only after the last byte, showing the slow client stayed open while
  // the later launch was served.
  char answer = 0;
  EXPECT_EQ(::recv(slow_drip.get(), &answer, 1, 0), 1);
  EXPECT_EQ(answer, kAcknowledgement);
  EXPECT_EQ(next_request(*primary)["args"], nlohmann::json({"dripped"}));

  primary->close_input();
  EXPECT_EQ(primary->wait(), 0);
}

TEST_F(HandOverProcessTest, BeyondTheCapTheOldestStalledClientsMakeRoom) {
  // A cap of 4 against 20 idle clients. The check below expects the 16 oldest to be closed without
  // an answer.
  auto primary = launch({"primary"}, {.flags = {"--max-connections", "4"}});
  ASSERT_TRUE(primary->read_line());

  std::vector<UniqueFd> idle;
  for (int i = 0; i < 20; ++i)
    idle.push_back(stalled_client());
  auto later = launch({"past-the-cap"});
  EXPECT_EQ(later->read_line(), "handed-over");
  EXPECT_EQ(next_request(*primary)["args"], nlohmann::json({"past-the-cap"}));

  // All 20 were taken before the launch, in order; all but the 4 newest were pushed out.
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(closed_unanswered(idle[i])) << "client " << i;
  primary->close_input();
  EXPECT_EQ(primary->wait(), 0);
}

TEST_F(HandOverProcessTest, AStalledClientIsClosedAtItsDeadline) {
  // A short deadline, so that the test need not wait out the real one.
  auto primary = launch({"primary"}, {.flags = {"--timeout-ms", "100"}});
  ASSERT_TRUE(primary->read_line());
  const std::string message = encode_request({{"never finished"}, "/"});
  auto idle = stalled_client();
  auto partial = stalled_client(message.substr(0, message.size() - 1));
  // Both the idle client and the one missing its last byte must be closed unanswered once the 100
  // ms deadline passes, well within recv's 20-second bound.
  EXPECT_TRUE(closed_unanswered(idle));
  EXPECT_TRUE(closed_unanswered(partial));

  auto later = launch({"after-deadline"});
  EXPECT_EQ(later->read_line(), "handed-over");
  EXPECT_EQ(next_request(*primary)["args"], nlohmann::json({"after-deadline"}));
  primary->close_input();
  EXPECT_EQ(primary->wait(), 0);
}

TEST_F(HandOverProcessTest, ALaterLaunchGivesUpOnAnInstanceThatDoesNotAnswer) {
  enum class Holder { ListensButNeverAnswers, NeverListens };
  for (Holder holder : {Holder::ListensButNeverAnswers, Holder::NeverListens}) {
    // This test process plays the running instance that is stuck.
    int lock = ::open((runtime_ / "test.app.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Holding the lock makes later launches treat this test process as the running instance.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    int listener = -1;
    // One case has a socket whose backlog accepts connections that are never read, the other has
    // no socket at all. Both must end in a timeout.
    if (holder == Holder::ListensButNeverAnswers) {
      listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, socket_path().c_str());
      ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
      ASSERT_EQ(::listen(listener, 4), 0);
    }

    // With a 200 ms timeout, the launch gives up quickly, prints an error line and exits with
    // status 1.
    auto later = launch({"ignored"}, {.flags = {"--timeout-ms", "200"}});
    auto line = later->read_line();
    EXPECT_TRUE(line && line->starts_with("error no-answer ")) << line.value_or("<no line>");
    EXPECT_EQ(later->wait(), 1);

    // The listener, socket file and lock are released so the next case starts from a clean runtime
    // folder.
    if (listener >= 0)
      ::close(listener);
    ::unlink(socket_path().c_str());
    ::close(lock);
  }
}

} // namespace
} // namespace fw::single_instance
