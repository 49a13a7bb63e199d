/*
 * Fits a saved WindowRecord to the current monitors. It picks the monitor that holds the saved
 * corner and caps the logical size by that monitor's size divided by its scale. It then clamps the
 * physical position so the capped window lies on that monitor.
 */
#include "framework/plugins/window_state/window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fw::window_state {
namespace {

// A half-open test, widened to 64 bits so that position plus size cannot overflow int32.
bool holds(const Monitor& monitor, std::int32_t x, std::int32_t y) {
  return x >= monitor.position.x && y >= monitor.position.y &&
         x < monitor.position.x + static_cast<std::int64_t>(monitor.size.width) &&
         y < monitor.position.y + static_cast<std::int64_t>(monitor.size.height);
}

// A non-finite or non-positive scale is treated as 1.0, which keeps the divisions below finite.
double scale_of(const Monitor& monitor) {
  return std::isfinite(monitor.scale_factor) && monitor.scale_factor > 0 ? monitor.scale_factor
                                                                         : 1.0;
}

// The coordinate that keeps an extent of `length` within [start, start + room).
std::int32_t keep_within(std::int32_t coordinate, std::int32_t start, std::uint32_t room,
                         std::int64_t length) {
  // Example: start 0, room 1920 and length 800 give last 1120, so 1500 becomes 1120. A window
  // wider than the room is pinned to start.
  const std::int64_t last = start + std::max<std::int64_t>(0, std::int64_t{room} - length);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(coordinate, start, last));
}

} // namespace

Placement fit_to_monitors(const WindowRecord& record, const std::vector<Monitor>& monitors) {
  std::vector<const Monitor*> usable;
  for (const auto& monitor : monitors)
    if (monitor.size.width > 0 && monitor.size.height > 0)
      usable.push_back(&monitor);
  if (usable.empty())
    return {};

  const Monitor* home = nullptr;
  if (record.x && record.y) {
    auto found = std::ranges::find_if(
        usable, [&](const Monitor* monitor) { return holds(*monitor, *record.x, *record.y); });
    if (found != usable.end())
      home = *found;
  }
  const Monitor& monitor = home ? *home : *usable.front();
  const double scale = scale_of(monitor);

  Placement placement;
  if (record.width && record.height && *record.width > 0 && *record.height > 0) {
    // Example: a 3840-wide monitor at scale 2 is 1920 logical pixels wide, so a saved width of
    // 2500 becomes 1920.
    placement.size = LogicalSize{std::min(*record.width, monitor.size.width / scale),
                                 std::min(*record.height, monitor.size.height / scale)};
  }
  if (home) {
    // Without a saved size only the corner is known; it is on the monitor already.
    const std::int64_t width = placement.size ? std::llround(placement.size->width * scale) : 0;
    const std::int64_t height = placement.size ? std::llround(placement.size->height * scale) : 0;
    placement.position =
        PhysicalPosition{keep_within(*record.x, monitor.position.x, monitor.size.width, width),
                         keep_within(*record.y, monitor.position.y, monitor.size.height, height)};
  }
  return placement;
}

} // namespace fw::window_state
