/*
 * Elects the running instance through an exclusive file lock and lets later launches pass their
 * request over a Unix socket beside it. hand_over_or_continue checks the identifier, picks the
 * private folder, and encodes and size-checks the message. It then loops: taking the lock makes
 * this launch the primary through PrimaryInstance::listen_with_lock. Otherwise deliver connects,
 * checks the peer's user, writes the message and waits for a one-byte acknowledgement. One
 * deadline bounds the whole loop, and only a holder that is not listening causes another attempt.
 */
#include "framework/plugins/single_instance/hand_over.h"

#include "framework/os/file_lock.h"
#include "framework/os/local_socket.h"
#include "framework/os/stream_io.h"
#include "framework/plugins/single_instance/wire_format.h"

#include <algorithm>
#include <string>

namespace fw::single_instance {
namespace {

using Clock = std::chrono::steady_clock;

std::unexpected<HandOverError> failure(HandOverFailure kind, std::string message) {
  return std::unexpected(HandOverError{kind, std::move(message)});
}

// A leading '.' is refused, which also rules out "." and "..". For example, "com.example.app"
// passes and "my app" fails on the space.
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
  // Something accepted the connection but the exchange stalled or ended badly; the caller never
  // retries this, since the instance may be alive.
  NoAnswer,
  Failed,
};

struct DeliveryOutcome {
  Delivery delivery;
  std::string detail;
};

DeliveryOutcome deliver(const std::string& socket_path, const std::string& message,
                        Clock::time_point deadline) {
  auto connection = os::connect_local(socket_path, deadline);
  if (!connection) {
    switch (connection.error().kind) {
    case os::ConnectFailure::NotListening:
      return {Delivery::NotListening, {}};
    case os::ConnectFailure::Busy:
      return {Delivery::NoAnswer, "The running instance does not accept connections"};
    case os::ConnectFailure::Failed:
      break;
    }
    return {Delivery::Failed, connection.error().message};
  }
  // The peer is checked before anything is written, so the arguments never go to a socket owned by
  // another user.
  if (!os::peer_is_same_user(connection->get()))
    return {Delivery::Failed, "The socket " + socket_path + " belongs to another user"};

  switch (os::write_all(connection->get(), message, deadline)) {
  case os::IoStatus::Done:
    break;
  case os::IoStatus::TimedOut:
    return {Delivery::NoAnswer, "The running instance did not take the request in time"};
  default:
    return {Delivery::NoAnswer, "The running instance closed the connection"};
  }

  // Only a single byte equal to kAcknowledgement confirms the request; any other byte counts as no
  // answer.
  char ack = 0;
  switch (os::read_exact(connection->get(), {&ack, 1}, deadline)) {
  case os::IoStatus::Done:
    if (ack == kAcknowledgement)
      return {Delivery::Acknowledged, {}};
    return {Delivery::NoAnswer, "The running instance gave an unexpected answer"};
  case os::IoStatus::TimedOut:
    return {Delivery::NoAnswer, "The running instance did not answer in time"};
  default:
    return {Delivery::NoAnswer, "The running instance refused the request"};
  }
}

} // namespace

HandOverOptions HandOverOptions::from_environment() {
  HandOverOptions options;
  options.folders = os::FolderCandidates::from_environment();
  return options;
}

std::expected<LaunchRole, HandOverError> hand_over_or_continue(std::string_view identifier,
                                                               const LaunchRequest& request,
                                                               const HandOverOptions& options) {
  if (!valid_identifier(identifier))
    return failure(HandOverFailure::System,
                   "Unusable application identifier \"" + std::string(identifier) + "\"");
  auto folder = os::choose_private_folder(options.folders, os::current_user());
  if (!folder)
    return failure(HandOverFailure::NoPrivateFolder, folder.error());

  const std::string base = (*folder / std::string(identifier)).native();
  const std::string socket_path = base + ".sock";
  // Unix socket addresses have a fixed size, so an overlong path fails here rather than at bind or
  // connect.
  if (socket_path.size() > os::max_local_socket_path())
    return failure(HandOverFailure::System, "Socket path too long: " + socket_path);
  const std::string lock_path = base + ".lock";

  const std::string message = encode_request(request);
  // The limit applies to the payload alone, without the length prefix that encode_request puts in
  // front.
  if (message.size() - kLengthPrefixBytes > kMaxMessageBytes)
    return failure(HandOverFailure::System, "The arguments are too long to hand over");

  auto lock = os::open_lock_file(lock_path);
  if (!lock)
    return failure(HandOverFailure::System, lock.error());

  // One deadline covers every attempt, so the pauses and each delivery together stay within
  // answer_timeout.
  const auto deadline = Clock::now() + options.answer_timeout;
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    auto locked = os::try_lock_exclusive(*lock);
    if (!locked)
      return failure(HandOverFailure::System, "Cannot lock " + lock_path + ": " + locked.error());
    // Holding the lock makes this launch the primary; the lock moves into it and stays held for as
    // long as that object keeps it.
    if (*locked == os::LockOutcome::Held) {
      auto primary = PrimaryInstance::listen_with_lock(
          std::move(*lock), socket_path,
          {.deadline = options.answer_timeout, .max_connections = options.max_connections});
      if (!primary)
        return std::unexpected(primary.error());
      return LaunchRole(std::move(*primary));
    }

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
    // The pauses run 1, 2, 4, 8, 16, 32 ms, then 50 ms each time, and the loop gives up once the
    // next pause would reach the deadline.
    options.pause(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

} // namespace fw::single_instance
