/*
 * Finds where the Quick Ask bar goes. The first monitor whose half-open rectangle holds the cursor
 * supplies the origin, size and scale. The bar's logical width and offset are scaled to physical
 * pixels, and each result is saturated to 32 bits.
 */
#include "src/quick_ask/placement.h"

#include <cmath>
#include <limits>

namespace zanto {

namespace {

bool holds(const fw::Monitor& monitor, fw::PhysicalPosition cursor) {
  // 64-bit sums: a monitor near the edge of the 32-bit range must not wrap round.
  const std::int64_t left = monitor.position.x;
  const std::int64_t top = monitor.position.y;
  return cursor.x >= left && cursor.x < left + std::int64_t{monitor.size.width} &&
         cursor.y >= top && cursor.y < top + std::int64_t{monitor.size.height};
}

} // namespace

std::int32_t saturating_i32(double value) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (std::isnan(value))
    return 0;
  // The comparisons run in double, where both int32 limits are exact, so the final cast cannot
  // overflow.
  if (value <= static_cast<double>(Limits::min()))
    return Limits::min();
  if (value >= static_cast<double>(Limits::max()))
    return Limits::max();
  return static_cast<std::int32_t>(std::trunc(value));
}

std::optional<fw::PhysicalPosition> quick_ask_position(const std::vector<fw::Monitor>& monitors,
                                                       fw::PhysicalPosition cursor) {
  for (const auto& monitor : monitors) {
    if (!holds(monitor, cursor))
      continue;
    const double scale = monitor.scale_factor;
    // Example: a monitor at x 0, 2560 wide, with scale 2, gives 0 + (2560 - 640 * 2) * 0.5 = 640.
    const double x = monitor.position.x + (monitor.size.width - kQuickAskWidth * scale) * 0.5;
    const double y =
        static_cast<double>(monitor.position.y) + monitor.size.height - kQuickAskBottomOffset * scale;
    return fw::PhysicalPosition{saturating_i32(x), saturating_i32(y)};
  }
  return std::nullopt;
}

} // namespace zanto
