#pragma once

// The running instance's side of the hand-over: it holds the lock for its whole life and
// answers later launches on the socket beside it.
//
// Thread contract: create and destroy on one thread. `start` launches one background thread that
// serves every connection at once, each against its own deadline; the handler runs on that
// thread, so it must be brief (post the work elsewhere). The destructor stops and joins it
// (waiting at most for the handler that is running), then removes the socket if it is still
// ours and releases the lock.

#include "framework/os/local_socket.h"
#include "framework/os/unique_fd.h"
#include "framework/os/wake_event.h"
#include "framework/plugins/single_instance/hand_over_error.h"
#include "framework/plugins/single_instance/launch_request.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace fw::single_instance {

using os::UniqueFd;

// Connections served at the same time. A later launch sends its request as soon as it connects,
// so this is far more than real launches ever need; it bounds what idle or hostile local
// clients can hold (descriptors and at most one message of memory each).
inline constexpr std::size_t kMaxConcurrentConnections = 64;

struct ServeLimits {
  // How long one connection may take, from being accepted to having sent its whole request.
  std::chrono::milliseconds deadline{5000};
  // When this many are open, a newcomer pushes out the connection accepted longest ago, so
  // clients that stall cannot shut out a well-formed launch.
  std::size_t max_connections = kMaxConcurrentConnections;
};

class PrimaryInstance {
public:
  using RequestHandler = std::function<void(LaunchRequest)>;

  // With `lock` already held: replaces whatever is left at `socket_path` (a crashed instance's
  // socket), binds and listens there.
  [[nodiscard]] static std::expected<std::unique_ptr<PrimaryInstance>, HandOverError>
  listen_with_lock(UniqueFd lock, std::filesystem::path socket_path, ServeLimits limits);

  PrimaryInstance(const PrimaryInstance&) = delete;
  PrimaryInstance& operator=(const PrimaryInstance&) = delete;
  ~PrimaryInstance();

  // Starts answering. For each well-formed request from a process of the same user, `handler`
  // runs on the background thread and then the sender is acknowledged; anything else is dropped
  // unanswered. Launches that connect before `start` wait in the listen queue. Call once.
  void start(RequestHandler handler);

  [[nodiscard]] const std::filesystem::path& socket_path() const { return listener_.path(); }

private:
  PrimaryInstance(UniqueFd lock, os::LocalListener listener, os::WakeEvent wake,
                  ServeLimits limits);
  void serve_until_stopped(const RequestHandler& handler);

  // Declared first, so released last: no other launch can take over while our socket is still
  // in place.
  UniqueFd lock_;
  // Removes the socket when it goes, if it is still ours.
  os::LocalListener listener_;
  // Signalled once the destructor asks the background thread to stop.
  os::WakeEvent wake_;
  ServeLimits limits_;
  std::thread thread_;
};

} // namespace fw::single_instance
