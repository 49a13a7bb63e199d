#include "framework/plugins/single_instance/hand_over.h"

#include "framework/plugins/single_instance/socket_io.h"
#include "framework/plugins/single_instance/wire_format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace fw::single_instance {
namespace {

using Clock = std::chrono::steady_clock;

std::unexpected<HandOverError> failure(HandOverFailure kind, std::string message) {
  return std::unexpected(HandOverError{kind, std::move(message)});
}

bool valid_identifier(std::string_view identifier) {
  if (identifier.empty() || identifier.front() == '.')
    return false;
  return std::ranges::all_of(identifier, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  });
}

enum class Delivery {
  Acknowledged,
  // Nobody listens: the lock holder is still setting up its socket, or has just ended.
  NotListening,
  NoAnswer,
  Failed,
};

struct DeliveryOutcome {
  Delivery delivery;
  std::string detail;
};

timeval as_timeval(std::chrono::milliseconds duration) {
  const auto clamped = std::max(duration, std::chrono::milliseconds(1));
  return timeval{static_cast<time_t>(clamped.count() / 1000),
                 static_cast<suseconds_t>((clamped.count() % 1000) * 1000)};
}

DeliveryOutcome deliver(const std::string& socket_path, const std::string& message,
                        Clock::time_point deadline) {
  UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid())
    return {Delivery::Failed, std::string("Cannot create a socket: ") + std::strerror(errno)};

  // connect() on a Unix socket waits while the listener's queue is full; bound that wait.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  const timeval timeout = as_timeval(left);
  ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
      0) {
    if (errno == ENOENT || errno == ECONNREFUSED)
      return {Delivery::NotListening, {}};
    if (errno == EAGAIN || errno == ETIMEDOUT || errno == EINPROGRESS)
      return {Delivery::NoAnswer, "The running instance does not accept connections"};
    return {Delivery::Failed, "Cannot connect to " + socket_path + ": " + std::strerror(errno)};
  }

  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      peer.uid != ::getuid())
    return {Delivery::Failed, "The socket " + socket_path + " belongs to another user"};

  switch (write_all(connection.get(), message, deadline)) {
  case IoStatus::Done:
    break;
  case IoStatus::TimedOut:
    return {Delivery::NoAnswer, "The running instance did not take the request in time"};
  default:
    return {Delivery::NoAnswer, "The running instance closed the connection"};
  }

  char ack = 0;
  switch (read_exact(connection.get(), {&ack, 1}, deadline)) {
  case IoStatus::Done:
    if (ack == kAcknowledgement)
      return {Delivery::Acknowledged, {}};
    return {Delivery::NoAnswer, "The running instance gave an unexpected answer"};
  case IoStatus::TimedOut:
    return {Delivery::NoAnswer, "The running instance did not answer in time"};
  default:
    return {Delivery::NoAnswer, "The running instance refused the request"};
  }
}

} // namespace

HandOverOptions HandOverOptions::from_environment() {
  HandOverOptions options;
  options.folders = FolderCandidates::from_environment();
  return options;
}

std::expected<LaunchRole, HandOverError> hand_over_or_continue(std::string_view identifier,
                                                               const LaunchRequest& request,
                                                               const HandOverOptions& options) {
  if (!valid_identifier(identifier))
    return failure(HandOverFailure::System,
                   "Unusable application identifier \"" + std::string(identifier) + "\"");
  auto folder = choose_private_folder(options.folders, ::getuid());
  if (!folder)
    return failure(HandOverFailure::NoPrivateFolder, folder.error().message);

  const std::string base = (*folder / std::string(identifier)).native();
  const std::string socket_path = base + ".sock";
  if (socket_path.size() >= sizeof(sockaddr_un::sun_path))
    return failure(HandOverFailure::System, "Socket path too long: " + socket_path);
  const std::string lock_path = base + ".lock";

  const std::string message = encode_request(request);
  if (message.size() - kLengthPrefixBytes > kMaxMessageBytes)
    return failure(HandOverFailure::System, "The arguments are too long to hand over");

  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid())
    return failure(HandOverFailure::System,
                   "Cannot open " + lock_path + ": " + std::strerror(errno));

  const auto deadline = Clock::now() + options.answer_timeout;
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      auto primary = PrimaryInstance::listen_with_lock(
          std::move(lock), socket_path,
          {.deadline = options.answer_timeout, .max_connections = options.max_connections});
      if (!primary)
        return std::unexpected(primary.error());
      return LaunchRole(std::move(*primary));
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
      return failure(HandOverFailure::System,
                     "Cannot lock " + lock_path + ": " + std::strerror(errno));

    auto outcome = deliver(socket_path, message, deadline);
    switch (outcome.delivery) {
    case Delivery::Acknowledged:
      return HandedOver{};
    case Delivery::NoAnswer:
      return failure(HandOverFailure::NoAnswer, outcome.detail);
    case Delivery::Failed:
      return failure(HandOverFailure::System, outcome.detail);
    case Delivery::NotListening:
      break;
    }
    // The lock holder sets its socket up right after taking the lock, and a holder that has
    // just ended frees the lock: either way a short, growing pause settles it.
    if (Clock::now() + pause >= deadline)
      return failure(HandOverFailure::NoAnswer,
                     "Another instance holds " + lock_path + " but does not listen");
    options.pause(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

} // namespace fw::single_instance
