/*
 * Polls a set of descriptors once for readability and marks each one that poll reported on.
 */
#include "framework/os/wait_readable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <vector>

namespace fw::os {

std::expected<void, std::string> wait_readable(std::span<Watched> watched,
                                               std::optional<std::chrono::milliseconds> timeout) {
  std::vector<pollfd> fds;
  fds.reserve(watched.size());
  for (auto& entry : watched) {
    entry.ready = false;
    fds.push_back({entry.fd, POLLIN, 0});
  }
  // Waits are capped at 60 s, so a longer timeout returns early with nothing ready.
  const int wait_ms =
      timeout ? static_cast<int>(std::clamp<long long>(timeout->count(), 0, 60'000)) : -1;
  if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
    // A signal that interrupts poll is answered as a wake with nothing ready, and the caller
    // loops.
    if (errno == EINTR)
      return {};
    return std::unexpected(std::string("poll failed: ") + std::strerror(errno));
  }
  for (std::size_t i = 0; i < fds.size(); ++i)
    watched[i].ready = fds[i].revents != 0;
  return {};
}

} // namespace fw::os
