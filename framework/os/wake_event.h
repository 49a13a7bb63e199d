#pragma once

// A descriptor one thread makes readable to wake another that waits on it among others (see
// wait_readable), e.g. to stop a serving thread.
// Thread contract: `signal` from any thread; the descriptor is read by the waiting thread only
// through wait_readable.

#include "framework/os/unique_fd.h"

#include <expected>
#include <string>

namespace fw::os {

class WakeEvent {
public:
  [[nodiscard]] static std::expected<WakeEvent, std::string> create();
  // Makes fd() readable, for good.
  void signal() const;
  [[nodiscard]] int fd() const { return fd_.get(); }

private:
  explicit WakeEvent(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

} // namespace fw::os
