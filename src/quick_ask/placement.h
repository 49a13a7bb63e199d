#pragma once

// Where the Quick Ask bar goes when it is shown. Pure functions; safe from any thread.

#include "framework/core/geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zanto {

// The bar's width in logical pixels: at creation, when centring and on every resize.
inline constexpr double kQuickAskWidth = 640;
// Logical distance from the monitor's bottom edge up to the bar's top edge.
inline constexpr double kQuickAskBottomOffset = 276;

// `value` truncated towards zero and saturated to the 32-bit range; not a number gives 0.
[[nodiscard]] std::int32_t saturating_i32(double value);

// The bar's top-left corner in physical pixels: centred horizontally on the first monitor that
// holds the cursor, its top edge 276 logical pixels above that monitor's bottom edge. A monitor
// holds its left and top edges but not its right and bottom ones. Nothing when no monitor holds
// the cursor.
[[nodiscard]] std::optional<fw::PhysicalPosition>
quick_ask_position(const std::vector<fw::Monitor>& monitors, fw::PhysicalPosition cursor);

} // namespace zanto
