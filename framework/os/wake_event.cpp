/*
 * Creates a non-blocking eventfd that closes on exec and raises its counter on signal, so a thread
 * waiting on it through wait_readable sees it ready.
 */
#include "framework/os/wake_event.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/eventfd.h>

namespace fw::os {

std::expected<WakeEvent, std::string> WakeEvent::create() {
  UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd.valid())
    return std::unexpected(std::string("Cannot create an eventfd: ") + std::strerror(errno));
  return WakeEvent(std::move(fd));
}

// An eventfd write must be exactly eight bytes; any counter above zero keeps the descriptor
// readable until something reads it.
void WakeEvent::signal() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(fd_.get(), &one, sizeof(one));
}

} // namespace fw::os
