#include "framework/plugins/single_instance/primary_instance.h"

#include "framework/os/wait_readable.h"
#include "framework/plugins/single_instance/incoming_request.h"

#include <algorithm>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace fw::single_instance {

std::expected<std::unique_ptr<PrimaryInstance>, HandOverError>
PrimaryInstance::listen_with_lock(UniqueFd lock, std::filesystem::path socket_path,
                                  ServeLimits limits) {
  // Holding the lock means no live instance owns this path: whatever is there was left behind.
  auto listener = os::LocalListener::replace_and_listen(socket_path);
  if (!listener)
    return std::unexpected(HandOverError{HandOverFailure::System, listener.error()});
  auto wake = os::WakeEvent::create();
  if (!wake)
    return std::unexpected(HandOverError{HandOverFailure::System, wake.error()});
  return std::unique_ptr<PrimaryInstance>(
      new PrimaryInstance(std::move(lock), std::move(*listener), std::move(*wake), limits));
}

PrimaryInstance::PrimaryInstance(UniqueFd lock, os::LocalListener listener, os::WakeEvent wake,
                                 ServeLimits limits)
    : lock_(std::move(lock)), listener_(std::move(listener)), wake_(std::move(wake)),
      limits_(limits) {
  limits_.max_connections = std::max<std::size_t>(limits_.max_connections, 1);
}

PrimaryInstance::~PrimaryInstance() {
  if (thread_.joinable()) {
    wake_.signal();
    thread_.join();
  }
}

void PrimaryInstance::start(RequestHandler handler) {
  thread_ = std::thread([this, handler = std::move(handler)] { serve_until_stopped(handler); });
}

namespace {

using Clock = std::chrono::steady_clock;

// Until the earliest deadline among `connections`; none (no limit) when there are none.
std::optional<std::chrono::milliseconds> wait_limit(const std::list<IncomingRequest>& connections) {
  if (connections.empty())
    return std::nullopt;
  const auto earliest =
      std::ranges::min_element(connections, {}, &IncomingRequest::deadline)->deadline();
  return std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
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
  std::vector<os::Watched> watched;
  while (true) {
    std::erase_if(connections,
                  [now = Clock::now()](const IncomingRequest& c) { return c.deadline() <= now; });

    watched.assign({{wake_.fd()}, {listener_.fd()}});
    for (const auto& connection : connections)
      watched.push_back({connection.fd()});
    if (!os::wait_readable(watched, wait_limit(connections)))
      return;
    if (watched[0].ready)
      return;

    auto ready = watched.begin() + 2;
    for (auto it = connections.begin(); it != connections.end(); ++ready) {
      if (!ready->ready) {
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

    if (!watched[1].ready)
      continue;
    // Take the waiting connections, each of which may already hold its whole request; at most a
    // cap's worth per round, so a flood of connects cannot keep us from the others.
    for (std::size_t taken = 0; taken < limits_.max_connections; ++taken) {
      auto accepted = listener_.accept_one();
      if (!accepted) {
        // Out of descriptors: give up the oldest client rather than spin on a full queue.
        if (accepted.error() == os::LocalListener::AcceptFailure::OutOfDescriptors &&
            !connections.empty())
          connections.pop_front();
        break;
      }
      // The folder keeps other users out, but root can still reach the socket.
      if (!os::peer_is_same_user(accepted->get()))
        continue;
      IncomingRequest connection(std::move(*accepted), Clock::now() + limits_.deadline);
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
