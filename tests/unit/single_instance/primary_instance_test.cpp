// The running instance's side, in this process: what it accepts, and what it leaves behind.

#include "framework/plugins/single_instance/hand_over.h"
#include "framework/plugins/single_instance/wire_format.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

namespace fw::single_instance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Requests the running instance has taken, in order.
class Inbox {
public:
  void add(LaunchRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    changed_.notify_all();
  }
  std::vector<LaunchRequest> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 20s, [&] { return requests_.size() >= count; });
    return requests_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<LaunchRequest> requests_;
};

class PrimaryInstanceTest : public ::testing::Test {
protected:
  HandOverOptions options(std::chrono::milliseconds timeout = 5s) const {
    HandOverOptions result;
    result.folders.runtime_dir = runtime_.path();
    result.folders.fallback_parent = runtime_.path();
    result.answer_timeout = timeout;
    return result;
  }

  std::unique_ptr<PrimaryInstance> become_primary(std::chrono::milliseconds timeout = 5s) {
    auto role = hand_over_or_continue("test.app", {{"first"}, "/"}, options(timeout));
    if (!role || !std::holds_alternative<std::unique_ptr<PrimaryInstance>>(*role)) {
      ADD_FAILURE() << "not the running instance";
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<PrimaryInstance>>(*role));
  }

  bool hands_over(const LaunchRequest& request) const {
    auto role = hand_over_or_continue("test.app", request, options());
    return role && std::holds_alternative<HandedOver>(*role);
  }

  // A raw client on the socket; reads are bounded so a missing close fails instead of hanging.
  int connect_raw() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval bound{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (runtime_ / "test.app.sock").c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  }

  zanto::test::TempDir runtime_ = zanto::test::TempDir::create().value();
};

std::string prefixed(std::uint32_t length, const std::string& body) {
  std::string message;
  for (int shift = 24; shift >= 0; shift -= 8)
    message.push_back(static_cast<char>((length >> shift) & 0xFF));
  return message + body;
}

TEST_F(PrimaryInstanceTest, DropsMalformedMessagesUnansweredAndKeepsServing) {
  auto primary = become_primary();
  ASSERT_TRUE(primary);
  Inbox inbox;
  primary->start([&](LaunchRequest request) { inbox.add(std::move(request)); });

  const std::string bad_body = R"({"args": [1], "cwd": "/"})";
  const std::string messages[] = {
      prefixed(8, "not json"),
      prefixed(static_cast<std::uint32_t>(bad_body.size()), bad_body),
      prefixed(0, ""),
      prefixed(kMaxMessageBytes + 1, "{}"),
      prefixed(100, R"({"args": [)"), // then the sender closes
      "",                             // connects and closes without a word
  };
  for (const auto& message : messages) {
    int fd = connect_raw();
    ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(message.size()));
    ::shutdown(fd, SHUT_WR);
    // Closed without an answer: end of stream, or a reset when the request was left unread.
    char answer = 0;
    const auto got = ::recv(fd, &answer, 1, 0);
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "answered a malformed message";
    ::close(fd);
  }

  const LaunchRequest good{{"x", "zanto-desktop://open?path=/a"}, "/somewhere"};
  EXPECT_TRUE(hands_over(good));
  EXPECT_EQ(inbox.wait_for(1), std::vector<LaunchRequest>{good});
}

TEST_F(PrimaryInstanceTest, IgnoresRequestsFromAnotherUser) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as another user needs root";
  // A folder others can enter, so that the other user reaches the socket at all: only the peer
  // check is left to turn them away.
  fs::permissions(runtime_.path(), fs::perms::owner_all | fs::perms::others_exec);
  const auto shared = runtime_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  const auto socket_path = shared / "test.app.sock";
  UniqueFd lock(::open((shared / "test.app.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  auto primary = PrimaryInstance::listen_with_lock(std::move(lock), socket_path, {.deadline = 5s});
  ASSERT_TRUE(primary) << primary.error().message;
  fs::permissions(socket_path, fs::perms::all);
  Inbox inbox;
  (*primary)->start([&](LaunchRequest request) { inbox.add(std::move(request)); });

  const std::string message = encode_request({{"from", "nobody"}, "/"});
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls: exit status 0 = closed unanswered, 1 = answered, 2+ = setup.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      ::_exit(3);
    // The running instance may drop us before the request is even sent.
    if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) < 0)
      ::_exit(0);
    char answer = 0;
    ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The same message from the owner is taken.
  UniqueFd owner(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::connect(owner.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::send(owner.get(), message.data(), message.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(message.size()));
  char answer = 0;
  EXPECT_EQ(::recv(owner.get(), &answer, 1, 0), 1);
  EXPECT_EQ(inbox.wait_for(1), (std::vector<LaunchRequest>{{{"from", "nobody"}, "/"}}));
}

TEST_F(PrimaryInstanceTest, AnIdleClientDoesNotHoldUpShutdown) {
  // With an hour to send its request, only the stop signal can end the wait.
  auto primary = become_primary(1h);
  ASSERT_TRUE(primary);
  primary->start([](LaunchRequest) {});
  int idle = connect_raw();
  primary.reset();
  ::close(idle);
  EXPECT_FALSE(fs::exists(runtime_ / "test.app.sock"));
}

TEST_F(PrimaryInstanceTest, LaunchesBeforeStartWaitForIt) {
  auto primary = become_primary();
  ASSERT_TRUE(primary);
  std::thread later([&] { EXPECT_TRUE(hands_over({{"early"}, "/"})); });
  // The later launch may be queued or still connecting; either way it is answered once we start.
  Inbox inbox;
  primary->start([&](LaunchRequest request) { inbox.add(std::move(request)); });
  later.join();
  EXPECT_EQ(inbox.wait_for(1).size(), 1u);
}

// A launch can find the lock taken while its holder has not bound its socket yet, or has just
// ended. It must wait for whichever comes next rather than give up.
TEST_F(PrimaryInstanceTest, ALaunchBetweenLockAndListenWaitsForTheHolder) {
  enum class Holder { StartsListening, Ends };
  for (Holder holder : {Holder::StartsListening, Holder::Ends}) {
    UniqueFd lock(::open((runtime_ / "test.app.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    Inbox inbox;
    std::unique_ptr<PrimaryInstance> holder_instance;
    int pauses = 0;

    // The holder acts while the launch pauses after finding nobody listening.
    auto later_options = options();
    later_options.pause = [&](std::chrono::milliseconds) {
      if (++pauses > 1)
        return;
      if (holder == Holder::Ends) {
        lock.reset();
        return;
      }
      auto primary = PrimaryInstance::listen_with_lock(std::move(lock), runtime_ / "test.app.sock",
                                                       {.deadline = 5s});
      ASSERT_TRUE(primary);
      holder_instance = std::move(*primary);
      holder_instance->start([&](LaunchRequest request) { inbox.add(std::move(request)); });
    };
    auto outcome = hand_over_or_continue("test.app", {{"later"}, "/"}, later_options);

    ASSERT_TRUE(outcome) << outcome.error().message;
    EXPECT_EQ(pauses, 1);
    if (holder == Holder::StartsListening) {
      EXPECT_TRUE(std::holds_alternative<HandedOver>(*outcome));
      EXPECT_EQ(inbox.wait_for(1), (std::vector<LaunchRequest>{{{"later"}, "/"}}));
    } else {
      EXPECT_TRUE(std::holds_alternative<std::unique_ptr<PrimaryInstance>>(*outcome));
    }
  }
}

TEST_F(PrimaryInstanceTest, EndingReleasesTheLockAndRemovesOnlyItsOwnSocket) {
  const auto socket_path = runtime_ / "test.app.sock";
  {
    auto primary = become_primary();
    ASSERT_TRUE(primary);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_path)));

  auto primary = become_primary();
  ASSERT_TRUE(primary) << "the lock was released";
  // Someone replaced the socket file: it is not ours to remove any more.
  fs::remove(socket_path);
  int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  primary.reset();
  EXPECT_TRUE(fs::exists(fs::symlink_status(socket_path)));
  ::close(other);
}

TEST_F(PrimaryInstanceTest, RefusesUnusableIdentifiersAndFolders) {
  for (const char* identifier : {"", ".hidden", "a/b", "../up", "sp ace"}) {
    auto role = hand_over_or_continue(identifier, {}, options());
    ASSERT_FALSE(role) << identifier;
    EXPECT_EQ(role.error().kind, HandOverFailure::System) << identifier;
  }

  const auto fallback = runtime_ / ("fw-" + std::to_string(::getuid()));
  fs::create_directory(fallback);
  fs::permissions(fallback, fs::perms::all);
  HandOverOptions open_fallback;
  open_fallback.folders.fallback_parent = runtime_.path();
  auto role = hand_over_or_continue("test.app", {}, open_fallback);
  ASSERT_FALSE(role);
  EXPECT_EQ(role.error().kind, HandOverFailure::NoPrivateFolder);

  const auto deep = runtime_ / std::string(120, 'd');
  fs::create_directory(deep);
  fs::permissions(deep, fs::perms::owner_all);
  HandOverOptions long_path = options();
  long_path.folders.runtime_dir = deep;
  role = hand_over_or_continue("test.app", {}, long_path);
  ASSERT_FALSE(role);
  EXPECT_EQ(role.error().kind, HandOverFailure::System);
}

} // namespace
} // namespace fw::single_instance
