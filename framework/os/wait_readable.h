#pragma once

// Waiting on several descriptors at once until one has something to read (or was closed).
// Thread contract: free function, safe from any thread.

#include <chrono>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace fw::os {

struct Watched {
  int fd = -1;
  // Set by wait_readable: readable, closed by the peer, or in error.
  bool ready = false;
};

// Waits until at least one of `watched` is ready or `timeout` passes (none: no limit), then marks
// the ready ones. A wait that a signal interrupts answers with none marked.
[[nodiscard]] std::expected<void, std::string>
wait_readable(std::span<Watched> watched, std::optional<std::chrono::milliseconds> timeout);

} // namespace fw::os
