#pragma once

#include <chrono>
#include <functional>

namespace zanto {

// Failures that real start-up cannot be made to show on demand. Only test builds change them;
// in a release build they stay at their defaults.
struct StartupSeams {
  int context_thread_error = 0;
  bool fail_context_build = false;
  // The wall clock the shared outboxes read; empty: the system's.
  std::function<std::chrono::system_clock::time_point()> system_clock;
};

StartupSeams& startup_seams();

} // namespace zanto
