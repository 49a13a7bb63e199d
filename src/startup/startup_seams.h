#pragma once

namespace zanto {

// Failures that real start-up cannot be made to show on demand. Only test builds change them;
// in a release build they stay at their defaults.
struct StartupSeams {
  int context_thread_error = 0;
  bool fail_context_build = false;
};

StartupSeams& startup_seams();

} // namespace zanto
