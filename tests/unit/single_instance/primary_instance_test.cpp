// The running instance's side, in this process: what it accepts, and what it leaves behind.

#include "framework/plugins/single_instance/hand_over.h"
#include "framework/plugins/single_instance/wire_format.h"
#include "tests/unit/single_instance/temp_folder.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>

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

  test::TempFolder runtime_;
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
