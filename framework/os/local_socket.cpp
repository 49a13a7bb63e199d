/*
 * Provides Unix-domain stream sockets for talk between local processes. A LocalListener replaces
 * whatever socket file sits at its path, binds and listens, and records the bound file's device
 * and inode. On destruction it unlinks the path only if that same file is still there, so a socket
 * bound there later by another listener survives. Clients connect with a deadline that bounds a
 * connect blocked on a full queue, and a server can check with peer_is_same_user that a connection
 * comes from its own user.
 */
#include "framework/os/local_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace fw::os {
namespace {

// Reads errno, so call it right after the failing call and before anything that may change errno.
std::string failed(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Example: 2500 ms becomes {2 s, 500000 us}. A passed deadline gives a negative count and 0 ms
// rounds to a zero timeval, which SO_SNDTIMEO treats as no limit, so both are raised to 1 ms.
timeval as_timeval(std::chrono::milliseconds duration) {
  const auto clamped = std::max(duration, std::chrono::milliseconds(1));
  return timeval{static_cast<time_t>(clamped.count() / 1000),
                 static_cast<suseconds_t>((clamped.count() % 1000) * 1000)};
}

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the terminating NUL as well; callers first check the length against
  // max_local_socket_path.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

} // namespace

std::size_t max_local_socket_path() {
  // One byte of sun_path is kept for the terminating NUL.
  return sizeof(sockaddr_un::sun_path) - 1;
}

std::expected<LocalListener, std::string>
LocalListener::replace_and_listen(const std::filesystem::path& path) {
  const std::string& path_text = path.native();
  if (path_text.size() > max_local_socket_path())
    return std::unexpected("Socket path too long: " + path_text);
  const sockaddr_un address = address_of(path_text);

  // A missing old socket (ENOENT) is not an error.
  if (::unlink(path_text.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(failed("Cannot remove the old socket " + path_text));

  // Non-blocking, so the serving thread can take every waiting connection and go back to wait.
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.valid())
    return std::unexpected(failed("Cannot create a socket"));
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return std::unexpected(failed("Cannot bind " + path_text));
  struct stat bound {};
  // The device and inode recorded here let the destructor tell its own socket file from a later
  // one at the same path.
  if (::lstat(path_text.c_str(), &bound) != 0)
    return std::unexpected(failed("Cannot inspect " + path_text));
  // A failed listen removes the file just bound, so no dead socket file stays at the path.
  if (::listen(listener.get(), SOMAXCONN) != 0) {
    auto error = failed("Cannot listen on " + path_text);
    ::unlink(path_text.c_str());
    return std::unexpected(error);
  }
  return LocalListener(std::move(listener), path, bound.st_dev, bound.st_ino);
}

LocalListener::~LocalListener() {
  if (!fd_.valid())
    return; // moved from
  // The descriptor is closed before the path is examined and removed.
  fd_.reset();
  struct stat current {};
  if (::lstat(path_.c_str(), &current) == 0 && current.st_dev == device_ &&
      current.st_ino == inode_)
    ::unlink(path_.c_str());
}

// The listener is non-blocking, so "nothing to accept" (EAGAIN) and every failure other than
// descriptor exhaustion are reported as NoneWaiting.
std::expected<UniqueFd, LocalListener::AcceptFailure> LocalListener::accept_one() const {
  UniqueFd accepted(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (accepted.valid())
    return accepted;
  if (errno == EMFILE || errno == ENFILE)
    return std::unexpected(AcceptFailure::OutOfDescriptors);
  return std::unexpected(AcceptFailure::NoneWaiting);
}

// Compares the peer's user id, as the kernel recorded it, with this process's real user id; if the
// credentials cannot be read, the answer is false.
bool peer_is_same_user(int connection) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return false;
  return peer.uid == ::getuid();
}

std::expected<UniqueFd, ConnectError>
connect_local(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  if (path.size() > max_local_socket_path())
    return std::unexpected(ConnectError{ConnectFailure::Failed, "Socket path too long: " + path});
  UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid())
    return std::unexpected(ConnectError{ConnectFailure::Failed, failed("Cannot create a socket")});

  // connect() on a Unix socket waits while the listener's queue is full; bound that wait.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // The wait is bounded by the time left until `deadline`, never less than 1 ms.
  const timeval timeout = as_timeval(left);
  ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

  const sockaddr_un address = address_of(path);
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
      0) {
    // ENOENT (no socket file) and ECONNREFUSED (no listener behind the file) both map to
    // NotListening. EAGAIN, ETIMEDOUT and EINPROGRESS map to Busy, and anything else to Failed
    // with a message.
    if (errno == ENOENT || errno == ECONNREFUSED)
      return std::unexpected(ConnectError{ConnectFailure::NotListening, {}});
    if (errno == EAGAIN || errno == ETIMEDOUT || errno == EINPROGRESS)
      return std::unexpected(ConnectError{ConnectFailure::Busy, {}});
    return std::unexpected(
        ConnectError{ConnectFailure::Failed, failed("Cannot connect to " + path)});
  }
  return connection;
}

} // namespace fw::os
