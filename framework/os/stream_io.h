#pragma once

// Reads and writes on a stream socket that never wait past a deadline (or not at all), so a
// peer that stops answering holds nobody up.
// Thread contract: free functions, safe from any thread on distinct descriptors.

#include <chrono>
#include <cstddef>
#include <span>

namespace fw::os {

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

// What one read that does not wait found.
enum class ReceiveStatus {
  Data,       // `size` bytes arrived
  NothingYet, // the peer has sent nothing more so far
  Closed,     // the peer closed or reset the connection, or reading failed
};
struct Received {
  ReceiveStatus status = ReceiveStatus::Closed;
  std::size_t size = 0;
};
[[nodiscard]] Received receive_available(int fd, std::span<char> buffer);
// Sends what the socket takes at once; answers whether it took all of `data`.
bool send_without_waiting(int fd, std::span<const char> data);

} // namespace fw::os
