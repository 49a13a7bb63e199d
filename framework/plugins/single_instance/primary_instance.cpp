#include "framework/plugins/single_instance/primary_instance.h"

#include "framework/plugins/single_instance/socket_io.h"
#include "framework/plugins/single_instance/wire_format.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace fw::single_instance {
namespace {

std::unexpected<HandOverError> system_error(const std::string& what) {
  return std::unexpected(
      HandOverError{HandOverFailure::System, what + ": " + std::strerror(errno)});
}

bool from_same_user(int connection) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return false;
  return peer.uid == ::getuid();
}

} // namespace

std::expected<std::unique_ptr<PrimaryInstance>, HandOverError>
PrimaryInstance::listen_with_lock(UniqueFd lock, std::filesystem::path socket_path,
                                  std::chrono::milliseconds read_timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path_text = socket_path.native();
  if (path_text.size() >= sizeof(address.sun_path))
    return std::unexpected(
        HandOverError{HandOverFailure::System, "Socket path too long: " + path_text});
  std::memcpy(address.sun_path, path_text.c_str(), path_text.size() + 1);

  // Holding the lock means no live instance owns this path: whatever is there was left behind.
  if (::unlink(path_text.c_str()) != 0 && errno != ENOENT)
    return system_error("Cannot remove the old socket " + path_text);

  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid())
    return system_error("Cannot create a socket");
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return system_error("Cannot bind " + path_text);
  struct stat bound {};
  if (::lstat(path_text.c_str(), &bound) != 0)
    return system_error("Cannot inspect " + path_text);
  if (::listen(listener.get(), SOMAXCONN) != 0) {
    ::unlink(path_text.c_str());
    return system_error("Cannot listen on " + path_text);
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) {
    ::unlink(path_text.c_str());
    return system_error("Cannot create an eventfd");
  }
  return std::unique_ptr<PrimaryInstance>(
      new PrimaryInstance(std::move(lock), std::move(listener), std::move(wake),
                          std::move(socket_path), bound.st_dev, bound.st_ino, read_timeout));
}

PrimaryInstance::PrimaryInstance(UniqueFd lock, UniqueFd listener, UniqueFd wake,
                                 std::filesystem::path path, dev_t device, ino_t inode,
                                 std::chrono::milliseconds read_timeout)
    : lock_(std::move(lock)), listener_(std::move(listener)), wake_(std::move(wake)),
      socket_path_(std::move(path)), socket_device_(device), socket_inode_(inode),
      read_timeout_(read_timeout) {}

PrimaryInstance::~PrimaryInstance() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof(one));
    thread_.join();
  }
  listener_.reset();
  struct stat current {};
  if (::lstat(socket_path_.c_str(), &current) == 0 && current.st_dev == socket_device_ &&
      current.st_ino == socket_inode_)
    ::unlink(socket_path_.c_str());
  // Released last, so no other launch can take over while our socket is still in place.
  lock_.reset();
}

void PrimaryInstance::start(RequestHandler handler) {
  thread_ = std::thread([this, handler = std::move(handler)] { accept_until_stopped(handler); });
}

void PrimaryInstance::accept_until_stopped(const RequestHandler& handler) {
  while (true) {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    if (fds[1].revents & POLLIN)
      return;
    if (!(fds[0].revents & POLLIN))
      continue;
    UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.valid())
      answer(connection.get(), handler);
  }
}

void PrimaryInstance::answer(int connection, const RequestHandler& handler) const {
  // The folder keeps other users out, but root can still reach the socket.
  if (!from_same_user(connection))
    return;
  const Deadline deadline = std::chrono::steady_clock::now() + read_timeout_;

  std::array<char, kLengthPrefixBytes> prefix{};
  if (read_exact(connection, prefix, deadline, wake_.get()) != IoStatus::Done)
    return;
  const std::uint32_t length = decode_length(prefix);
  if (length == 0 || length > kMaxMessageBytes)
    return;
  std::string body(length, '\0');
  if (read_exact(connection, body, deadline, wake_.get()) != IoStatus::Done)
    return;
  auto request = decode_request(body);
  if (!request)
    return;

  try {
    handler(std::move(*request));
  } catch (...) {
    // A throwing handler must not end the thread; the sender sees no acknowledgement.
    return;
  }
  const char ack = kAcknowledgement;
  [[maybe_unused]] auto status = write_all(connection, {&ack, 1}, deadline, wake_.get());
}

} // namespace fw::single_instance
