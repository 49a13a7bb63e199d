#pragma once

// Decides at start-up whether this launch is the program's running instance or a later launch
// that hands its arguments over and ends.
//
// One lock file and one Unix socket per application identifier live in a folder only this user
// can open ($XDG_RUNTIME_DIR, else /tmp/fw-<uid>, else, when another user took that name first,
// fw-<uid> in the user's cache folder). Whoever holds the exclusive lock is the
// running instance; the lock dies with its process, so a crash leaves nothing that blocks the
// next launch (a leftover socket file is replaced).
//
// Thread contract: call once, early, before any window exists. Blocks for at most
// `answer_timeout` when another instance is running.
//
//   auto role = fw::single_instance::hand_over_or_continue("com.example.app", request);
//   if (!role) { print role.error().message; exit 1 }
//   if (std::holds_alternative<HandedOver>(*role)) exit 0;
//   auto& primary = std::get<std::unique_ptr<PrimaryInstance>>(*role);
//   primary->start([](LaunchRequest later) { ... });

#include "framework/os/private_folder.h"
#include "framework/plugins/single_instance/hand_over_error.h"
#include "framework/plugins/single_instance/launch_request.h"
#include "framework/plugins/single_instance/primary_instance.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <variant>

namespace fw::single_instance {

struct HandOverOptions {
  os::FolderCandidates folders;
  // Bounds a later launch's whole hand-over, and the time the running instance gives each
  // connection to send its request.
  std::chrono::milliseconds answer_timeout{5000};
  // Connections the running instance serves at once (see ServeLimits).
  std::size_t max_connections = kMaxConcurrentConnections;
  // Waits between attempts while the lock holder is not listening yet; tests replace it.
  std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
  };

  [[nodiscard]] static HandOverOptions from_environment();
};

// The running instance acknowledged the request: end this process with status 0.
struct HandedOver {};

using LaunchRole = std::variant<std::unique_ptr<PrimaryInstance>, HandedOver>;

// `identifier` names the lock and socket ("<identifier>.lock", "<identifier>.sock"): letters,
// digits, '.', '-' and '_', not starting with '.'.
// A running instance that accepts the connection but does not acknowledge within the time-out
// gives HandOverFailure::NoAnswer; this launch must not take over from a live instance.
[[nodiscard]] std::expected<LaunchRole, HandOverError>
hand_over_or_continue(std::string_view identifier, const LaunchRequest& request,
                      const HandOverOptions& options = HandOverOptions::from_environment());

} // namespace fw::single_instance
