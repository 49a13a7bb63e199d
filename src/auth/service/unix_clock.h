#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace zanto::auth {

// Whole seconds since 1970-01-01 00:00:00 UTC on the system clock; 0 when the clock stands before
// 1970. Injected so that tests set the time instead of waiting for it.
using UnixClock = std::function<std::uint64_t()>;

[[nodiscard]] std::uint64_t unix_seconds(std::chrono::system_clock::time_point time);
// unix_seconds of the system clock now. Thread-safe.
[[nodiscard]] std::uint64_t system_unix_seconds();

} // namespace zanto::auth
