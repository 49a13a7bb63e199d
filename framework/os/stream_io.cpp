/*
 * Moves bytes over a socket under a deadline and an optional cancel descriptor. Each send and recv
 * uses MSG_DONTWAIT. Only when the socket would block does wait_ready poll it until it is ready,
 * cancelled or out of time, and the operation is then tried again.
 */
#include "framework/os/stream_io.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace fw::os {
namespace {

// Waits until `fd` is ready for `events`; Done means "try the operation again".
IoStatus wait_ready(int fd, short events, Deadline deadline, int cancel_fd) {
  while (true) {
    // Rounded up, so a deadline 0.4 ms away still polls for 1 ms instead of timing out at once.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return IoStatus::TimedOut;
    pollfd fds[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
    const int count = cancel_fd >= 0 ? 2 : 1;
    // Capped at 60 seconds per poll; the loop recomputes what is left, so a far deadline is
    // reached in steps.
    const int ready =
        ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return IoStatus::Failed;
    }
    // Cancellation is checked first, so it wins when both descriptors are ready at once.
    if (count == 2 && (fds[1].revents & POLLIN))
      return IoStatus::Cancelled;
    // Any event on fd, an error or hang-up included, means try again, and the retried call then
    // reports it.
    if (fds[0].revents != 0)
      return IoStatus::Done;
  }
}

} // namespace

IoStatus write_all(int fd, std::span<const char> data, Deadline deadline, int cancel_fd) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that would end the
    // process.
    const auto sent = ::send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) {
      data = data.subspan(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno == EPIPE || errno == ECONNRESET)
      return IoStatus::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return IoStatus::Failed;
    if (auto status = wait_ready(fd, POLLOUT, deadline, cancel_fd); status != IoStatus::Done)
      return status;
  }
  return IoStatus::Done;
}

IoStatus read_exact(int fd, std::span<char> buffer, Deadline deadline, int cancel_fd) {
  while (!buffer.empty()) {
    const auto got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got > 0) {
      buffer = buffer.subspan(static_cast<std::size_t>(got));
      continue;
    }
    // A peer that closes mid-read gives Closed even when part of the buffer was already filled.
    if (got == 0)
      return IoStatus::Closed;
    if (errno == EINTR)
      continue;
    if (errno == ECONNRESET)
      return IoStatus::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return IoStatus::Failed;
    if (auto status = wait_ready(fd, POLLIN, deadline, cancel_fd); status != IoStatus::Done)
      return status;
  }
  return IoStatus::Done;
}

Received receive_available(int fd, std::span<char> buffer) {
  while (true) {
    const auto got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got > 0)
      return {ReceiveStatus::Data, static_cast<std::size_t>(got)};
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return {ReceiveStatus::NothingYet, 0};
    return {ReceiveStatus::Closed, 0};
  }
}

bool send_without_waiting(int fd, std::span<const char> data) {
  const auto sent = ::send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  // Only a send that takes every byte counts; a partial send answers false although its bytes went
  // out.
  return sent == static_cast<ssize_t>(data.size());
}

} // namespace fw::os
