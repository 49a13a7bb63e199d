#pragma once

// Deadline-bounded reads and writes on a stream socket, so neither side of a hand-over can be
// held up by a peer that stops answering.
// Thread contract: free functions, safe from any thread on distinct descriptors.

#include <chrono>
#include <span>

namespace fw::single_instance {

using Deadline = std::chrono::steady_clock::time_point;

enum class IoStatus {
  Done,
  Closed,    // the peer closed before everything was transferred
  TimedOut,  // the deadline passed
  Cancelled, // the cancel descriptor became readable
  Failed,
};

// `cancel_fd` (or -1) is watched alongside the socket: a readable cancel descriptor ends the
// wait with IoStatus::Cancelled.
[[nodiscard]] IoStatus write_all(int fd, std::span<const char> data, Deadline deadline,
                                 int cancel_fd = -1);
[[nodiscard]] IoStatus read_exact(int fd, std::span<char> buffer, Deadline deadline,
                                  int cancel_fd = -1);

} // namespace fw::single_instance
