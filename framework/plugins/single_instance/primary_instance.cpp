#include "framework/plugins/single_instance/primary_instance.h"

#include "framework/plugins/single_instance/incoming_request.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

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
                                  ServeLimits limits) {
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

  // Non-blocking, so the serving thread can take every waiting connection and go back to poll.
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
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
                          std::move(socket_path), bound.st_dev, bound.st_ino, limits));
}

PrimaryInstance::PrimaryInstance(UniqueFd lock, UniqueFd listener, UniqueFd wake,
                                 std::filesystem::path path, dev_t device, ino_t inode,
                                 ServeLimits limits)
    : lock_(std::move(lock)), listener_(std::move(listener)), wake_(std::move(wake)),
      socket_path_(std::move(path)), socket_device_(device), socket_inode_(inode), limits_(limits) {
  limits_.max_connections = std::max<std::size_t>(limits_.max_connections, 1);
}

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
  thread_ = std::thread([this, handler = std::move(handler)] { serve_until_stopped(handler); });
}

namespace {

using Clock = std::chrono::steady_clock;

// Until the earliest deadline among `connections`; -1 (no limit) when there are none.
int poll_timeout(const std::list<IncomingRequest>& connections) {
  if (connections.empty())
    return -1;
  const auto earliest =
      std::ranges::min_element(connections, {}, &IncomingRequest::deadline)->deadline();
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

// Runs the handler and acknowledges, or drops the connection unanswered.
void finish(IncomingRequest& connection, IncomingRequest::Progress progress,
            const PrimaryInstance::RequestHandler& handler) {
  if (progress != IncomingRequest::Progress::Complete)
    return;
  try {
    handler(connection.take_request());
  } catch (...) {
    // A throwing handler must not end the thread; the sender sees no acknowledgement.
    return;
  }
  connection.acknowledge();
}

} // namespace

void PrimaryInstance::serve_until_stopped(const RequestHandler& handler) {
  // In order of acceptance, so the front is the one a newcomer pushes out at the cap.
  std::list<IncomingRequest> connections;
  std::vector<pollfd> fds;
  while (true) {
    std::erase_if(connections,
                  [now = Clock::now()](const IncomingRequest& c) { return c.deadline() <= now; });

    fds.assign({{wake_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}});
    for (const auto& connection : connections)
      fds.push_back({connection.fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), poll_timeout(connections)) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    if (fds[0].revents & POLLIN)
      return;

    auto ready = fds.begin() + 2;
    for (auto it = connections.begin(); it != connections.end(); ++ready) {
      if (ready->revents == 0) {
        ++it;
        continue;
      }
      const auto progress = it->read_available();
      if (progress == IncomingRequest::Progress::Waiting) {
        ++it;
        continue;
      }
      finish(*it, progress, handler);
      it = connections.erase(it);
    }

    if (!(fds[1].revents & POLLIN))
      continue;
    // Take the waiting connections, each of which may already hold its whole request; at most a
    // cap's worth per round, so a flood of connects cannot keep us from the others.
    for (std::size_t taken = 0; taken < limits_.max_connections; ++taken) {
      UniqueFd accepted(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!accepted.valid()) {
        // Out of descriptors: give up the oldest client rather than spin on a full queue.
        if ((errno == EMFILE || errno == ENFILE) && !connections.empty())
          connections.pop_front();
        break;
      }
      // The folder keeps other users out, but root can still reach the socket.
      if (!from_same_user(accepted.get()))
        continue;
      IncomingRequest connection(std::move(accepted), Clock::now() + limits_.deadline);
      const auto progress = connection.read_available();
      if (progress != IncomingRequest::Progress::Waiting) {
        finish(connection, progress, handler);
        continue;
      }
      if (connections.size() >= limits_.max_connections)
        connections.pop_front();
      connections.push_back(std::move(connection));
    }
  }
}

} // namespace fw::single_instance
