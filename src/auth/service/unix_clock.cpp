/*
 * Whole Unix seconds from system-clock time points.
 */
#include "src/auth/service/unix_clock.h"

namespace zanto::auth {

std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  // A clock before 1970 gives a negative count, which is clamped to 0 instead of wrapping to a
  // huge unsigned value.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::uint64_t system_unix_seconds() {
  return unix_seconds(std::chrono::system_clock::now());
}

} // namespace zanto::auth
